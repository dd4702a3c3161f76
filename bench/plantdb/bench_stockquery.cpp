// Stock-query benchmark: the report's stock query, as a run over all companies and warehouses
// with the default filters leaves it, opened through the "ORACLE" driver (compiled by the front
// end, every value of every row read through Query), side by side with a hand-written SQLite
// query computing the same rows, stepped with SQLite's C API reading every value: once on the
// same connection (the same settings as the front end) and once on a connection of its own with
// SQLite's default settings, which is the fixed baseline the front end is held to. The sides
// run in turns, round by round; it prints the best and the median of five rounds of each (wall
// clock and processor time) and the front end's ratios to both. Then the cost of the front
// end's NUMBER arithmetic on its own: SUM(a * b) and ROUND(a * b, 2) over 1,000,000 rows
// compiled by the front end against the same statements on plain SQLite, in turns as well.
// Usage: bench_stockquery [boxes] [database file]   (default 1000000 boxes in a temp folder; an
// existing file is reused instead of generated).
#include "BenchArguments.h"
#include "QueryLoop.h"
#include "DemoPlant.h"
#include "StockQuery.h"

#include "core/CommandLine.h"
#include "core/DateTime.h"
#include "db/Database.h"
#include "db/ParamScanner.h"
#include "db/Query.h"
#include "db/SqliteDriver.h"
#include "plantdb/sql/Catalog.h"
#include "plantdb/sql/OracleSql.h"
#include "plantdb/DemoData.h"
#include "plantdb/Packages.h"
#include "plantdb/PlantDialect.h"
#include "plantdb/Schema.h"
#include "plantdb/Session.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>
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
    bench::Totals read;
    bench::readRows(q, read);
    const qint64 rows = read.rows;
    return watch.stop(rows);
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

// Best and median of the rounds of one side.
struct Figures {
    Timing best;
    Timing median;
};

Figures figures(std::vector<Timing> runs)
{
    Figures f;
    f.best = runs.front();
    for (const Timing& t : runs) {
        f.best.wall = std::min(f.best.wall, t.wall);
        f.best.cpu = std::min(f.best.cpu, t.cpu);
    }
    const auto middle = [&](double Timing::*part) {
        std::vector<double> v;
        for (const Timing& t : runs)
            v.push_back(t.*part);
        std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    f.median = runs.front();
    f.median.wall = middle(&Timing::wall);
    f.median.cpu = middle(&Timing::cpu);
    return f;
}

constexpr int Rounds = 5;

// Runs every side in turns, `Rounds` times each, so that all of them meet the same machine load.
std::vector<Figures> inTurns(const std::vector<std::function<Timing()>>& sides)
{
    std::vector<std::vector<Timing>> runs(sides.size());
    for (int k = 0; k < Rounds; ++k)
        for (size_t i = 0; i < sides.size(); ++i)
            runs[i].push_back(sides[i]());
    std::vector<Figures> out;
    for (const std::vector<Timing>& r : runs)
        out.push_back(figures(r));
    return out;
}

void report(const char* what, const Figures& front, const Figures& plain, const char* plainName)
{
    std::printf("%s (%lld rows, %s %lld): front end best %.3f s wall / %.3f s cpu, median %.3f / "
                "%.3f; %s best %.3f / %.3f, median %.3f / %.3f; ratio best %.2f wall / %.2f cpu, "
                "median %.2f / %.2f\n",
                what, static_cast<long long>(front.best.rows), plainName,
                static_cast<long long>(plain.best.rows), front.best.wall, front.best.cpu,
                front.median.wall, front.median.cpu, plainName, plain.best.wall, plain.best.cpu,
                plain.median.wall, plain.median.cpu, front.best.wall / plain.best.wall,
                front.best.cpu / plain.best.cpu, front.median.wall / plain.median.wall,
                front.median.cpu / plain.median.cpu);
}

// ---- the arithmetic micro-benchmark ----------------------------------------------------------

// The one table of the micro-benchmark: T(A NUMBER, B NUMBER).
class ArithmeticCatalog final : public plantdb::Catalog {
public:
    ArithmeticCatalog()
    {
        table_.schema = QStringLiteral("BENCH");
        table_.name = QStringLiteral("T");
        table_.columns = {{QStringLiteral("A"), plantdb::OracleType::Number},
                          {QStringLiteral("B"), plantdb::OracleType::Number}};
    }
    const plantdb::CatalogTable* table(const QString&, const QString& name) const override
    {
        return name == table_.name ? &table_ : nullptr;
    }
    const plantdb::CatalogRoutine* routine(const QString&, const QString&,
                                           const QString&) const override
    {
        return nullptr;
    }

private:
    plantdb::CatalogTable table_;
};

// Steps `sql` to the end reading every value.
Timing stepAll(sqlite3* db, const QByteArray& sql)
{
    const Stopwatch watch;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", sql.constData(), sqlite3_errmsg(db));
        std::exit(1);
    }
    qint64 rows = 0;
    double sink = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        sink += sqlite3_column_double(stmt, 0);
        ++rows;
    }
    sqlite3_finalize(stmt);
    if (sink == -1)
        std::fprintf(stderr, "unreachable\n");
    return watch.stop(rows);
}

