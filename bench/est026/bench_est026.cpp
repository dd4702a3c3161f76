// EST026 benchmark: the est026 command over a generated demo plant, all companies and warehouses,
// synthetic and analytic, run as a scheduler runs it (a process of its own, through the report
// window's own run). est026 --timings tells the seconds of its stages, elapsed and processor (the
// query from the click to the last row fetched, layout, PDF), and its resident memory before the
// run and at the peak (its own count: the ru_maxrss that wait4 gives counts the memory of this
// process too, which the child shared until it started est026). Then, in this process, the parts
// alone: the stock query fetched through Query with nothing on top, and the engine laying out and
// writing the same rows held in memory, and once more painting its PDF on Qt's writer as the
// printer is painted, against which the PDF stage is measured. The whole run against the sum of
// its parts shows what the glue between them costs; the run's peak memory above what it held
// before, against the same for the query alone, shows what the report adds on top of the query's
// rows. Given a larger plant too, it then runs est026's analytic form on it and prints the ratios
// of time and the peak memory against the run on the first plant.
// Usage: bench_est026 [boxes] [database file] [PDF folder] [larger plant file]   (default 200000
// boxes in a temp folder; an existing file is reused instead of generated; the PDFs are kept in
// the folder given; the larger plant must exist).
#include "BenchArguments.h"
#include "DemoPlant.h"
#include "HostSession.h"
#include "StockQuery.h"

#include "core/CommandLine.h"
#include "core/DateTime.h"
#include "core/DeploymentSettings.h"
#include "core/FormatSettings.h"
#include "core/ProcessMemory.h"
#include "core/Stopwatch.h"
#include "db/Database.h"
#include "db/Handle.h"
#include "db/Query.h"
#include "plantdb/PlantDialect.h"
#include "reports/EstoqueReportLayout.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <malloc.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using namespace qelta;

namespace {

// Hands freed memory back to the system and restarts the peak, so that what a stage measures is
// what it allocates itself.
void resetPeak() {
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
}

QString loadAverage() {
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).section(u' ', 0, 2)
                                       : QStringLiteral("?");
}

struct Stages {
    Seconds query, layout, pdf;
    int pages = 0;
    qint64 rows = 0;
    double memory = 0; // MiB the stage held at its peak above what the process held before
    double storeBytes = 0; // what the query's fetched rows hold
    Seconds total() const { return query + layout + pdf; }
};

// ------------------------------------------------------------------ the whole run: est026

struct Process {
    int status = -1;
    double wall = 0, cpu = 0, peakMiB = 0;
    // Sampled while it runs: its own memory apart from the pages of files it maps (the plant's
    // SQLite memory map), which the system takes back whenever it needs them.
    double peakAnonymousMiB = 0, peakFileMiB = 0;
    QString errors;
};

// A figure of /proc/PID/status in MiB; 0 once the process is gone.
double statusMiB(pid_t pid, const char* key) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    const std::string prefix(key);
    for (std::string line; std::getline(status, line);)
        if (line.rfind(prefix, 0) == 0)
            return std::stod(line.substr(prefix.size())) / 1024.0;
    return 0;
}

// Waits for the process, sampling its memory every 20 ms.
void waitSampling(pid_t pid, int& status, rusage& usage, Process& p) {
    for (;;) {
        const pid_t done = wait4(pid, &status, WNOHANG, &usage);
        if (done == pid || (done < 0 && errno != EINTR))
            return;
        p.peakAnonymousMiB = std::max(p.peakAnonymousMiB, statusMiB(pid, "RssAnon:"));
        p.peakFileMiB = std::max(p.peakFileMiB, statusMiB(pid, "RssFile:"));
        usleep(20000);
    }
}

