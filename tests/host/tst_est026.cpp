// The est026 command run as a scheduler would run it, on a demo plant: the files it writes (CSV
// rows equal to the stock the database holds, a PDF whose texts follow the filters), the synthetic
// and analytic forms, status 2 for a wrong command line, status 1 with the window's message on
// standard error and no file left behind when the window refuses; a signal ending the run with
// 128 + its number and nothing left; the progress line on a terminal; and the CSV fields one by one.
#include "../PlantFixture.h"
#include "../support/FaultyPlantFile.h"
#include "../forms/base/ExportFixture.h"
#include "CsvWriter.h"
#include "HostSession.h"

#include "db/Database.h"
#include "db/Query.h"
#include "lang/QtTranslations.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QtTest>
#include <cmath>
#include <csignal>
#include <poll.h>
#include <pty.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// est026 runs the module in the language of its hand-over, Portuguese: the system's reasons come in
// the words Qt's translations give them there.
QString noSpaceLeft() {
    qelta::lang::QtTranslations portuguese;
    portuguese.setLanguage(1);
    return QCoreApplication::translate("QIODevice", "No space left on device");
}

struct Outcome {
    int status;
    QString errors;
};

QString pdfText(const QString& path) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// A CSV's text without the run's clock: DATA_BASE, third from the end of each row, is the server's
// time of the run when no base date is given, the zone's wall-clock time.
QString withoutRunClock(const QByteArray& csv) {
    static const QRegularExpression clock(
        QStringLiteral(",\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d(,\"[^\"]*\",[^,\r\n]*\r\n)"));
    return QString::fromUtf8(csv).replace(clock, QStringLiteral("\\1"));
}

// A run on a terminal: what it wrote there (standard output and error both), its status (minus
// the signal's number when a signal ended it) and how long it took.
struct TerminalRun {
    QByteArray screen;
    int status = 0;
    qint64 milliseconds = 0;
};

// Runs `program` on a new pseudo-terminal in `folder` with `environment`; once the screen holds
// `trigger` (when one is given), sends it `signal`.
TerminalRun onTerminal(const QString& program, const QStringList& args, const QString& folder,
                       const QProcessEnvironment& environment, const QByteArray& trigger = {},
                       int signal = 0) {
    // Everything the child needs is made before the fork: after it, only exec.
    QList<QByteArray> argStore{QFile::encodeName(program)}, envStore;
    for (const QString& a : args)
        argStore << a.toUtf8();
    for (const QString& e : environment.toStringList())
        envStore << e.toUtf8();
    std::vector<char*> argv, envp;
    for (QByteArray& a : argStore)
        argv.push_back(a.data());
    for (QByteArray& e : envStore)
        envp.push_back(e.data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    const QByteArray where = QFile::encodeName(folder);

    TerminalRun run;
    QElapsedTimer clock;
    clock.start();
    int master = -1;
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) {
        if (::chdir(where.constData()) == 0)
            ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    if (pid < 0)
        return {"forkpty failed", -1, 0};
    bool signalled = false;
    for (;;) {
        pollfd readable{master, POLLIN, 0};
        if (::poll(&readable, 1, 120000) <= 0)
            break;
        char buffer[4096];
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n <= 0)
            break; // the terminal closed with the program's end
        run.screen.append(buffer, n);
        if (!signalled && signal && run.screen.contains(trigger)) {
            ::kill(pid, signal);
            signalled = true;
        }
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(master);
    run.milliseconds = clock.elapsed();
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    return run;
}

// The fields of a CSV line: separated by `separator` outside double quotes, quotes kept.
QStringList splitCsv(const QString& line, QChar separator) {
    QStringList fields{QString()};
    bool quoted = false;
    for (const QChar c : line) {
        if (c == u'"')
            quoted = !quoted;
        if (c == separator && !quoted)
            fields << QString();
        else
            fields.last() += c;
    }
    return fields;
}

QStringList csvLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// A field of the plain CSV as the spreadsheet's CSV writes it: comma decimals, day-first dates.
QString asSpreadsheetField(const QString& field) {
    static const QRegularExpression number(QStringLiteral("^-?\\d+(\\.\\d+)?$"));
    static const QRegularExpression dateTime(
        QStringLiteral("^(\\d{4})-(\\d\\d)-(\\d\\d) (\\d\\d:\\d\\d:\\d\\d)$"));
    if (number.match(field).hasMatch())
        return QString(field).replace(u'.', u',');
    if (const auto m = dateTime.match(field); m.hasMatch())
        return QStringLiteral("%1/%2/%3").arg(m.captured(3), m.captured(2), m.captured(1)) +
               (m.captured(4) == u"00:00:00" ? QString() : u' ' + m.captured(4));
    return field;
}

} // namespace

class tst_Est026 : public QObject {
    Q_OBJECT

    std::unique_ptr<fixture::Plant> plant_;
    QTemporaryDir out_;