// 1,000,000 rows of two money-like figures (two decimals), in memory.
void arithmetic()
{
    sqlite3* db = nullptr;
    sqlite3_open(":memory:", &db);
    plantdb::NlsSettings nls;
    plantdb::registerOracleFunctions(db, &nls);
    sqlite3_exec(db,
                 "CREATE TABLE \"BENCH.T\" (A NUMBER, B NUMBER);"
                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000000)"
                 " INSERT INTO \"BENCH.T\" SELECT (i * 7919 % 100000) / 100.0,"
                 " (i * 104729 % 10000) / 100.0 FROM n",
                 nullptr, nullptr, nullptr);
    const ArithmeticCatalog catalog;
    for (const auto& [oracle, plain] :
         {std::pair{"SELECT SUM(A * B) FROM BENCH.T", "SELECT sum(A * B) FROM \"BENCH.T\""},
          std::pair{"SELECT ROUND(A * B, 2) FROM BENCH.T",
                    "SELECT round(A * B, 2) FROM \"BENCH.T\""}}) {
        const QByteArray compiled =
            plantdb::compileOracle(QString::fromLatin1(oracle), 0, catalog).steps.front().sql;
        // clang 14 cannot capture a structured binding: the lambdas take a copy.
        const QByteArray plainSql(plain);
        const std::vector<Figures> f = inTurns({[&] { return stepAll(db, compiled); },
                                                 [&] { return stepAll(db, plainSql); }});
        report(oracle, f[0], f[1], "plain SQLite");
    }
    sqlite3_close(db);
}

// A connection to the plant file with SQLite's default settings, carrying only the package
// routines the hand-written query calls: the baseline the front end is measured against.
class DefaultConnection {
public:
    explicit DefaultConnection(const QString& path)
    {
        if (sqlite3_open_v2(path.toUtf8().constData(), &db_, SQLITE_OPEN_READONLY, nullptr) !=
            SQLITE_OK) {
            std::fprintf(stderr, "%s: %s\n", path.toUtf8().constData(), sqlite3_errmsg(db_));
            std::exit(1);
        }
        session_ = std::make_unique<plantdb::Session>(db_, QStringLiteral("QELTA"));
        plantdb::registerPackageFunctions(db_, session_.get());
    }
    ~DefaultConnection()
    {
        session_.reset();
        sqlite3_close(db_);
    }
    DefaultConnection(const DefaultConnection&) = delete;
    DefaultConnection& operator=(const DefaultConnection&) = delete;
    sqlite3* db() const { return db_; }

private:
    sqlite3* db_ = nullptr;
    std::unique_ptr<plantdb::Session> session_;
};

} // namespace

int benchmark(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const qint64 boxes = bench::countArgument(argc, argv, 1, "boxes", 1000000, 1);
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
    const DefaultConnection baseline(path);
    for (int analytic = 0; analytic <= 1; ++analytic) {
        const std::vector<Figures> f =
            inTurns({[&] { return frontEnd(analytic); },
                     [&] { return handWritten(native, analytic); },
                     [&] { return handWritten(baseline.db(), analytic); }});
        const char* what = analytic ? "analytic " : "synthetic";
        report(what, f[0], f[1], "hand-written, same settings");
        report(what, f[0], f[2], "hand-written, SQLite defaults");
    }
    arithmetic();
    return 0;
}

int main(int argc, char** argv)
{
    return qelta::runProgram("bench_stockquery", [&] { return benchmark(argc, argv); });
}