// The strings as the array of C strings that exec takes, ended by a null pointer.
std::vector<char*> nullTerminated(std::vector<std::string>& strings) {
    std::vector<char*> out;
    for (std::string& s : strings)
        out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

// Runs a program with the environment given added, its standard error kept in `errorFile`.
Process runProcess(const QString& program, const QStringList& args, const QStringList& env,
                   const QString& errorFile) {
    std::vector<std::string> argStrings{program.toStdString()};
    for (const QString& a : args)
        argStrings.push_back(a.toStdString());
    std::vector<std::string> envStrings;
    for (char** e = environ; *e; ++e)
        envStrings.emplace_back(*e);
    for (const QString& e : env)
        envStrings.push_back(e.toStdString());
    std::vector<char*> argv = nullTerminated(argStrings);
    std::vector<char*> envp = nullTerminated(envStrings);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errorFile.toLocal8Bit().constData(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    Process p;
    const Stopwatch watch;
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed) {
        p.errors = QStringLiteral("cannot start %1: %2").arg(program, qt_error_string(failed));
        return p;
    }
    int status = 0;
    rusage usage{};
    waitSampling(pid, status, usage, p);
    p.wall = watch.elapsed().wall;
    p.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    p.cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
            double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    QFile errors(errorFile);
    if (errors.open(QIODevice::ReadOnly))
        p.errors = QString::fromUtf8(errors.readAll());
    return p;
}

// est026 on all companies and warehouses; its stages as its --timings line tells them.
Stages wholeRun(const QString& settings, int analytic, const QString& pdf, Process& process) {
    QStringList args{QStringLiteral("--company"),
                     QStringLiteral("0"),
                     QStringLiteral("--warehouse"),
                     QStringLiteral("0"),
                     QStringLiteral("--timings"),
                     QStringLiteral("--pdf"),
                     pdf};
    if (analytic)
        args << QStringLiteral("--analytic");
    process =
        runProcess(QStringLiteral(EST026), args, {QStringLiteral("QELTA_SETTINGS=") + settings},
                   QFileInfo(settings).dir().filePath(QStringLiteral("est026.err")));
    static const QRegularExpression line(QStringLiteral(
        R"(query ([\d.]+) s \(cpu ([\d.]+) s\), layout ([\d.]+) s \(cpu ([\d.]+) s\), )"
        R"(PDF ([\d.]+) s \(cpu ([\d.]+) s\), .*; (\d+) pages, (\d+) rows; )"
        R"(memory ([\d.]+) MiB before the run, ([\d.]+) MiB at the peak)"));
    const QRegularExpressionMatch m = line.match(process.errors);
    Stages s;
    if (process.status != 0 || !m.hasMatch()) {
        std::fprintf(stderr, "est026 failed (status %d):\n%s\n", process.status,
                     qPrintable(process.errors));
        return s;
    }
    auto seconds = [&m](int wall) {
        return Seconds{m.captured(wall).toDouble(), m.captured(wall + 1).toDouble()};
    };
    s.query = seconds(1);
    s.layout = seconds(3);
    s.pdf = seconds(5);
    s.pages = m.captured(7).toInt();
    s.rows = m.captured(8).toLongLong();
    process.peakMiB = m.captured(10).toDouble();
    s.memory = process.peakMiB - m.captured(9).toDouble();
    return s;
}

// ------------------------------------------------------------------ the parts alone, here

std::unique_ptr<db::Query> openStock(int analytic) {
    auto q = std::make_unique<db::Query>(QStringLiteral("Data_Base"));
    q->setText(plantdbtest::switchedStockQuery({}));
    plantdbtest::bindStockQuery(*q, {}, analytic, now());
    q->open();
    q->recordCount(); // every row fetched: the query's part ends here
    return q;
}

// The query alone, and the memory its rows take above what the process held before.
Stages queryAlone(int analytic) {
    resetPeak();
    const double before = residentMiB();
    const Stopwatch watch;
    const auto q = openStock(analytic);
    Stages s;
    s.query = watch.elapsed();
    s.rows = q->recordCount();
    s.memory = peakResidentMiB() - before;
    s.storeBytes = double(q->fetchedBytes());
    return s;
}

TCabecalhoEstoque header(int analytic) {
    TCabecalhoEstoque c;
    for (TFiltroCabecalho* f :
         {&c.Linha, &c.Camara, &c.Contrato, &c.TipoConservacao, &c.Produto, &c.Almoxarifado})
        *f = {QStringLiteral("0"), QStringLiteral("<Todos>")};
    c.Opcao = analytic;
    return c;
}

// The logo of the company est026's session is in (the first), read once.
QImage companyLogo() {
    db::Query q(QStringLiteral("Data_Base"));
    q.setText(QStringLiteral("SELECT LOGOTIPO FROM QELTA_FIS.EMPRESA WHERE CODIGO_EMPRESA = 1"));
    q.open();
    QImage logo;
    if (!q.isEmpty() && !q.field(0).isNull())
        logo.loadFromData(q.field(0).asBytes());
    return logo;
}

// The engine alone on the same rows copied into memory beforehand, with the same logo on every
// page, writing its PDF as est026 does (or painting it on Qt's PDF writer, as it did before it
// wrote PDFs itself).
Stages engineAlone(int analytic, const QString& pdf,
                   report::PdfOutputPath path = report::PdfOutputPath::Direct) {
    auto q = openStock(analytic);
    report::MemoryPipeline rows(QStringLiteral("ppDBPipeline_Linha"), q->fieldNames());
    for (q->first(); !q->eof(); q->next()) {
        std::vector<Variant> row;
        row.reserve(size_t(q->fieldCount()));
        for (int c = 0; c < q->fieldCount(); ++c)
            row.push_back(q->field(c).value());
        rows.addRow(std::move(row));
    }
    q.reset();
    Stages s;
    s.rows = rows.rowCount();
    const QImage logo = companyLogo();
    EstoqueReportLayout layout(
        rows, [analytic] { return header(analytic); },
        [&logo] { return logo.isNull() ? nullptr : std::make_unique<QImage>(logo); });
    layout.ppReport_Linha().pdfOutputPath = path;
    const auto figures = layout.ppReport_Linha().writePdf(pdf);
    s.pages = figures.pages;
    s.layout = figures.layout;
    s.pdf = figures.write;
    return s;
}

void printStages(const char* what, double Seconds::*clock, const Stages& s) {
    const double total = s.total().*clock;
    std::printf("  %-22s %9.3f %9.3f %9.3f %9.3f %9.1f\n", what, s.query.*clock, s.layout.*clock,
                s.pdf.*clock, total, s.pages / total);
}

void printFigures(const char* form, const Stages& whole, const Process& process,
                  const Stages& query, const Stages& engine, qint64 pdfBytes) {
    Stages parts = engine;
    parts.query = query.query;
    std::printf("\n%s: %lld rows, %d pages, PDF %.1f MiB (load average %s)\n", form,
                static_cast<long long>(whole.rows), whole.pages, pdfBytes / 1048576.0,
                qPrintable(loadAverage()));
    if (whole.rows != query.rows || whole.pages != engine.pages)
        std::printf(
            "  NOTE: est026 gave %lld rows and %d pages, the parts %lld rows and %d pages\n",
            static_cast<long long>(whole.rows), whole.pages, static_cast<long long>(query.rows),
            engine.pages);
    for (auto [clock, name] :
         {std::pair{&Seconds::cpu, "processor"}, {&Seconds::wall, "elapsed"}}) {
        std::printf("  %-22s %9s %9s %9s %9s %9s\n", name, "query s", "layout s", "pdf s",
                    "total s", "pages/s");
        printStages("est026 (whole run)", clock, whole);
        printStages("parts alone", clock, parts);
        std::printf("  whole run / parts alone, %s time: %.3fx (goal within 1.15x)\n", name,
                    whole.total().*clock / (parts.total().*clock));
    }
    std::printf("  est026 process: %.3f s elapsed (%.3f s outside the run: start-up, session, "
                "window), %.3f s cpu, peak resident %.1f MiB\n",
                process.wall, process.wall - whole.total().wall, process.cpu, process.peakMiB);
    std::printf("  est026 sampled: its own memory at most %.1f MiB, mapped file pages at most "
                "%.1f MiB\n",
                process.peakAnonymousMiB, process.peakFileMiB);
    std::printf("  memory above what each held before: est026 run peak %.1f MiB, query rows "
                "alone %.1f MiB, ratio %.2fx (goal within 2x)\n",
                whole.memory, query.memory, query.memory > 0 ? whole.memory / query.memory : 0.0);
    std::printf("  the query's fetched rows hold %.1f MiB, %.0f bytes a row (goal: at most 400); the "
                "rest of its peak is the plant file's pages SQLite reads through its memory map\n",
                query.storeBytes / 1048576.0, query.rows > 0 ? query.storeBytes / query.rows : 0.0);
}

// The analytic run on a larger plant against the same run on the benchmark's plant: a run that
// grows with the plant and no faster, in memory that stays within what a workstation has.
void printScale(const Stages& small, const Process& smallProcess, const Stages& large,
                const Process& largeProcess) {
    std::printf("\nanalytic on the larger plant: %lld rows, %d pages (x%.2f the rows)\n",
                static_cast<long long>(large.rows), large.pages,
                small.rows > 0 ? double(large.rows) / double(small.rows) : 0.0);
    std::printf("  %-22s %9s %9s %9s %9s %9s %9s\n", "", "query s", "layout s", "pdf s",
                "total s", "process s", "peak MiB");
    const auto row = [](const char* what, double Seconds::*clock, const Stages& s,
                        const Process& p) {
        std::printf("  %-22s %9.3f %9.3f %9.3f %9.3f %9.3f %9.1f\n", what, s.query.*clock,
                    s.layout.*clock, s.pdf.*clock, s.total().*clock,
                    clock == &Seconds::cpu ? p.cpu : p.wall, p.peakMiB);
    };
    for (auto [clock, name] :
         {std::pair{&Seconds::cpu, "processor"}, {&Seconds::wall, "elapsed"}}) {
        row((std::string("benchmark plant, ") + name).c_str(), clock, small, smallProcess);
        row((std::string("larger plant, ") + name).c_str(), clock, large, largeProcess);
        const double a = clock == &Seconds::cpu ? smallProcess.cpu : smallProcess.wall;
        const double b = clock == &Seconds::cpu ? largeProcess.cpu : largeProcess.wall;
        std::printf("  larger / benchmark plant, %s time of the process: %.2fx (goal within "
                    "5.5x at five times the boxes); PDF stage %.2fx, the rest %.2fx\n",
                    name, b / a, large.pdf.*clock / (small.pdf.*clock),
                    (b - large.pdf.*clock) / (a - small.pdf.*clock));
    }
    for (auto [p, name] : {std::pair{&smallProcess, "benchmark"}, {&largeProcess, "larger"}})
        std::printf("  est026 on the %s plant: peak resident %.1f MiB (goal on the larger: at most "
                    "1536); sampled, its own memory at most %.1f MiB and mapped file pages at "
                    "most %.1f MiB\n",
                    name, p->peakMiB, p->peakAnonymousMiB, p->peakFileMiB);
}

// The PDF stage of the engine alone, written against painted on Qt's writer, the same rows.
void printPdfPaths(const Stages& written, const Stages& painted, qint64 writtenBytes,
                   qint64 paintedBytes) {
    std::printf("  PDF stage, engine alone: written %.3f s (cpu %.3f s), painted on Qt's writer "
                "%.3f s (cpu %.3f s); %d and %d pages\n",
                written.pdf.wall, written.pdf.cpu, painted.pdf.wall, painted.pdf.cpu,
                written.pages, painted.pages);
    std::printf("  written / painted PDF stage: %.3fx elapsed, %.3fx cpu (goal <= 0.2); files "
                "%.1f MiB and %.1f MiB\n",
                written.pdf.wall / painted.pdf.wall, written.pdf.cpu / painted.pdf.cpu,
                writtenBytes / 1048576.0, paintedBytes / 1048576.0);
}

// The deployment settings est026 reads: the plant, its user and the benchmark's role password.
QString writeSettings(const QTemporaryDir& dir, const QString& plant) {
    DeploymentSettings settings;
    settings.server = QFileInfo(plant).absoluteFilePath();
    settings.user = QStringLiteral("QELTA");
    settings.rolePassword = bench::rolePassword();
    const QString path = dir.filePath(QStringLiteral("est026.ini"));
    settings.save(path);
    return path;
}

} // namespace

