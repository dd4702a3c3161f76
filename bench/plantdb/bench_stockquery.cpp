// Stock-query benchmark: the report's stock query, as a run over all companies and warehouses
// with the default filters leaves it, opened through the "ORACLE" driver (compiled by the front
// end, every row fetched through Query), side by side with a hand-written SQLite query computing
// the same rows on the same connection, stepped with SQLite's C API reading every value. Prints
// the load time of the demo plant, the time the front end takes to compile the text, both times
// (best of three, wall clock and processor time), and the ratios.
// Usage: bench_stockquery [boxes] [database file]   (default 1000000 boxes in a temp folder; an
// existing file is reused instead of generated).
#include "DemoPlant.h"
#include "StockQuery.h"

#include "core/CommandLine.h"
#include "core/DateTime.h"
#include "db/Database.h"
#include "db/ParamScanner.h"
#include "db/Query.h"
#include "db/SqliteDriver.h"
#include "plantdb/DemoData.h"
#include "plantdb/PlantDialect.h"
#include "plantdb/Schema.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <sqlite3.h>

using namespace qelta;

namespace {

// Wall-clock and processor time of a run; on a machine shared with other work the processor time
// is the steadier of the two.
struct Timing {
    double wall = 0;
    double cpu = 0;
    qint64 rows = 0;
};

double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

class Stopwatch {
public:
    Stopwatch() : cpu_(cpuSeconds()) { timer_.start(); }
    Timing stop(qint64 rows) const
    {
        return {timer_.elapsed() / 1000.0, cpuSeconds() - cpu_, rows};
    }

private:
    QElapsedTimer timer_;
    double cpu_;
};

// Opens the query through the front end and fetches every row.
Timing frontEnd(int analytic)
{
    const Stopwatch watch;
    db::Query q(QStringLiteral("Data_Base"));
    q.setText(plantdbtest::switchedStockQuery({}));
    plantdbtest::bindStockQuery(q, {}, analytic, now());
    q.open();
    return watch.stop(q.recordCount());
}

// The hand-written query on the same connection; every value is read as the driver reads it.
Timing handWritten(sqlite3* db, int analytic)
{
    const Stopwatch watch;
    sqlite3_stmt* stmt = nullptr;
    const QByteArray sql = plantdbtest::handWrittenStockQuery(false).toUtf8();
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "hand-written query: %s\n", sqlite3_errmsg(db));
        std::exit(1);
    }
    sqlite3_bind_int(stmt, 1, analytic);
    sqlite3_bind_double(stmt, 2, now());
    sqlite3_bind_int(stmt, 3, 0);
    sqlite3_bind_int(stmt, 4, 9999);
    sqlite3_bind_text(stmt, 5, "QELTA", -1, SQLITE_STATIC);
    qint64 rows = 0;
    double sink = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
            if (sqlite3_column_type(stmt, c) == SQLITE_TEXT) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
                sink += QString::fromUtf8(text).size();
            } else {
                sink += sqlite3_column_double(stmt, c);
            }
        }
        ++rows;
    }
    sqlite3_finalize(stmt);
    if (sink == -1)
        std::fprintf(stderr, "unreachable\n");
    return watch.stop(rows);
}

// What the front end costs on its own: compiling the text, once per opening of the query.
double compileMilliseconds()
{
    const db::ScannedSql scanned = db::scanParameters(plantdbtest::switchedStockQuery({}));
    QElapsedTimer timer;
    timer.start();
    constexpr int Runs = 20;
    for (int k = 0; k < Runs; ++k)
        plantdb::compileOracle(scanned.text, int(scanned.occurrences.size()),
                               plantdb::plantCatalog());
    return timer.nsecsElapsed() / 1e6 / Runs;
}

template <typename F> Timing bestOfThree(F run)
{
    Timing best = run();
    for (int k = 0; k < 2; ++k) {
        const Timing again = run();
        best.wall = std::min(best.wall, again.wall);
        best.cpu = std::min(best.cpu, again.cpu);
    }
    return best;
}

} // namespace

int benchmark(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const qint64 boxes = args.size() > 1 ? args.at(1).toLongLong() : 1000000;
    QTemporaryDir dir;
    const QString path = args.size() > 2 ? args.at(2) : dir.filePath(QStringLiteral("plant.db"));

    double loadSeconds = 0;
    if (!QFile::exists(path))
        loadSeconds = bench::loadPlant(path, boxes);
    plantdb::registerPlantDriver();
    db::Database database;
    database.setDatabaseName(QStringLiteral("Data_Base"));
    database.driverName = QStringLiteral("ORACLE");
    database.setParams(db::ParamList({QStringLiteral("SERVER NAME=") + path,
                                      QStringLiteral("USER NAME=QELTA")}));
    sqlite3* native = db::nativeSqlite(database.connection());

    std::printf("boxes: %lld, load: %.2f s%s, compiling the stock query: %.2f ms\n",
                static_cast<long long>(boxes), loadSeconds,
                loadSeconds == 0 ? " (existing file)" : "", compileMilliseconds());
    for (int analytic = 0; analytic <= 1; ++analytic) {
        const Timing front = bestOfThree([&] { return frontEnd(analytic); });
        const Timing hand = bestOfThree([&] { return handWritten(native, analytic); });
        std::printf("%s (%lld rows, hand-written %lld): front end %.3f s wall / %.3f s cpu,"
                    " hand-written %.3f s wall / %.3f s cpu, ratio %.2f wall / %.2f cpu\n",
                    analytic ? "analytic " : "synthetic", static_cast<long long>(front.rows),
                    static_cast<long long>(hand.rows), front.wall, front.cpu, hand.wall, hand.cpu,
                    front.wall / hand.wall, front.cpu / hand.cpu);
    }
    return 0;
}

int main(int argc, char** argv)
{
    return qelta::runProgram("bench_stockquery", [&] { return benchmark(argc, argv); });
}
