// EST026 benchmark: the whole report over a generated demo plant, all companies, synthetic and
// analytic, as a run produces it: the stock query opened through Query on the "ORACLE" driver,
// the report laid out over that open query, the pages written to PDF. Each stage is timed apart
// (query, layout, PDF), with pages per second and the peak memory of the run. Then, in the same
// process, the parts alone: the query fetched through Query with nothing on top, and the engine
// laying out and writing the same rows held in memory. The whole run against the sum of its parts
// shows what the glue between them costs; the run's peak memory against the memory the query's
// rows take shows what the report adds on top of them.
// Usage: bench_est026 [boxes] [database file] [PDF folder]   (default 200000 boxes in a temp
// folder; an existing file is reused instead of generated; the PDFs are kept in the folder given).
#include "DemoPlant.h"
#include "HostSession.h"
#include "StockQuery.h"

#include "core/DateTime.h"
#include "core/FormatSettings.h"
#include "db/Database.h"
#include "db/Handle.h"
#include "db/Query.h"
#include "plantdb/PlantDialect.h"
#include "reports/EstoqueReportLayout.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <fstream>
#include <malloc.h>
#include <string>

using namespace qelta;

namespace {

// A memory figure of /proc/self/status in MiB: "VmHWM:" the peak resident memory since the last
// reset, "VmRSS:" the resident memory now.
double statusMiB(const std::string& key) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(key, 0) == 0)
            return std::stod(line.substr(key.size())) / 1024.0;
    return 0;
}

double peakMiB() {
    return statusMiB("VmHWM:");
}

double currentMiB() {
    return statusMiB("VmRSS:");
}

// Hands freed memory back to the system and restarts the peak, so that what a stage measures is
// what it allocates itself.
void resetPeak() {
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
}

double seconds(const QElapsedTimer& t) {
    return double(t.nsecsElapsed()) / 1e9;
}

std::unique_ptr<db::Query> openStock(int analytic) {
    auto q = std::make_unique<db::Query>(QStringLiteral("Data_Base"));
    q->setText(plantdbtest::switchedStockQuery({}));
    plantdbtest::bindStockQuery(*q, {}, analytic, now());
    q->open();
    q->recordCount(); // every row fetched: the query's part ends here
    return q;
}

TCabecalhoEstoque header(int analytic) {
    TCabecalhoEstoque c;
    for (TFiltroCabecalho* f :
         {&c.Linha, &c.Camara, &c.Contrato, &c.TipoConservacao, &c.Produto, &c.Almoxarifado})
        *f = {QStringLiteral("0"), QStringLiteral("<Todos>")};
    c.Opcao = analytic;
    return c;
}

struct Stages {
    double query = 0, layout = 0, pdf = 0;
    int pages = 0;
    qint64 rows = 0;
    double peak = 0;
    double total() const { return query + layout + pdf; }
};

// Lays out and writes the report over `pipeline`, timing the two stages apart.
void layoutAndPdf(report::DataPipeline& pipeline, int analytic, const QString& pdf, Stages& s) {
    EstoqueReportLayout layout(
        pipeline, [analytic] { return header(analytic); }, nullptr);
    QElapsedTimer t;
    t.start();
    const auto pages = layout.ppReport_Linha().generate();
    s.layout = seconds(t);
    s.pages = pages->pageCount();
    t.restart();
    layout.ppReport_Linha().writePdf(pdf, *pages);
    s.pdf = seconds(t);
}

// The stock query opened and fetched, timed, with the memory the process held before it.
struct TimedQuery {
    std::unique_ptr<db::Query> query;
    Stages stages;
    double memoryBefore = 0;
};

TimedQuery timedQuery(int analytic) {
    resetPeak();
    TimedQuery r;
    r.memoryBefore = currentMiB();
    QElapsedTimer t;
    t.start();
    r.query = openStock(analytic);
    r.stages.query = seconds(t);
    r.stages.rows = r.query->recordCount();
    return r;
}