int benchmark(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // figures appear as each form finishes
    formatSettings() =
        FormatSettings::fromLocaleName(QStringLiteral("pt_BR"), QStringLiteral("en_US"));
    formatSettings().shortDateFormat = QStringLiteral("dd/mm/yyyy"); // as the module sets it
    const qint64 boxes = bench::countArgument(argc, argv, 1, "boxes", 200000, 1);
    QTemporaryDir dir;
    const QString path =
        argc > 2 ? QString::fromLocal8Bit(argv[2]) : dir.filePath(QStringLiteral("plant.db"));
    const QString pdfFolder = argc > 3 ? QString::fromLocal8Bit(argv[3]) : dir.path();
    if (!QFileInfo(pdfFolder).isDir())
        throw UsageError(QStringLiteral("the PDF folder %1 does not exist").arg(pdfFolder));
    const QString largerPath = argc > 4 ? QString::fromLocal8Bit(argv[4]) : QString();
    if (!largerPath.isEmpty() && !QFile::exists(largerPath))
        throw UsageError(QStringLiteral("the larger plant %1 does not exist: write it first with "
                                        "plantdb init FILE --demo --boxes N and the benchmark's "
                                        "role password")
                             .arg(largerPath));
    if (!QFile::exists(path))
        std::printf("demo plant: %lld boxes written in %.1f s\n", static_cast<long long>(boxes),
                    bench::loadPlant(path, boxes));
    else
        std::printf("demo plant: %s reused\n", qPrintable(path));
    const QString settings = writeSettings(dir, path);

    plantdb::registerPlantDriver();
    db::DbHandle handle = db::openHandle(
        QStringLiteral("ORACLE"),
        db::ParamList({QStringLiteral("SERVER NAME=") + path, QStringLiteral("USER NAME=QELTA")}));
    try {
        host::prepareSession(handle, bench::rolePassword(), 0);
    } catch (const Error& e) {
        db::closeHandle(handle);
        throw Error(QStringLiteral("%1\nThe plant %2 opens its role with another password than "
                                   "the benchmark's: give a plant the benchmark wrote, or a new "
                                   "path for one")
                        .arg(e.message(), path));
    }
    Stages analyticRun;
    Process analyticProcess;
    {
        db::Database database;
        database.setDatabaseName(QStringLiteral("Data_Base"));
        database.setHandle(handle);
        for (int analytic : {0, 1}) {
            const char* form = analytic ? "analytic" : "synthetic";
            const QString pdf = QDir(pdfFolder).filePath(QStringLiteral("EST026-%1.pdf").arg(form));
            // The parts first, so that the whole run does not find the file pages warmer.
            const Stages query = queryAlone(analytic);
            const Stages engine = engineAlone(analytic, pdf);
            const QString paintedPdf =
                QDir(pdfFolder).filePath(QStringLiteral("EST026-%1-painted.pdf").arg(form));
            const Stages painted =
                engineAlone(analytic, paintedPdf, report::PdfOutputPath::Painter);
            Process process;
            const Stages whole = wholeRun(settings, analytic, pdf, process);
            printFigures(form, whole, process, query, engine, QFile(pdf).size());
            printPdfPaths(engine, painted, QFile(pdf).size(), QFile(paintedPdf).size());
            analyticRun = whole;
            analyticProcess = process;
        }
    }
    db::closeHandle(handle);
    if (largerPath.isEmpty())
        return 0;
    QTemporaryDir largerDir;
    Process largerProcess;
    const Stages larger =
        wholeRun(writeSettings(largerDir, largerPath), 1,
                 QDir(pdfFolder).filePath(QStringLiteral("EST026-analytic-larger.pdf")),
                 largerProcess);
    if (largerProcess.status != 0)
        return 1;
    printScale(analyticRun, analyticProcess, larger, largerProcess);
    return 0;
}

int main(int argc, char** argv) {
    return runProgram("bench_est026", [&] { return benchmark(argc, argv); },
                      "Usage: bench_est026 [BOXES [PLANT-FILE [PDF-FOLDER [LARGER-PLANT-FILE]]]]\n");
}
