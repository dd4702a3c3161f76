// The plantdb terminal tool: "init" creates a demo file, "sql" runs statements in one session and
// prints one JSON object per statement, and a failing statement ends it with status 1 and the
// database's message, without running the rest. "init" builds beside the target and refuses an
// existing file unless --force; an interruption or a full disk leaves what was there. A wrong
// option ends the tool with status 2 and the accepted range. "sql" is bounded by --max-rows,
// --timeout and --heap-limit, and a statement stopped by one ends with status 1 and its name.
#include "../../support/FaultyPlantFile.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <optional>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/resource.h>

namespace {

// What one run of the tool left behind: its exit code, or -1 when it died of a signal instead of
// returning; one parsed object per line of standard output; and standard error as text.
struct Outcome {
    int status;
    QList<QJsonObject> lines;
    QString errors;
};

// The role password reaches the tool through its environment, as an operator would pass it.
QProcessEnvironment environment(const QString& rolePassword)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A value inherited from the shell that runs the tests is dropped first, so a null password
    // really means the variable is absent.
    env.remove(QStringLiteral("QELTA_ROLE_PASSWORD"));
    // Null and empty differ here: QString() leaves the variable unset, as the last step of
    // roleReplacesAnOlderDigest needs, while an empty but non-null string would be passed on as an
    // empty value.
    if (!rolePassword.isNull())
        env.insert(QStringLiteral("QELTA_ROLE_PASSWORD"), rolePassword);
    return env;
}

// Collects the result of a process that is already started. Standard error holds just what the
// caller has not read yet, so a test that consumed progress output beforehand does not find that
// part again in `errors`.
Outcome finished(QProcess& p)
{
    // Two minutes instead of Qt's default of 30 seconds, as some tests build large files or print
    // 100,000 rows.
    p.waitForFinished(120000);
    Outcome o{p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, {},
              QString::fromUtf8(p.readAllStandardError())};
    // The newline at the end of the output yields one empty last piece, which is skipped. A line
    // that is no JSON object still counts: it becomes an empty object, so a check on its keys
    // fails while `lines.size()` stays true to what was printed.
    for (const QByteArray& line : p.readAllStandardOutput().split('\n'))
        if (!line.isEmpty())
            o.lines << QJsonDocument::fromJson(line).object();
    return o;
}

// Runs the tool to its end with the given arguments. The default password is also the one
// initTestCase builds the shared file with. Tests that must signal the tool, limit it or change
// other variables start their own QProcess and use finished() directly.
Outcome tool(const QStringList& args, const QString& rolePassword = QStringLiteral("segredo"))
{
    QProcess p;
    p.setProcessEnvironment(environment(rolePassword));
    p.start(QStringLiteral(PLANTDB_TOOL), args);
    return finished(p);
}

// Whole file as bytes, for before-and-after comparisons. A file that cannot be opened gives the
// same empty array as an empty one, so absence is checked separately with QFileInfo::exists.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Files left in `folder` besides `keep`: a failed creation must clean up after itself.
QStringList strays(const QString& folder, const QString& keep)
{
    // Hidden files are asked for explicitly, since QDir leaves out names beginning with a dot
    // otherwise. Subfolders are not entered. A null `keep` equals no file name, so every file is
    // then listed.
    QStringList found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden);
    while (it.hasNext())
        if (const QString name = QFileInfo(it.next()).fileName(); name != keep)
            found << name;
    return found;
}

} // namespace