// The run as the window makes it: the report reads the open query.
Stages wholeRun(int analytic, const QString& pdf) {
    TimedQuery r = timedQuery(analytic);
    report::QueryPipeline pipeline(QStringLiteral("ppDBPipeline_Linha"), *r.query);
    layoutAndPdf(pipeline, analytic, pdf, r.stages);
    r.stages.peak = peakMiB() - r.memoryBefore;
    return r.stages;
}

// The query alone, and the memory its rows take above what the process held before.
Stages queryAlone(int analytic, double& rowsMiB) {
    TimedQuery r = timedQuery(analytic);
    rowsMiB = peakMiB() - r.memoryBefore;
    return r.stages;
}

// The engine alone on the same rows copied into memory beforehand.
Stages engineAlone(int analytic, const QString& pdf) {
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
    layoutAndPdf(rows, analytic, pdf, s);
    return s;
}

void printFigures(const char* form, const Stages& whole, const Stages& query, const Stages& engine,
                  double rowsMiB, qint64 pdfBytes) {
    const double parts = query.query + engine.layout + engine.pdf;
    std::printf("\n%s: %lld rows, %d pages, PDF %.1f MiB\n", form,
                static_cast<long long>(whole.rows), whole.pages, pdfBytes / 1048576.0);
    std::printf("  %-22s %9s %9s %9s %9s %9s\n", "", "query s", "layout s", "pdf s", "total s",
                "pages/s");
    std::printf("  %-22s %9.3f %9.3f %9.3f %9.3f %9.1f\n", "whole run", whole.query, whole.layout,
                whole.pdf, whole.total(), whole.pages / whole.total());
    std::printf("  %-22s %9.3f %9.3f %9.3f %9.3f %9.1f\n", "parts alone", query.query,
                engine.layout, engine.pdf, parts, engine.pages / parts);
    std::printf("  whole run / parts alone: %.3fx (goal within 1.15x)\n", whole.total() / parts);
    std::printf("  memory above the process's own: run peak %.1f MiB, query rows alone %.1f MiB, "
                "ratio %.2fx (goal within 2x)\n",
                whole.peak, rowsMiB, rowsMiB > 0 ? whole.peak / rowsMiB : 0.0);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // figures appear as each form finishes
    formatSettings() =
        FormatSettings::fromLocaleName(QStringLiteral("pt_BR"), QStringLiteral("en_US"));
    formatSettings().shortDateFormat = QStringLiteral("dd/mm/yyyy"); // as the module sets it
    const qint64 boxes = argc > 1 ? QString::fromLocal8Bit(argv[1]).toLongLong() : 200000;
    QTemporaryDir dir;
    const QString path =
        argc > 2 ? QString::fromLocal8Bit(argv[2]) : dir.filePath(QStringLiteral("plant.db"));
    const QString pdfFolder = argc > 3 ? QString::fromLocal8Bit(argv[3]) : dir.path();
    if (!QFile::exists(path))
        std::printf("demo plant: %lld boxes written in %.1f s\n", static_cast<long long>(boxes),
                    bench::loadPlant(path, boxes));
    else
        std::printf("demo plant: %s reused\n", qPrintable(path));

    plantdb::registerPlantDriver();
    db::DbHandle handle = db::openHandle(
        QStringLiteral("ORACLE"),
        db::ParamList({QStringLiteral("SERVER NAME=") + path, QStringLiteral("USER NAME=QELTA")}));
    host::prepareSession(handle, bench::rolePassword(), 0);
    {
        db::Database database;
        database.setDatabaseName(QStringLiteral("Data_Base"));
        database.setHandle(handle);
        for (int analytic : {0, 1}) {
            const char* form = analytic ? "analytic" : "synthetic";
            const QString pdf = QDir(pdfFolder).filePath(QStringLiteral("EST026-%1.pdf").arg(form));
            // The parts first, so that the whole run does not find the file pages warmer.
            double rowsMiB = 0;
            const Stages query = queryAlone(analytic, rowsMiB);
            const Stages engine = engineAlone(analytic, pdf);
            const Stages whole = wholeRun(analytic, pdf);
            printFigures(form, whole, query, engine, rowsMiB, QFile(pdf).size());
        }
    }
    db::closeHandle(handle);
    return 0;
}