    Outcome est026(const QStringList& args) { return est026On(*plant_, QString(), args); }
    // est026 on `plant`, in the time zone `zone` when one is named.
    Outcome est026On(const fixture::Plant& plant, const QString& zone, const QStringList& args) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QELTA_SETTINGS"), plant.settingsPath);
        // As a scheduler starts it: no session, so no runtime folder.
        env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        if (!zone.isEmpty())
            env.insert(QStringLiteral("TZ"), zone);
        QProcess p;
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(out_.path());
        p.start(QStringLiteral(EST026), args);
        p.waitForFinished(240000);
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromUtf8(p.readAllStandardError())};
    }
    QString path(const char* name) const { return out_.filePath(QString::fromLatin1(name)); }

    // A plant large enough for an analytic PDF of a few seconds, made on first use.
    std::unique_ptr<fixture::Plant> bigPlant_;
    const fixture::Plant& bigPlant() {
        if (!bigPlant_)
            bigPlant_ = std::make_unique<fixture::Plant>(100000);
        return *bigPlant_;
    }
    TerminalRun est026OnTerminal(const fixture::Plant& plant, const QStringList& args,
                                 const QByteArray& trigger = {}, int signal = 0) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QELTA_SETTINGS"), plant.settingsPath);
        env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        return onTerminal(QStringLiteral(EST026), args, out_.path(), env, trigger, signal);
    }
    QStringList files() const {
        return QDir(out_.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    // The stock boxes of warehouse 11 with the window's default filters, counted directly.
    int stockBoxes() {
        const qelta::db::DbHandle h = plant_->openHostHandle();
        qelta::db::Database d;
        d.setDatabaseName(QStringLiteral("Count"));
        d.setHandle(h);
        qelta::db::Query q(QStringLiteral("Count"));
        q.setText(QStringLiteral(
            "select count(*) from qelta_pcp.lote_entrada where tipo = 'E' and expedido = 0 and "
            "cancelado = 0 and bloqueado = 0 and codigo_almoxarifado = 11"));
        q.open();
        const int n = q.field(0).asInteger();
        q.close();
        d.setHandle(nullptr);
        qelta::db::closeHandle(h);
        return n;
    }

private slots:
    void initTestCase() {
        plant_ = std::make_unique<fixture::Plant>(800);
        QVERIFY(out_.isValid());
    }
    void cleanup() {
        for (const QString& f : files())
            QFile::remove(out_.filePath(f));
    }

    void syntheticRun() {
        const Outcome r = est026({"--pdf", path("s.pdf"), "--csv", path("s.csv")});
        QCOMPARE(r.errors, QString());
        QCOMPARE(r.status, 0);
        QCOMPARE(files(), (QStringList{"s.csv", "s.pdf"}));
        QFile csv(path("s.csv"));
        QVERIFY(csv.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(csv.readAll()).split(QStringLiteral("\r\n"));
        QVERIFY(lines.first().startsWith("SEQUENCIAL_LINHA,CODIGO_LINHA,DESCRICAO_LINHA,"));
        const int boxes = lines.first().split(u',').indexOf(QStringLiteral("CAIXAS"));
        QVERIFY(boxes > 0);
        int total = 0;
        for (qsizetype i = 1; i < lines.size(); ++i)
            if (!lines[i].isEmpty())
                total += lines[i].split(u',').value(boxes).toInt(); // no text before it has a comma
        QCOMPARE(total, stockBoxes());
        const QString text = pdfText(path("s.pdf"));
        QVERIFY(text.contains(QStringLiteral("Estoque Físico Valorizado Sintético")));
        QVERIFY(!text.contains(QStringLiteral("Documento")));
        QVERIFY(text.contains(QStringLiteral("0 à 9999")));
    }

    void analyticRunWithFilters() {
        const Outcome r = est026({"--analytic", "--chamber", "-1", "--contract", "-1", "--pdf",
                                  path("a.pdf"), "--screenshot", path("a.png")});
        QCOMPARE(r.errors, QString());
        QCOMPARE(r.status, 0);
        const QString text = pdfText(path("a.pdf"));
        QVERIFY(
            text.contains(QStringLiteral("Estoque Físico Valorizado Analítico (por Fornecedor)")));
        QVERIFY(text.contains(QStringLiteral("Documento")));
        QVERIFY(text.contains(QStringLiteral("-1 - <Sem Câmara>")));
        QVERIFY(text.contains(QStringLiteral("-1 - <Sem Contrato>")));
        QCOMPARE(files(), (QStringList{"a.pdf", "a.png"}));
        QFile picture(path("a.png"));
        QVERIFY(picture.open(QIODevice::ReadOnly));
        QCOMPARE(picture.read(8), QByteArray("\x89PNG\r\n\x1a\n"));
    }

    // --timings: one line after a run, its pages and rows those of the files written; none after
    // a refusal.
    void timingsAfterTheRun() {
        const Outcome r =
            est026({"--analytic", "--timings", "--pdf", path("t.pdf"), "--csv", path("t.csv")});
        QCOMPARE(r.status, 0);
        static const QRegularExpression line(QStringLiteral(
            R"(^est026: query [\d.]+ s \(cpu [\d.]+ s\), layout [\d.]+ s \(cpu [\d.]+ s\), )"
            R"(PDF [\d.]+ s \(cpu [\d.]+ s\), CSV [\d.]+ s \(cpu [\d.]+ s\); (\d+) pages, )"
            R"((\d+) rows; memory [\d.]+ MiB before the run, [\d.]+ MiB at the peak\n$)"));
        const QRegularExpressionMatch m = line.match(r.errors.section(u'\n', -2));
        QVERIFY2(m.hasMatch(), qPrintable(r.errors));
        QCOMPARE(m.captured(1).toInt(), pdfText(path("t.pdf")).count(u'\f'));
        QFile csv(path("t.csv"));
        QVERIFY(csv.open(QIODevice::ReadOnly));
        QCOMPARE(m.captured(2).toInt(), csv.readAll().count("\r\n") - 1);

        const Outcome refused = est026({"--days", "10,5", "--timings", "--csv", path("t.csv")});
        QCOMPARE(refused.status, 1);
        QVERIFY2(!refused.errors.contains(QStringLiteral(" pages, ")), qPrintable(refused.errors));
    }

    void wrongCommandLines_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("said");
        QTest::newRow("no-output") << QStringList{} << "an output is needed";
        QTest::newRow("unknown-type")
            << QStringList{"--types", "tendal,osso", "--pdf", "x.pdf"} << "--types: 'osso'";
        QTest::newRow("no-such-date") << QStringList{"--base-date", "31/02/2026", "--pdf", "x.pdf"}
                                      << "--base-date: '31/02/2026' is not a date";
        QTest::newRow("letters-in-line")
            << QStringList{"--line", "1a", "--csv", "x.csv"} << "--line:";
        QTest::newRow("one-day") << QStringList{"--days", "5", "--csv", "x.csv"} << "--days:";
        QTest::newRow("same-file") << QStringList{"--pdf", "x", "--csv", "x"} << "same file";
        QTest::newRow("same-file-workbook")
            << QStringList{"--xlsx", "x", "--csv-excel", "./x"}
            << "--csv-excel and --xlsx name the same file";
        QTest::newRow("workbook-folder")
            << QStringList{"--xlsx", "/tmp"} << "--xlsx: /tmp is not a regular file";
        QTest::newRow("same-file-two-ways")
            << QStringList{"--pdf", "./x.out", "--csv", "x.out"}
            << "--pdf and --csv name the same file";
        QTest::newRow("picture-over-the-report")
            << QStringList{"--pdf", "x.pdf", "--screenshot", "../" + QDir(out_.path()).dirName() +
                                                                 "/x.pdf"}
            << "--pdf and --screenshot name the same file";
        QTest::newRow("option-for-a-value")
            << QStringList{"--csv", "--analytic"} << "--csv: a value is needed (file), not the "
                                                     "option --analytic";
        QTest::newRow("device") << QStringList{"--pdf", "/dev/null"}
                                << "--pdf: /dev/null is not a regular file";
        QTest::newRow("folder") << QStringList{"--csv", "/tmp"} << "--csv: /tmp is not a regular file";
        QTest::newRow("stray-argument")
            << QStringList{"--pdf", "x.pdf", "extra"} << "unexpected argument extra";
        // day 0 is what the window's date fields hold when empty: the message is the option's,
        // not the window's about an empty field
        QTest::newRow("base-date-day-zero")
            << QStringList{"--base-date", "30/12/1899", "--csv", "x.csv"}
            << "--base-date: '30/12/1899' is on or before 30/12/1899";
        QTest::newRow("production-before-1900")
            << QStringList{"--production", "01/01/1800,02/01/1800", "--csv", "x.csv"}
            << "--production: '01/01/1800' is on or before 30/12/1899";
        // the window would count negative days in stock and stop on the days' check
        QTest::newRow("production-in-the-future")
            << QStringList{"--production", "01/01/2099,02/01/2099", "--csv", "x.csv"}
            << "--production: the period starts on 01/01/2099, after the database's date";
        QTest::newRow("ageing-and-analytic")
            << QStringList{"--ageing", "--analytic", "--csv", "x.csv"}
            << "--ageing and --analytic choose two forms of the report";
        QTest::newRow("mix-zero") << QStringList{"--mix", "0", "--csv", "x.csv"}
                                  << "--mix: '0' is not a whole number from 1 to";
        QTest::newRow("control-characters")
            << QStringList{"--line", QStringLiteral("1") + QChar(0x1b) + QStringLiteral("[2J\n2"),
                           "--csv", "x.csv"}
            << "--line: a code of at most 10 digits is needed, not '1\\e[2J\\n2'";
    }
    void wrongCommandLines() {
        QFETCH(QStringList, args);
        QFETCH(QString, said);
        const Outcome r = est026(args);
        QCOMPARE(r.status, 2);
        QVERIFY2(r.errors.contains(said), qPrintable(r.errors));
        QVERIFY(!r.errors.contains(QChar(0x1b)));
        QVERIFY(r.errors.contains(QStringLiteral("--pdf")));
        QCOMPARE(files(), QStringList());
    }

    // Two names of one existing file (a link to it among them) are refused before anything runs:
    // the older file stays.
    void oneFileNamedTwoWays() {
        QFile old(path("x.out"));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("older");
        old.close();
        QVERIFY(QFile::link(path("x.out"), path("link.out")));
        for (const QStringList& args :
             {QStringList{"--pdf", "./x.out", "--csv", "x.out"},
              QStringList{"--pdf", "link.out", "--csv", path("x.out")}}) {
            const Outcome r = est026(args);
            QCOMPARE(r.status, 2);
            QVERIFY2(r.errors.contains(QStringLiteral("name the same file")), qPrintable(r.errors));
            QVERIFY(old.open(QIODevice::ReadOnly));
            QCOMPARE(old.readAll(), QByteArray("older"));
            old.close();
        }
    }

    // A disk that fills up while the PDF is written: status 1, a message naming the report, its
    // folder and the system's reason, the older report as it was and nothing else left there.
    void fullDiskKeepsTheOlderReport() {
        QTemporaryDir mountPoint;
        const QString disk = mountPoint.path();
        if (QProcess::execute(QStringLiteral("mount"),
                              {"-t", "tmpfs", "-o", "size=400k", "tmpfs", disk}) != 0)
            QSKIP("mounting a small file system needs root");
        auto unmount = qScopeGuard([&] { QProcess::execute(QStringLiteral("umount"), {disk}); });
        const QString report = disk + QStringLiteral("/r.pdf");
        QFile old(report);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("older report");
        old.close();
        QFile filler(disk + QStringLiteral("/filler"));
        QVERIFY(filler.open(QIODevice::WriteOnly));
        filler.write(QByteArray(396 * 1024, 'x'));
        filler.close();

        const Outcome r = est026({"--analytic", "--pdf", report, "--csv", disk + "/r.csv"});
        QCOMPARE(r.status, 1);
        QVERIFY2(r.errors.contains(report) && r.errors.contains(QStringLiteral("folder ") + disk) &&
                     r.errors.contains(noSpaceLeft()),
                 qPrintable(r.errors));
        QCOMPARE(QDir(disk).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
                 (QStringList{"filler", "r.pdf"}));
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("older report"));
    }

    // The window's picture on a full disk: its name, its folder and the system's reason, and no
    // line of the PNG library's or of Qt's own.
    void fullDiskForThePicture() {
        QTemporaryDir mountPoint;
        const QString disk = mountPoint.path();
        if (QProcess::execute(QStringLiteral("mount"),
                              {"-t", "tmpfs", "-o", "size=64k", "tmpfs", disk}) != 0)
            QSKIP("mounting a small file system needs root");
        auto unmount = qScopeGuard([&] { QProcess::execute(QStringLiteral("umount"), {disk}); });
        QFile filler(disk + QStringLiteral("/filler"));
        QVERIFY(filler.open(QIODevice::WriteOnly));
        filler.write(QByteArray(60 * 1024, 'x'));
        filler.close();
        const QString picture = disk + QStringLiteral("/w.png");
        const Outcome r = est026({"--csv", path("r.csv"), "--screenshot", picture});
        QCOMPARE(r.status, 1);
        QCOMPARE(r.errors.split(u'\n', Qt::SkipEmptyParts),
                 QStringList{QStringLiteral("est026: %1: cannot write in the folder %2: %3")
                                 .arg(picture, disk, noSpaceLeft())});
        QCOMPARE(files(), QStringList());
    }

    // What the database answers about the file itself names the file: one that is no database,
    // one without the plant's tables, one another writer holds (after the bounded wait, in
    // Oracle's words). No output is written.
    void fileFailuresNameTheFile_data() { fixture::addFileFailureRows(); }
    void fileFailuresNameTheFile() {
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("other.db"));
        const fixture::FaultyPlantFile faulty(content, plant_->database, file);
        QVERIFY(faulty.written());
        const Outcome r = est026({"--db", file, "--csv", path("r.csv")});
        QCOMPARE(r.status, 1);
        QVERIFY2(r.errors.startsWith(QStringLiteral("est026: ") +
                                     QString(message).replace(QStringLiteral("FILE"), file)),
                 qPrintable(r.errors));
        QCOMPARE(files(), QStringList());
    }

    // The window refuses: its message on standard error, status 1, and an older file of the same
    // name left as it was; the window's picture, asked for, is not kept either.
    void windowRefusals_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("said");
        QTest::newRow("warehouse-of-another-company")
            << QStringList{"--company", "2", "--warehouse", "11"}
            << QStringList{"est026: Almoxarifado não localizado!"};
        QTest::newRow("days-reversed")
            << QStringList{"--days", "10,5"}
            << QStringList{"est026: ATENÇÃO! A quantidade de Dias Estoque Final não pode ser menor "
                           "que a quantidade de Dias Estoque Inicial. Por favor verifique."};
        QTest::newRow("reversed-period") << QStringList{"--production", "10/02/2026,01/02/2026"}
                                         << QStringList{"est026: Período inválido!"};
        // The field's leave logic refuses the code; the run is not attempted after it.
        QTest::newRow("unknown-mix")
            << QStringList{"--mix", "999"}
            << QStringList{"est026: Mix de Produto não encontrado ou não cadastrado no sistema!"};
    }
    void windowRefusals() {
        QFETCH(QStringList, args);
        QFETCH(QStringList, said);
        QFile old(path("r.pdf"));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("older report");
        old.close();
        const Outcome r = est026(args << "--pdf" << path("r.pdf") << "--csv" << path("r.csv")
                                      << "--screenshot" << path("r.png"));
        QCOMPARE(r.status, 1);
        QCOMPARE(r.errors.split(u'\n', Qt::SkipEmptyParts), said);
        QCOMPARE(files(), QStringList{"r.pdf"});
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("older report"));
    }

    // A code with no record in the plant is refused before the run, naming the option and the
    // code: status 1 and no file.
    void unknownCodes_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("said");
        QTest::newRow("line") << QStringList{"--line", "99"}
                              << "--line: there is no product line 99";
        QTest::newRow("line-leading-zeros") << QStringList{"--line", "0099"}
                                            << "--line: there is no product line 99";
        QTest::newRow("company") << QStringList{"--company", "9"}
                                 << "--company: there is no company 9";
        QTest::newRow("chamber") << QStringList{"--chamber", "9999"}
                                 << "--chamber: there is no chamber 9999";
        QTest::newRow("chamber-negative") << QStringList{"--chamber", "-2"}
                                          << "--chamber: there is no chamber -2";
        QTest::newRow("contract") << QStringList{"--contract", "99999"}
                                  << "--contract: there is no contract 99999";
        QTest::newRow("conservation") << QStringList{"--conservation", "77"}
                                      << "--conservation: there is no conservation type 77";
    }
    void unknownCodes() {
        QFETCH(QStringList, args);
        QFETCH(QString, said);
        const Outcome r = est026(args << "--pdf" << path("r.pdf") << "--csv" << path("r.csv"));
        QCOMPARE(r.status, 1);
        QCOMPARE(r.errors.split(u'\n', Qt::SkipEmptyParts),
                 QStringList{"est026: " + said + " in " + plant_->database});
        QCOMPARE(files(), QStringList());
    }

    // A production day given without a time is the whole day, also in a zone whose daylight
    // saving skips that day's midnight: the same rows as under UTC.
    void productionDayWhoseMidnightIsSkipped_data() {
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QString>("day");
        QTest::addColumn<QDate>("plantToday"); // the plant's production lies in the year before
        QTest::newRow("sao-paulo-2018") << "America/Sao_Paulo"
                                        << "04/11/2018" << QDate(2019, 1, 1);
        QTest::newRow("santiago-2025") << "America/Santiago"
                                       << "07/09/2025" << QDate(2025, 9, 14);
    }
    void productionDayWhoseMidnightIsSkipped() {
        QFETCH(QString, zone);
        QFETCH(QString, day);
        QFETCH(QDate, plantToday);
        const fixture::Plant plant(800, plantToday);
        const QStringList filters{
            "--company", "0", "--warehouse", "0", "--analytic", "--production", day + u',' + day};
        const Outcome utc = est026On(plant, QStringLiteral("UTC"),
                                     QStringList(filters) << "--csv" << path("utc.csv"));
        const Outcome local =
            est026On(plant, zone, QStringList(filters) << "--csv" << path("zone.csv"));
        QCOMPARE(utc.errors, QString());
        QCOMPARE(local.errors, QString());
        QCOMPARE(utc.status, 0);
        QCOMPARE(local.status, 0);
        QFile utcCsv(path("utc.csv"));
        QFile zoneCsv(path("zone.csv"));
        QVERIFY(utcCsv.open(QIODevice::ReadOnly) && zoneCsv.open(QIODevice::ReadOnly));
        const QByteArray rows = utcCsv.readAll();
        QVERIFY2(rows.count("\r\n") > 1, rows.constData()); // the day has stock
        QVERIFY(withoutRunClock(rows) != QString::fromUtf8(rows));
        QCOMPARE(withoutRunClock(zoneCsv.readAll()), withoutRunClock(rows));
    }

    void signalEndsTheRun_data() {
        QTest::addColumn<QByteArray>("moment"); // what the terminal shows when the signal is sent
        QTest::addColumn<int>("signal");
        QTest::addColumn<QByteArray>("name");
        const QByteArray query = "est026: stock query", pdf = "est026: PDF,";
        QTest::newRow("SIGINT, query") << query << SIGINT << QByteArray("SIGINT");
        QTest::newRow("SIGINT, PDF") << pdf << SIGINT << QByteArray("SIGINT");
        QTest::newRow("SIGTERM, PDF") << pdf << SIGTERM << QByteArray("SIGTERM");
        QTest::newRow("SIGHUP, query") << query << SIGHUP << QByteArray("SIGHUP");
        QTest::newRow("SIGQUIT, PDF") << pdf << SIGQUIT << QByteArray("SIGQUIT");
        QTest::newRow("SIGKILL, query") << query << SIGKILL << QByteArray();
        QTest::newRow("SIGKILL, PDF") << pdf << SIGKILL << QByteArray();
    }
    // A signal during the stock query (the run stops at its first page) or while the PDF is
    // written: the older file as it was and nothing beside it, the status 128 + the signal's
    // number with one line saying why (a SIGKILL gives no chance to say anything, and leaves
    // nothing either).
    void signalEndsTheRun() {
        QFETCH(QByteArray, moment);
        QFETCH(int, signal);
        QFETCH(QByteArray, name);
        QFile older(path("b.pdf"));
        QVERIFY(older.open(QIODevice::WriteOnly));
        older.write("the older report");
        older.close();
        const TerminalRun r =
            est026OnTerminal(bigPlant(), {"--analytic", "--pdf", path("b.pdf"), "--csv",
                                          path("b.csv"), "--screenshot", path("b.png")},
                             moment, signal);
        QCOMPARE(r.status, signal == SIGKILL ? -SIGKILL : 128 + signal);
        if (signal != SIGKILL)
            QVERIFY2(r.screen.endsWith("\nest026: interrupted (" + name + ")\r\n"),
                     r.screen.constData());
        QCOMPARE(files(), QStringList{"b.pdf"});
        QVERIFY(older.open(QIODevice::ReadOnly));
        QCOMPARE(older.readAll(), QByteArray("the older report"));
    }

    // A signal while the stock query runs stops the statement itself, not only what follows it:
    // on a plant whose boxes take minutes to read, the run ends within seconds of the signal.
    void signalStopsTheRunningQuery() {
        const fixture::Plant plant(50);
        QVERIFY(fixture::slowDownBoxes(plant.database));
        const TerminalRun r = est026OnTerminal(plant, {"--analytic", "--pdf", path("q.pdf")},
                                               "est026: stock query", SIGINT);
        QCOMPARE(r.status, 128 + SIGINT);
        QVERIFY2(r.screen.endsWith("\nest026: interrupted (SIGINT)\r\n"), r.screen.constData());
        QVERIFY2(r.milliseconds < 20000, QByteArray::number(r.milliseconds).constData());
        QCOMPARE(files(), QStringList());
    }

    void progressLine_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<bool>("shown");
        QTest::newRow("terminal") << QStringList() << true;
        QTest::newRow("--quiet") << QStringList{"--quiet"} << false;
    }
    // On a terminal one line redrawn in place: the stage, the rows and the pages, at most ten
    // times a second, ended by a newline; --quiet leaves the terminal empty. (Without a terminal
    // standard error stays empty: syntheticRun.)
    void progressLine() {
        QFETCH(QStringList, options);
        QFETCH(bool, shown);
        const TerminalRun r = est026OnTerminal(
            bigPlant(), options + QStringList{"--analytic", "--pdf", path("p.pdf")});
        QCOMPARE(r.status, 0);
        if (!shown) {
            QCOMPARE(r.screen, QByteArray());
            return;
        }
        static const QRegularExpression line(
            QStringLiteral("^est026: (stock query|PDF), (\\d+) rows, (\\d+) pages *$"));
        const QStringList draws = QString::fromUtf8(r.screen).split(u'\r', Qt::SkipEmptyParts);
        QVERIFY2(draws.size() >= 3, r.screen.constData());
        QCOMPARE(draws.last(), QStringLiteral("\n"));
        QStringList stages;
        for (qsizetype i = 0; i + 1 < draws.size(); ++i) {
            const QRegularExpressionMatch m = line.match(draws[i]);
            QVERIFY2(m.hasMatch(), qPrintable(draws[i]));
            if (stages.isEmpty() || stages.last() != m.captured(1))
                stages << m.captured(1);
        }
        QCOMPARE(stages, (QStringList{"stock query", "PDF"}));
        QVERIFY(line.match(draws[draws.size() - 2]).captured(2).toInt() > 0);
        QVERIFY(line.match(draws[draws.size() - 2]).captured(3).toInt() > 100);
        QVERIFY2(draws.size() - 1 <= r.milliseconds / 100 + 1,
                 qPrintable(QStringLiteral("%1 draws in %2 ms").arg(draws.size() - 1)
                                .arg(r.milliseconds)));
    }

    // The new outputs of one run: the workbook's grand total is the CSV's, and the spreadsheet's
    // CSV holds the same fields in its own notation, behind a byte-order mark.
    void workbookAndSpreadsheetCsv() {
        const Outcome r = est026({"--analytic", "--csv", path("r.csv"), "--csv-excel",
                                  path("e.csv"), "--xlsx", path("w.xlsx")});
        QCOMPARE(r.errors, QString());
        QCOMPARE(r.status, 0);
        QCOMPARE(files(), (QStringList{"e.csv", "r.csv", "w.xlsx"}));

        const QStringList plain = csvLines(path("r.csv"));
        const int valor = splitCsv(plain.first(), u',').indexOf(QStringLiteral("VALOR_TOTAL"));
        QVERIFY(valor > 0);
        double total = 0;
        for (qsizetype i = 1; i < plain.size(); ++i)
            total += splitCsv(plain[i], u',').value(valor).toDouble();
        const fixture::Workbook book(path("w.xlsx"));
        QCOMPARE(book.sheetNames, (QStringList{"Estoque", "Filtros", "Gráficos"}));
        const auto cells = book.cells(1);
        QString geral;
        for (auto it = cells.cbegin(); it != cells.cend(); ++it)
            if (it.value().value == u"Total Geral")
                geral = it.key();
        QVERIFY(!geral.isEmpty());
        const fixture::SheetCell grand = cells.value(QStringLiteral("M") + geral.mid(1));
        QVERIFY2(grand.formula.startsWith(QStringLiteral("SUBTOTAL(9,M2:M")),
                 qPrintable(grand.formula));
        QVERIFY(std::fabs(grand.value.toDouble() - total) < 1e-6 * total);

        QFile excel(path("e.csv"));
        QVERIFY(excel.open(QIODevice::ReadOnly));
        QCOMPARE(excel.read(3), QByteArray("\xEF\xBB\xBF"));
        const QStringList spreadsheet = csvLines(path("e.csv")); // read past the mark
        QCOMPARE(spreadsheet.size(), plain.size());
        QCOMPARE(splitCsv(spreadsheet.first(), u';'), splitCsv(plain.first(), u','));
        for (qsizetype i = 1; i < plain.size(); ++i) {
            QStringList expected;
            for (const QString& field : splitCsv(plain[i], u','))
                expected << asSpreadsheetField(field);
            QCOMPARE(splitCsv(spreadsheet[i], u';'), expected);
        }
    }

    // --ageing: the CSV has a row per product and age bucket holding stock, whose boxes add up to
    // the synthetic CSV's of the same filters product by product; the PDF is the ageing form on
    // landscape pages; the workbook has the "Idade" sheet with its stacked bar chart.
    void ageingRun() {
        const Outcome s = est026({"--csv", path("s.csv")});
        QCOMPARE(s.status, 0);
        const Outcome r = est026({"--ageing", "--csv", path("i.csv"), "--pdf", path("i.pdf"),
                                  "--xlsx", path("i.xlsx")});
        QCOMPARE(r.errors, QString());
        QCOMPARE(r.status, 0);
        QCOMPARE(files(), (QStringList{"i.csv", "i.pdf", "i.xlsx", "s.csv"}));

        auto boxesByProduct = [](const QStringList& lines, QSet<QString>* buckets) {
            const QStringList head = splitCsv(lines.first(), u',');
            const int product = head.indexOf(QStringLiteral("CODIGO_PRODUTO"));
            const int line = head.indexOf(QStringLiteral("CODIGO_LINHA"));
            const int boxes = head.indexOf(QStringLiteral("CAIXAS"));
            const int bucket = head.indexOf(QStringLiteral("FAIXA"));
            QMap<QString, qint64> out;
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const QStringList f = splitCsv(lines[i], u',');
                out[f.value(line) + u'/' + f.value(product)] += f.value(boxes).toLongLong();
                if (buckets) {
                    buckets->insert(f.value(bucket));
                    if (f.value(boxes).toLongLong() <= 0)
                        return QMap<QString, qint64>(); // a bucket without stock has no row
                }
            }
            return out;
        };
        const QStringList ageing = csvLines(path("i.csv"));
        const QStringList head = splitCsv(ageing.first(), u',');
        for (const char* column :
             {"CODIGO_LINHA", "CODIGO_PRODUTO", "FAIXA", "CAIXAS", "PESO", "VALOR_TOTAL"})
            QVERIFY2(head.contains(QString::fromLatin1(column)), column);
        QSet<QString> buckets;
        const QMap<QString, qint64> byProduct = boxesByProduct(ageing, &buckets);
        QVERIFY(!byProduct.isEmpty());
        QCOMPARE(byProduct, boxesByProduct(csvLines(path("s.csv")), nullptr));
        QVERIFY(ageing.size() > byProduct.size() + 1); // products with boxes of several ages
        // texts are quoted in the CSV
        QVERIFY(buckets.contains(QStringLiteral("\"0-30\"")));
        QVERIFY(buckets.contains(QStringLiteral("\"181+\"")));
        QVERIFY((QSet<QString>{"\"0-30\"", "\"31-60\"", "\"61-90\"", "\"91-180\"", "\"181+\""})
                    .contains(buckets));

        const QString text = pdfText(path("i.pdf"));
        QVERIFY(text.contains(QStringLiteral("Estoque Físico Valorizado por Idade")));
        QVERIFY(text.contains(QStringLiteral("91-180 dias")));
        QVERIFY(text.contains(QStringLiteral("Total da Linha")));
        QVERIFY(text.contains(QStringLiteral("Participação")));
        QVERIFY(text.contains(QStringLiteral("0 à 9999")));

        const fixture::Workbook book(path("i.xlsx"));
        QCOMPARE(book.sheetNames, (QStringList{"Idade", "Filtros"}));
        QVERIFY(book.part("xl/charts/chart1.xml").contains("<c:grouping val=\"stacked\"/>"));
    }

    // At a base date the ageing statement reads the base-date stock as the synthetic form does:
    // the same boxes, product by product.
    void ageingAtABaseDate() {
        const QString base =
            QDate::currentDate().addDays(-40).toString(QStringLiteral("dd/MM/yyyy"));
        const Outcome s = est026({"--base-date", base, "--csv", path("s.csv")});
        QCOMPARE(s.errors, QString());
        const Outcome r = est026({"--ageing", "--base-date", base, "--csv", path("i.csv")});
        QCOMPARE(r.errors, QString());
        QCOMPARE(r.status, 0);
        auto boxes = [](const QStringList& lines) {
            const QStringList head = splitCsv(lines.first(), u',');
            const int product = head.indexOf(QStringLiteral("CODIGO_PRODUTO"));
            const int count = head.indexOf(QStringLiteral("CAIXAS"));
            QMap<QString, qint64> out;
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const QStringList f = splitCsv(lines[i], u',');
                out[f.value(product)] += f.value(count).toLongLong();
            }
            return out;
        };
        const QMap<QString, qint64> ageing = boxes(csvLines(path("i.csv")));
        QVERIFY(!ageing.isEmpty());
        QCOMPARE(ageing, boxes(csvLines(path("s.csv"))));
    }

    // A workbook that cannot be written leaves none of the run's files.
    void failingFolderLeavesNothing() {
        const Outcome r = est026({"--csv", path("ok.csv"), "--xlsx", path("nao-existe/w.xlsx")});
        QCOMPARE(r.status, 1);
        QVERIFY2(r.errors.contains(QStringLiteral("nao-existe")), qPrintable(r.errors));
        QCOMPARE(files(), QStringList());
    }

    void csvFields() {
        const qelta::db::DbHandle h = plant_->openHostHandle();
        qelta::db::Database d;
        d.setDatabaseName(QStringLiteral("Csv"));
        d.setHandle(h);
        {
            qelta::db::Query q(QStringLiteral("Csv"));
            q.setText(QStringLiteral(
                "select 'a,\"b\"' texto, '' vazio, null nulo, 1234567.125 numero, 0.1 decimo, "
                "42 inteiro, to_date('05/03/2026 14:07:09','DD/MM/YYYY HH24:MI:SS') data "
                "from dual"));
            q.open();
            QBuffer out;
            out.open(QIODevice::WriteOnly);
            host::writeCsv(q, out);
            QCOMPARE(
                QString::fromUtf8(out.data()),
                QStringLiteral("TEXTO,VAZIO,NULO,NUMERO,DECIMO,INTEIRO,DATA\r\n"
                               "\"a,\"\"b\"\"\",,,1234567.125,0.1,42,2026-03-05 14:07:09\r\n"));
            QBuffer excel;
            excel.open(QIODevice::WriteOnly);
            host::writeCsv(q, excel, {}, host::CsvExcelBrasil);
            QCOMPARE(excel.data(),
                     "\xEF\xBB\xBF" +
                         QStringLiteral("TEXTO;VAZIO;NULO;NUMERO;DECIMO;INTEIRO;DATA\r\n"
                                        "\"a,\"\"b\"\"\";;;1234567,125;0,1;42;05/03/2026 "
                                        "14:07:09\r\n")
                             .toUtf8());
            q.close();
            q.setText(QStringLiteral("select 'x;y' \"A;B\", to_date('05/03/2026','DD/MM/YYYY') "
                                     "dia from dual"));
            q.open();
            QCOMPARE(host::csvField(q, 0, host::CsvExcelBrasil), QStringLiteral("\"x;y\""));
            QCOMPARE(host::csvField(q, 1, host::CsvExcelBrasil), QStringLiteral("05/03/2026"));
            QCOMPARE(host::csvField(q, 1), QStringLiteral("2026-03-05 00:00:00"));
        }
        d.setHandle(nullptr);
        qelta::db::closeHandle(h);
    }
};

QTEST_MAIN(tst_Est026)
#include "tst_est026.moc"