// Tests the tool from outside, as a process: arguments, environment and signals go in; status,
// JSON lines, standard error and the files on disk are compared. The tests share one demo file,
// built once by initTestCase. Those that replace, damage or lock a plant file work on a copy or on
// another name, so that `path` stays usable for the tests after them.
class tst_PlantDbTool : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before the other slots and runs none of them if a check here fails, so
    // they may rely on `path` being a complete plant database.
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        path = dir.filePath(QStringLiteral("tool.db"));
        // A small box count keeps the setup quick, and seed and day are fixed rather than left to
        // the tool. The tests below count on this file's companies 2 and 3 and its 2,000 products.
        const Outcome o = tool({"init", path, "--demo", "--boxes", "300", "--seed", "4",
                                "--today", "16/06/2025"});
        QCOMPARE(o.status, 0);
        // Progress goes to standard error, leaving standard output to the JSON. The interruption
        // tests wait for this same word, "caixas", to know that boxes are being written.
        QVERIFY(o.errors.contains(QStringLiteral("caixas: 300 / 300")));
    }

    void statementsInOneSession()
    {
        // The binds belong to the whole run, and each statement takes those it names: the INSERT
        // uses :chave and :valor, the first select :chave, the second none and the last :dia. The
        // select finding the inserted row shows that the statements share a session.
        const Outcome o = tool({"sql", path, "--company", "2", "--bind", "chave=5:integer",
                                "--bind", "valor=1234,5:string", "--bind", "dia=16/06/2025:date",
                                "INSERT INTO QELTA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (:chave, :valor)",
                                "select numero, qelta.pkg_qelta.get_empresa empresa from qelta.clausula_in where chave = :chave",
                                "select razao_social from qelta_fis.empresa where codigo_empresa = 3",
                                "select data from qelta.clausula_in where data = :dia"});
        QCOMPARE(o.status, 0);
        QCOMPARE(o.lines.size(), 4);
        QCOMPARE(o.lines.at(0).value("rows_affected").toInt(), 1);
        const QJsonObject select = o.lines.at(1);
        // The query writes `numero` in lower case; the column is reported in upper case, as Oracle
        // does with unquoted names.
        QCOMPARE(select.value("columns").toArray().at(0).toObject().value("name").toString(), QStringLiteral("NUMERO"));
        QCOMPARE(select.value("rows").toArray().at(0).toArray().at(0).toDouble(), 1234.5);
        // The 2 comes from --company, read back through the package function, so the option
        // reaches the session's state.
        QCOMPARE(select.value("rows").toArray().at(0).toArray().at(1).toInt(), 2);
        QCOMPARE(o.lines.at(2).value("rows").toArray().at(0).toArray().at(0).toString(),
                 QStringLiteral("Açougue e Distribuidora Paraná Ltda"));
        // A query without matches still prints its object, which is why four lines are expected
        // above.
        QCOMPARE(o.lines.at(3).value("rows").toArray().size(), 0);
    }

    void dateColumnsAndNulls()
    {
        const Outcome o = tool({"sql", path, "select 1 + 1 dois, to_date('16/06/2025 08:15:00', 'DD/MM/YYYY HH24:MI:SS') quando, null nada from dual"});
        QCOMPARE(o.status, 0);
        const QJsonArray row = o.lines.at(0).value("rows").toArray().at(0).toArray();
        QCOMPARE(row.at(0).toDouble(), 2.0);
        // The time given as DD/MM/YYYY is printed year first, whatever format the statement used
        // to read it.
        QCOMPARE(row.at(1).toString(), QStringLiteral("2025-06-16 08:15:00"));
        // isNull() is true for a JSON null but not for a missing element, so the column must be
        // present in the row.
        QVERIFY(row.at(2).isNull());
    }

    // What a statement returns decides how it is printed, not its first word; a bound text
    // selected alone is a text.
    void rowsOfEveryQuery()
    {
        // Three cases that a look at the first word or at semicolons could get wrong: a bind
        // without a type, a block with semicolons inside it, and a query that begins with WITH.
        const Outcome o = tool({"sql", path, "--bind", "x=hello", "SELECT :x FROM DUAL",
                                "BEGIN QELTA.PKG_QELTA.SET_EMPRESA(1); END;",
                                "WITH t AS (SELECT 7 n FROM DUAL) SELECT n FROM t"});
        QCOMPARE(o.status, 0);
        QCOMPARE(o.lines.size(), 3);
        QCOMPARE(o.lines.at(0).value("rows").toArray().at(0).toArray().at(0).toString(), QStringLiteral("hello"));
        // The block returns no rows, so it is reported as a count. Just the key is checked, not
        // its value.
        QVERIFY(o.lines.at(1).contains("rows_affected"));
        QCOMPARE(o.lines.at(2).value("rows").toArray().at(0).toArray().at(0).toDouble(), 7.0);
    }

    void failureStopsTheRun()
    {
        // The statement in the middle fails because "errada" is not the password the file was made
        // with. One line of output then shows that the first statement ran and was printed, and
        // that the third did not run.
        const Outcome o = tool({"sql", path, "select 1 um from dual", "SET ROLE QELTA_USER IDENTIFIED BY errada", "select 2 dois from dual"});
        QCOMPARE(o.status, 1);
        QCOMPARE(o.lines.size(), 1);
        QVERIFY(o.errors.contains(QStringLiteral("ORA-01979: missing or invalid password for role 'QELTA_USER'")));
        // The message names the role but must not repeat the password that was tried.
        QVERIFY(!o.errors.contains(QStringLiteral("errada")));
    }

    void rolePasswordFromTheEnvironment()
    {
        // "segredo" is what initTestCase passed to "init" through the environment, so the role
        // opens with it. SET ROLE prints an object of its own, hence two lines for two statements.
        const Outcome o = tool({"sql", path, "SET ROLE QELTA_USER IDENTIFIED BY segredo",
                                "select count(*) from dual"});
        QCOMPARE(o.status, 0);
        QCOMPARE(o.lines.size(), 2);
    }

    void existingFileIsKeptWithoutForce()
    {
        const QString other = dir.filePath(QStringLiteral("notes.txt"));
        QFile file(other);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a plant database");
        // Closing flushes QFile's buffer; without it the tool could find an empty file.
        file.close();
        const Outcome refused = tool({"init", other});
        // Refusing an existing file is status 1, a failure of the run, not the 2 kept for wrong
        // options.
        QCOMPARE(refused.status, 1);
        QVERIFY2(refused.errors.contains(other + QStringLiteral(" already exists; give --force")),
                 qPrintable(refused.errors));
        QCOMPARE(contents(other), QByteArray("not a plant database"));

        const Outcome replaced = tool({"init", other, "--force"});
        QCOMPARE(replaced.status, 0);
        // These are the first bytes of an SQLite database, so the text file has really been
        // replaced.
        QVERIFY(contents(other).startsWith("SQLite format 3"));
        // The file was made without --demo, so the count may be zero; what matters is that the
        // table exists and can be queried.
        QCOMPARE(tool({"sql", other, "select count(*) n from qelta_fis.empresa"}).status, 0);
        // The folder holds other tests' files as well, so the listing is narrowed to names with
        // ".building", which a finished creation must not leave.
        QCOMPARE(strays(dir.path(), QString()).filter(QStringLiteral(".building")), QStringList());
    }

    void interruptedCreationLeavesTheOldFile()
    {
        QTemporaryDir folder;
        const QString target = folder.filePath(QStringLiteral("plant.db"));
        QVERIFY(QFile::copy(path, target));
        const QByteArray before = contents(target);
        QProcess p;
        p.setProcessEnvironment(environment(QStringLiteral("segredo")));
        // Two million boxes keep the tool busy long enough to be caught in the middle of writing.
        p.start(QStringLiteral(PLANTDB_TOOL),
                {"init", target, "--force", "--demo", "--boxes", "2000000"});
        QVERIFY(p.waitForStarted());
        // Killed once it is writing boxes: no handler, no clean-up of its own.
        QByteArray progress;
        // Output is gathered across reads because a chunk may end inside the word, "cai" and then
        // "xas". The loop also ends when the tool exits early, which the check after it reports
        // together with what the tool had said.
        while (!progress.contains("caixas") && p.state() == QProcess::Running) {
            p.waitForReadyRead(1000);
            progress += p.readAllStandardError();
        }
        QVERIFY2(p.state() == QProcess::Running, progress.constData());
        // kill() sends SIGKILL, which a process cannot catch. For that reason this test does not
        // ask for a folder free of leftovers, only for an untouched target.
        p.kill();
        p.waitForFinished();
        QCOMPARE(contents(target), before);
        // Beyond being equal byte for byte, the old file must still open: whatever the killed run
        // left beside it must not get in the way.
        const Outcome o = tool({"sql", target, "select count(*) from qelta_fis.empresa"});
        QCOMPARE(o.status, 0);
    }

    void interruptedInitRemovesItsFile_data()
    {
        // The row names are part of the test: the tool must print the signal's name, and the
        // expected text is built from the current row's name. A new row has to be named after its
        // signal.
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGINT") << SIGINT;
        QTest::newRow("SIGTERM") << SIGTERM;
    }
    // Interrupted once it is writing boxes: the file being built and its journal are removed,
    // the older file stays, the status tells the signal.
    void interruptedInitRemovesItsFile()
    {
        QFETCH(int, signal);
        QTemporaryDir folder;
        const QString target = folder.filePath(QStringLiteral("plant.db"));
        QVERIFY(QFile::copy(path, target));
        const QByteArray before = contents(target);
        QProcess p;
        p.setProcessEnvironment(environment(QStringLiteral("segredo")));
        p.start(QStringLiteral(PLANTDB_TOOL),
                {"init", target, "--force", "--demo", "--boxes", "2000000"});
        QVERIFY(p.waitForStarted());
        QByteArray progress;
        while (!progress.contains("caixas") && p.state() == QProcess::Running) {
            p.waitForReadyRead(1000);
            progress += p.readAllStandardError();
        }
        // Without this check a tool that finished or failed before the signal would make the test
        // say nothing about interruption.
        QVERIFY2(p.state() == QProcess::Running, progress.constData());
        ::kill(pid_t(p.processId()), signal);
        const Outcome o = finished(p);
        // The shell's convention for a signal: SIGINT is 2 and gives 130, SIGTERM is 15 and gives
        // 143. The tool must return this code itself; if it simply died of the signal, finished()
        // would report -1.
        QCOMPARE(o.status, 128 + signal);
        QVERIFY2(o.errors.contains(QStringLiteral("plantdb: interrupted (%1)")
                                       .arg(QLatin1StringView(QTest::currentDataTag()))),
                 qPrintable(o.errors));
        // Only the target may remain; a half-built file or a journal, hidden or not, would be
        // listed here.
        QCOMPARE(strays(folder.path(), QStringLiteral("plant.db")), QStringList());
        QCOMPARE(contents(target), before);
    }

    // A small file system of its own when the test may mount one; otherwise a limit on the size
    // of the files the tool may write, which the kernel reports the same way.
    void fullDiskIsReported()
    {
        QTemporaryDir folder;
        // Mounting needs privileges the test often lacks. A failed mount is no error: it selects
        // the file size limit below.
        const bool mounted =
            ::mount("tmpfs", QFile::encodeName(folder.path()).constData(), "tmpfs", 0,
                    "size=2m") == 0;
        const QString target = folder.filePath(QStringLiteral("plant.db"));
        QProcess p;
        p.setProcessEnvironment(environment(QStringLiteral("segredo")));
        if (!mounted)
            p.setChildProcessModifier([] {
                // By default SIGXFSZ kills a process that writes past its limit. Ignored, it lets
                // the write fail with an error the tool can report. An ignored signal stays
                // ignored through exec, so setting it in the child before the tool starts is
                // enough.
                std::signal(SIGXFSZ, SIG_IGN);
                // 2 << 20 is 2,097,152 bytes, the same 2 MiB as the mounted file system has. The
                // modifier runs in the child process, so the test's own writes are not limited.
                const rlimit limit{2 << 20, 2 << 20};
                ::setrlimit(RLIMIT_FSIZE, &limit);
            });
        p.start(QStringLiteral(PLANTDB_TOOL), {"init", target, "--demo", "--boxes", "20000"});
        const Outcome o = finished(p);
        // The order matters: the listing comes before the unmount, which discards the small file
        // system's files, and the unmount comes before the checks, because a failing check returns
        // at once and would leave it mounted.
        const QStringList left = strays(folder.path(), QString());
        if (mounted)
            ::umount(QFile::encodeName(folder.path()).constData());
        QCOMPARE(o.status, 1);
        QVERIFY2(o.errors.contains(QStringLiteral("plant.db cannot be created in ") +
                                   folder.path()),
                 qPrintable(o.errors));
        // The advice depends on the cause: a full file system is called that, while a size limit
        // is named after the shell command that sets it.
        QVERIFY2(o.errors.contains(mounted ? QStringLiteral("The disk is full")
                                           : QStringLiteral("ulimit -f")),
                 qPrintable(o.errors));
        // 20,000 boxes take more than the 2 MiB there are, and the message says about how much.
        const auto needed = QRegularExpression(QStringLiteral("needs about ([0-9.]+) MiB"))
                                .match(o.errors);
        QVERIFY2(needed.hasMatch(), qPrintable(o.errors));
        // The estimate has to exceed the 2 MiB available by a clear margin, or it would not
        // explain the failure.
        QVERIFY2(needed.captured(1).toDouble() > 2.5, qPrintable(o.errors));
        QCOMPARE(left, QStringList());
    }

    void wrongOptionsChangeNothing_data()
    {
        // Each row is a complete command line and a part of the message it must produce. "NEW"
        // stands for a file that must not come into being, "DB" for the shared database. Several
        // messages are cut off after "to", so that the upper limit is not fixed in every row.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        const QString file = QStringLiteral("NEW"); // replaced by a path that must stay absent
        QTest::newRow("negative boxes") << QStringList{"init", file, "--demo", "--boxes", "-5"}
                                        << "--boxes: '-5' is not a whole number from 0 to 10000000";
        QTest::newRow("boxes not a number") << QStringList{"init", file, "--boxes", "abc"}
                                            << "--boxes: 'abc' is not a whole number from 0 to";
        QTest::newRow("seed not a number") << QStringList{"init", file, "--seed", "abc"}
                                           << "--seed: 'abc' is not a whole number from 0 to";
        // Well formed, but February has no 31st day: the date is checked against the calendar and
        // not just for its shape.
        QTest::newRow("bad day") << QStringList{"init", file, "--today", "31/02/2025"}
                                 << "--today: '31/02/2025' is not a date DD/MM/YYYY";
        QTest::newRow("option without value") << QStringList{"init", file, "--boxes"}
                                              << "--boxes needs a value";
        // The option is refused, and the message has to point to the environment variable instead.
        QTest::newRow("password on the command line")
            << QStringList{"init", file, "--role-password", "segredo"} << "QELTA_ROLE_PASSWORD";
        QTest::newRow("unknown init option") << QStringList{"init", file, "--fast"}
                                             << "init: unknown option --fast";
        QTest::newRow("company not a number")
            << QStringList{"sql", "DB", "--company", "abc", "select 1 from dual"}
            << "--company: 'abc' is not a whole number from 1 to 999999";
        QTest::newRow("company zero") << QStringList{"sql", "DB", "--company", "0", "select 1 from dual"}
                                      << "--company: '0' is not a whole number from 1 to 999999";
        // 99 is within the accepted range, so this can be refused only after looking into the
        // database. It still counts as a wrong option, with status 2 and the file unchanged.
        QTest::newRow("no such company")
            << QStringList{"sql", "DB", "--company", "99", "select 1 from dual"}
            << "--company: there is no company 99 in the plant database";
        QTest::newRow("negative timeout")
            << QStringList{"sql", "DB", "--timeout", "-1", "select 1 from dual"}
            << "--timeout: '-1' is not a whole number from 0 to 604800";
        QTest::newRow("timeout not a number")
            << QStringList{"sql", "DB", "--timeout", "1m", "select 1 from dual"}
            << "--timeout: '1m' is not a whole number from 0 to";
        QTest::newRow("timeout without value") << QStringList{"sql", "DB", "--timeout"}
                                               << "--timeout needs a value";
        QTest::newRow("negative row limit")
            << QStringList{"sql", "DB", "--max-rows", "-5", "select 1 from dual"}
            << "--max-rows: '-5' is not a whole number from 0 to";
        QTest::newRow("row limit not a number")
            << QStringList{"sql", "DB", "--max-rows", "1e5", "select 1 from dual"}
            << "--max-rows: '1e5' is not a whole number from 0 to";
        QTest::newRow("heap limit too small")
            << QStringList{"sql", "DB", "--heap-limit", "1", "select 1 from dual"}
            << "--heap-limit: '1' is not a whole number from 8 to 1048576";
        QTest::newRow("unknown sql option") << QStringList{"sql", "DB", "--compnay", "2", "select 1 from dual"}
                                            << "sql: unknown option --compnay";
        QTest::newRow("unknown command") << QStringList{"create", file} << "unknown command create";
        // A bind reads NAME=VALUE[:TYPE]: here the name is p, the value 1 and the type "weird",
        // which is refused with the list of known types.
        QTest::newRow("bind of no type")
            << QStringList{"sql", "DB", "--bind", "p=1:weird", "select :p x from dual"}
            << "--bind p: 'weird' is no type; give string, float, integer, date, datetime";
        QTest::newRow("bind not of its type")
            << QStringList{"sql", "DB", "--bind", "p=abc:integer", "select :p x from dual"}
            << "--bind p: 'abc' is not a value of type integer";
        QTest::newRow("bind without a name")
            << QStringList{"sql", "DB", "--bind", "=1", "select 1 from dual"}
            << "--bind: '=1' is not NAME=VALUE[:TYPE]";
        // what was typed, escaped: no terminal control sequence reaches standard error
        QTest::newRow("control characters")
            << QStringList{"sql", "DB", "--max-rows",
                           QStringLiteral("5") + QChar(0x1b) + QStringLiteral("[2J") + QChar(0x9b) +
                               QStringLiteral("1m\r"),
                           "select 1 from dual"}
            << "--max-rows: '5\\e[2J\\x9b1m\\r' is not a whole number";
    }
    void wrongOptionsChangeNothing()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        const QString fresh = dir.filePath(QStringLiteral("never.db"));
        // replaceInStrings replaces the text wherever it occurs inside an argument, with case
        // respected. A new row must therefore not contain "NEW" or "DB" in capitals for another
        // purpose, such as in its SQL.
        args.replaceInStrings(QStringLiteral("NEW"), fresh);
        args.replaceInStrings(QStringLiteral("DB"), path);
        const QByteArray before = contents(path);
        const Outcome o = tool(args);
        QCOMPARE(o.status, 2);
        QVERIFY2(o.errors.contains(message), qPrintable(o.errors));
        // Checked for every row, though it matters for the one that passes an escape character and
        // 0x9b, which some terminals take as the start of a control sequence. They must appear as
        // the texts \e and \x9b.
        QVERIFY(!o.errors.contains(QChar(0x1b)) && !o.errors.contains(QChar(0x9b)));
        QVERIFY(o.errors.contains(QStringLiteral("usage: plantdb")));
        QVERIFY(o.lines.isEmpty());
        QVERIFY(!QFileInfo::exists(fresh));
        // Holds for the "init" rows too: nothing may touch the shared file, and each later row
        // depends on that.
        QCOMPARE(contents(path), before);
    }

    // A file whose role password was kept as one SHA-256 of a salt and the password still lets
    // that password in; "role" sets a new one in the slow form, and only it opens the role then.
    void roleReplacesAnOlderDigest() {
        const QString file = dir.filePath(QStringLiteral("older.db"));
        // QFile::copy does not overwrite, so a file left under this name would make the copy fail.
        QFile::remove(file);
        QVERIFY(QFile::copy(path, file));
        const QByteArray salt("0123456789abcdef");
        // The salt comes first and the password directly after it; the tool has to hash them in
        // the same order for "antiga" to be accepted.
        const QByteArray digest =
            QCryptographicHash::hash(salt + "antiga", QCryptographicHash::Sha256);
        // Goes to the file through SQLite itself, past the tool, and returns the first column of
        // the first row, or an empty array if there is no row. The connection is closed again
        // before the tool next opens the file.
        const auto stored = [&](const QString& sql) {
            sqlite3* db = nullptr;
            sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
            sqlite3_stmt* stmt = nullptr;
            sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &stmt, nullptr);
            QByteArray hash;
            // The bytes are copied here because SQLite's pointer is no longer valid once the
            // statement is finalized.
            if (sqlite3_step(stmt) == SQLITE_ROW)
                hash = QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt, 0)),
                                  sqlite3_column_bytes(stmt, 0));
            sqlite3_finalize(stmt);
            sqlite3_close_v2(db);
            return hash;
        };
        // RETURNING makes the UPDATE yield a row, so the same helper can write and read. Getting
        // the digest back confirms that the older form is in place before the tool is tried on it.
        QCOMPARE(
            stored(QStringLiteral("UPDATE \"ORA$ROLE\" SET SALT = x'%1', PASSWORD_HASH = x'%2' "
                                  "RETURNING PASSWORD_HASH")
                       .arg(QLatin1String(salt.toHex()), QLatin1String(digest.toHex()))),
            digest);
        // These runs still have "segredo" in their environment, yet "antiga" opens the role: what
        // counts is the hash stored in the file, not the variable.
        const auto setRole = [&](const char* password) {
            return tool(
                {"sql", file, QStringLiteral("SET ROLE QELTA_USER IDENTIFIED BY ") + password});
        };
        QCOMPARE(setRole("antiga").status, 0);
        const Outcome changed = tool({"role", file}, QStringLiteral("nova"));
        QCOMPARE(changed.status, 0);
        QVERIFY2(changed.errors.isEmpty(), qPrintable(changed.errors));
        // The prefix that encoded Argon2id hashes begin with; the SHA-256 digest was 32 raw bytes
        // without one.
        QVERIFY(stored(QStringLiteral("SELECT PASSWORD_HASH FROM \"ORA$ROLE\""))
                    .startsWith("$argon2id$"));
        const Outcome refused = setRole("antiga");
        QCOMPARE(refused.status, 1);
        QVERIFY2(refused.errors.contains(QStringLiteral("ORA-01979")), qPrintable(refused.errors));
        QCOMPARE(setRole("nova").status, 0);
        // With a null password the variable is absent, and "role" has to say so and fail rather
        // than set an empty password.
        const Outcome none = tool({"role", file}, QString());
        QCOMPARE(none.status, 1);
        QVERIFY2(none.errors.contains(QStringLiteral("none given")), qPrintable(none.errors));
    }

    // What the database answers about the file itself names the file: one that is no database,
    // one without the plant's tables, one another writer holds (after the bounded wait, in
    // Oracle's words).
    void fileFailuresNameTheFile_data() { fixture::addFileFailureRows(); }
    void fileFailuresNameTheFile() {
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        const QString file = dir.filePath(QStringLiteral("other.db"));
        // Read from the plant, not the copy: closing a descriptor of the copy would release the
        // lock held on it.
        const QByteArray before = content == "HELD" ? contents(path) : content;
        // Held in an optional so that the fixture can be ended by reset() before the file is
        // compared, and is still destroyed if a check returns early.
        std::optional<fixture::FaultyPlantFile> faulty(std::in_place, content, path, file);
        QVERIFY(faulty->written());
        const Outcome o = tool({"sql", file, "select count(*) from qelta_fis.empresa"});
        faulty.reset(); // the file as it stands once nobody holds it
        QCOMPARE(o.status, 1);
        // The rows write FILE where the path belongs, and it is filled in here. startsWith
        // requires the message to be the first thing on standard error.
        QVERIFY2(o.errors.startsWith(QStringLiteral("plantdb: ") +
                                     QString(message).replace(QStringLiteral("FILE"), file)),
                 qPrintable(o.errors));
        QVERIFY(o.lines.isEmpty());
        QCOMPARE(contents(file), before);
    }

    // Limits SQLite puts on the statement the front end made are told in the statement's terms:
    // the function as written, not the one behind it.
    void sqliteLimitsInThePlantsTerms_data() {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("message");
        // One text and a hundred more make 101 per chain; the statement joins two chains, hence
        // 202.
        const QString chain = QStringLiteral("'a'") + QStringLiteral(" || 'a'").repeated(100);
        QTest::newRow("|| of 202 texts")
            << QStringLiteral("select (%1) || (%1) x from dual").arg(chain)
            << "unsupported SQL: too many arguments for CONCAT";
        QStringList ones;
        for (int k = 0; k < 130; ++k)
            ones << QStringLiteral("1");
        QTest::newRow("GREATEST of 130")
            << QStringLiteral("select greatest(%1) x from dual").arg(ones.join(u','))
            << "unsupported SQL: too many arguments for GREATEST";
        QTest::newRow("calls 100 deep")
            << QStringLiteral("select %1 x from dual")
                   .arg(QStringLiteral("abs(").repeated(100) + u'1' + QString(100, u')'))
            << "unsupported SQL: expression too deeply nested";
    }
    void sqliteLimitsInThePlantsTerms() {
        QFETCH(QString, statement);
        QFETCH(QString, message);
        const Outcome o = tool({"sql", path, statement});
        QCOMPARE(o.status, 1);
        QVERIFY2(o.errors.contains(message), qPrintable(o.errors));
        // Names with ORA$ are internal to the plant file, like its ORA$ROLE table, and would mean
        // nothing to whoever wrote the statement.
        QVERIFY2(!o.errors.contains(QStringLiteral("ORA$")), qPrintable(o.errors));
    }

    // The demo's 2,000 products joined to themselves three times make 8,000,000,000 rows.
    void rowLimit_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("message");
        const QString cartesian = QStringLiteral(
            "select a.codigo_produto, b.codigo_produto, c.codigo_produto "
            "from qelta_ven.produto a, qelta_ven.produto b, qelta_ven.produto c");
        const QString products = QStringLiteral("select codigo_produto from qelta_ven.produto");
        QTest::newRow("cartesian product stops") << QStringList{"--max-rows", "50", cartesian} << 1
                                                 << 50 << "stopped after 50 rows (--max-rows)";
        // No --max-rows is given, so the built-in limit of 100,000 has to stop the join.
        QTest::newRow("default limit") << QStringList{cartesian} << 1 << 100000
                                       << "stopped after 100000 rows (--max-rows)";
        // Reaching the limit is not exceeding it: 2,000 rows under a limit of 2,000 are a complete
        // result with status 0 and no message. The row after it shows that 0 lifts the limit.
        QTest::newRow("exactly the limit") << QStringList{"--max-rows", "2000", products} << 0
                                           << 2000 << "";
        QTest::newRow("no limit") << QStringList{"--max-rows", "0", products} << 0 << 2000 << "";
    }
    void rowLimit()
    {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(int, rows);
        QFETCH(QString, message);
        const Outcome o = tool(QStringList{"sql", path} + args);
        QCOMPARE(o.status, status);
        // A result that was cut is still one complete JSON line, holding exactly as many rows as
        // the limit allows.
        QCOMPARE(o.lines.size(), 1);
        QCOMPARE(o.lines.at(0).value("rows").toArray().size(), rows);
        // An empty expected message means that standard error must be empty, not that it goes
        // unchecked.
        QVERIFY2(message.isEmpty() ? o.errors.isEmpty() : o.errors.contains(message),
                 qPrintable(o.errors));
    }

    // A statement still running at the time limit is interrupted; the statements before it ran.
    void timeLimit()
    {
        // count(*) has no row to give until the whole join has been read, so the limit strikes
        // before anything is printed for it. The single line belongs to the first statement, and
        // the third is not run.
        const Outcome o = tool({"sql", path, "--timeout", "1", "select 1 um from dual",
                                "select count(*) from qelta_ven.produto a, qelta_ven.produto b, "
                                "qelta_ven.produto c",
                                "select 2 dois from dual"});
        QCOMPARE(o.status, 1);
        QCOMPARE(o.lines.size(), 1);
        QVERIFY2(o.errors.contains(QStringLiteral("stopped after 1 seconds (--timeout)")),
                 qPrintable(o.errors));
    }

    // Rows cut by the time limit still make a complete line holding the rows printed.
    void timeLimitWhileRowsPrint()
    {
        // Row limit 0 leaves the time limit as the only one that can end this; otherwise the
        // default 100,000 rows might be reached first.
        const Outcome o = tool({"sql", path, "--timeout", "1", "--max-rows", "0",
                                "select a.codigo_produto, b.codigo_produto, c.codigo_produto "
                                "from qelta_ven.produto a, qelta_ven.produto b, "
                                "qelta_ven.produto c"});
        QCOMPARE(o.status, 1);
        QCOMPARE(o.lines.size(), 1);
        // A line broken off in the middle would not parse and would give an empty object, so
        // finding rows here also shows that the JSON was closed properly.
        QVERIFY(!o.lines.at(0).value("rows").toArray().isEmpty());
        QVERIFY2(o.errors.contains(QStringLiteral("stopped after 1 seconds (--timeout)")),
                 qPrintable(o.errors));
    }

    // A sort needing more than the heap limit fails instead of taking the machine's memory.
    void heapLimit()
    {
        // Sorting by a concatenated value means taking in all rows before the first can be
        // printed, so the default row limit cannot step in earlier and memory is what runs out.
        const Outcome o = tool({"sql", path, "--heap-limit", "16",
                                "select a.codigo_produto || b.codigo_produto || c.codigo_produto "
                                "from qelta_ven.produto a, qelta_ven.produto b, "
                                "qelta_ven.produto c order by 1 desc"});
        QCOMPARE(o.status, 1);
        QVERIFY2(o.errors.contains(QStringLiteral("stopped at 16 MiB of SQLite's memory (--heap-limit)")),
                 qPrintable(o.errors));
    }

    // SET ROLE takes the password as a bare word after IDENTIFIED BY. A blank, a semicolon or a
    // quote cannot be part of that, so "init" refuses such a password instead of making a role
    // that could not be opened.
    void passwordTheStatementCannotCarryIsRefused_data()
    {
        QTest::addColumn<QString>("password");
        QTest::newRow("blank") << "dois nomes";
        QTest::newRow("semicolon") << "a;b";
        QTest::newRow("quote") << "a\"b";
    }
    void passwordTheStatementCannotCarryIsRefused()
    {
        QFETCH(QString, password);
        const QString fresh = dir.filePath(QStringLiteral("refused.db"));
        const Outcome o = tool({"init", fresh}, password);
        QCOMPARE(o.status, 1);
        QVERIFY2(o.errors.contains(QStringLiteral("cannot carry")), qPrintable(o.errors));
        // The refusal explains the problem without showing the password, and it comes before any
        // file is made.
        QVERIFY(!o.errors.contains(password));
        QVERIFY(!QFileInfo::exists(fresh));
    }

    // A date bound without a time is that day's midnight, also in a zone whose daylight saving
    // skips it.
    void dateBindIsTheWholeDay_data()
    {
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QString>("day");
        // On both days the clocks go from 00:00 straight to 01:00, so local midnight does not
        // exist. A value converted through local time could come out as 01:00:00.
        QTest::newRow("sao-paulo") << "America/Sao_Paulo" << "04/11/2018";
        QTest::newRow("santiago") << "America/Santiago" << "07/09/2025";
    }
    void dateBindIsTheWholeDay()
    {
        QFETCH(QString, zone);
        QFETCH(QString, day);
        QProcessEnvironment env = environment(QStringLiteral("segredo"));
        // The zone is set for the tool's process alone; the test keeps its own.
        env.insert(QStringLiteral("TZ"), zone);
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(PLANTDB_TOOL),
                {"sql", path, "--bind", "dia=" + day + ":date",
                 "select to_char(:dia, 'DD/MM/YYYY HH24:MI:SS') quando from dual"});
        const Outcome o = finished(p);
        // Compared before the status, so that a failure shows what the tool said.
        QCOMPARE(o.errors, QString());
        QCOMPARE(o.status, 0);
        QCOMPARE(o.lines.at(0).value("rows").toArray().at(0).toArray().at(0).toString(),
                 day + QStringLiteral(" 00:00:00"));
    }

private:
    // Removed with its contents when the test object is destroyed, including the copies and other
    // files the tests put there.
    QTemporaryDir dir;
    QString path;
};

// Starts a QCoreApplication, so no display is needed. The include after it brings in moc's output,
// which a Q_OBJECT class defined in a .cpp file requires.
QTEST_GUILESS_MAIN(tst_PlantDbTool)
#include "tst_plantdbtool.moc"
