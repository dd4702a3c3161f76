// Fetch benchmark: reads N rows of 10 columns (integers, reals, texts, dates) once through the
// data-access layer's Query and once with a hand-written loop on SQLite's C API, both turning
// every value into what the application uses (a number or a QString), and prints both times
// (elapsed and processor, best of three) and their ratios.
// Usage: bench_fetch [rows] [database file]  (default 1000000 rows in a temp folder).
#include "BenchArguments.h"
#include "core/CommandLine.h"
#include "core/Stopwatch.h"
#include "QueryLoop.h"
#include "db/Database.h"
#include "db/Query.h"
#include "db/SqliteDriver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <QTemporaryDir>
#include <cstdio>
#include <sqlite3.h>

using namespace qelta::db;
using qelta::Seconds;
using qelta::Stopwatch;

namespace {

// Both sides run this one text, so their totals can be compared. rawLoop counts on exactly ten
// columns, and createTable binds its values in the same order.
const char* const SelectAll = "select id, lote, produto, descricao, peso, tara, quantidade, "
                              "producao, validade, camara from caixa";

// Lets SQLITE_DONE and SQLITE_ROW through besides SQLITE_OK, so it can wrap a step as well as an
// open, a prepare or an exec. On another result it prints SQLite's message for the connection and
// ends the program with status 1.
void check(int rc, sqlite3* db, const char* what)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "%s: %s\n", what, sqlite3_errmsg(db));
        std::exit(1);
    }
}

// Fills the table through one prepared insert, its rows numbered from 0 to rows - 1. The file must
// not hold a table caixa yet: the create statement would fail and check would end the program.
void createTable(const QString& path, int rows)
{
    sqlite3* db = nullptr;
    check(sqlite3_open(path.toUtf8().constData(), &db), db, "open");
    // The closing begin puts all the inserts into one transaction, committed after the loop;
    // without it each row would be a transaction of its own.
    check(sqlite3_exec(db,
                       "pragma journal_mode=off; pragma synchronous=off;"
                       "create table caixa (id integer, lote integer, produto integer, "
                       "descricao text, peso real, tara real, quantidade integer, producao date, "
                       "validade date, camara text); begin;",
                       nullptr, nullptr, nullptr),
          db, "create");
    sqlite3_stmt* insert = nullptr;
    check(sqlite3_prepare_v2(db, "insert into caixa values (?,?,?,?,?,?,?,?,?,?)", -1, &insert,
                             nullptr),
          db, "prepare insert");
    // Every value follows from i alone, so the same row count gives the same data. Row 1234 gets
    // lote 24, produto 34, description number 237, peso 12.34, quantidade 3 and chamber 10.
    for (int i = 0; i < rows; ++i) {
        const QByteArray description = QStringLiteral("Corte suíno %1").arg(i % 997).toUtf8();
        const QByteArray chamber = QStringLiteral("CÂMARA %1").arg(i % 12).toUtf8();
        sqlite3_bind_int64(insert, 1, i);
        sqlite3_bind_int64(insert, 2, i / 50);
        sqlite3_bind_int64(insert, 3, i % 300);
        // SQLITE_TRANSIENT makes SQLite copy the bytes: a binding outlasts the reset, while the
        // QByteArray dies with this turn of the loop.
        sqlite3_bind_text(insert, 4, description.constData(), int(description.size()),
                          SQLITE_TRANSIENT);
        sqlite3_bind_double(insert, 5, 10 + (i % 1000) / 100.0);
        sqlite3_bind_double(insert, 6, 0.25);
        sqlite3_bind_int64(insert, 7, 1 + i % 4);
        // The dates are stored as numbers, validade 90 above producao, so rawLoop adds them up in
        // its number branch.
        sqlite3_bind_double(insert, 8, 45000 + i % 400);
        sqlite3_bind_double(insert, 9, 45090 + i % 400);
        sqlite3_bind_text(insert, 10, chamber.constData(), int(chamber.size()), SQLITE_TRANSIENT);
        check(sqlite3_step(insert), db, "insert");
        // A statement that has been stepped must be reset before it takes new bindings.
        sqlite3_reset(insert);
    }
    // The statement goes first, since sqlite3_close refuses a connection that still has one.
    sqlite3_finalize(insert);
    check(sqlite3_exec(db, "commit", nullptr, nullptr, nullptr), db, "commit");
    sqlite3_close(db);
}

using bench::Totals;

// Opens a connection of its own on each call, as bench::queryLoop makes its own Database, so both
// timings include opening and preparing.
Totals rawLoop(const QString& path)
{
    sqlite3* db = nullptr;
    check(sqlite3_open(path.toUtf8().constData(), &db), db, "open");
    sqlite3_stmt* stmt = nullptr;
    check(sqlite3_prepare_v2(db, SelectAll, -1, &stmt, nullptr), db, "prepare");
    Totals t;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        for (int c = 0; c < 10; ++c) {
            // The branch follows the type stored in the value, not the declared one; a null would
            // count as the number 0.
            if (sqlite3_column_type(stmt, c) == SQLITE_TEXT) {
                const QString s = QString::fromUtf8(
                    reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)),
                    sqlite3_column_bytes(stmt, c));
                // Counts UTF-16 units, as readRows does, not bytes: "CÂMARA 3" is 9 bytes in UTF-8
                // but 8 characters here.
                t.characters += s.size();
            } else {
                t.numbers += sqlite3_column_double(stmt, c);
            }
        }
        ++t.rows;
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return t;
}

// The driver name must be the one benchmark registers before the first call.
Totals queryLoop(const QString& path)
{
    return bench::queryLoop(QStringLiteral("SQLITE"),
                            ParamList({QStringLiteral("SERVER NAME=") + path}), SelectAll);
}

// The best elapsed and the best processor time of a run; the processor time is the steadier
// figure on a machine shared with other work.
template <typename F>
void time(F&& run, Totals& out, Seconds& best)
{
    const Stopwatch watch;
    out = run();
    const Seconds s = watch.elapsed();
    // The two minima are kept apart and may come from different rounds: 1.20 s with 1.10 s of
    // processor, then 1.15 s with 1.12 s, gives 1.15 and 1.10. The totals in `out` are simply
    // those of the last round.
    best.wall = std::min(best.wall, s.wall);
    best.cpu = std::min(best.cpu, s.cpu);
}

} // namespace

int benchmark(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The default upper limit of 100000000 fits an int, so the cast loses nothing.
    const int rows = int(bench::countArgument(argc, argv, 1, "rows", 1000000, 1));
    QTemporaryDir dir;
    const QString path = argc > 2 ? QString::fromLocal8Bit(argv[2]) : dir.filePath("fetch.db");
    registerDriver(std::make_shared<SqliteDriver>(QStringLiteral("SQLITE"),
                                                  std::make_shared<PlainSqliteDialect>()));

    QElapsedTimer load;
    load.start();
    createTable(path, rows);
    std::printf("fetch benchmark: %d rows x 10 columns (load %.2f s)\n", rows,
                load.nsecsElapsed() / 1e9);

    // Warm the page cache once, then alternate so neither side profits from going second.
    Totals raw, layer;
    rawLoop(path);
    // Starting values far above a real run, so that the first round replaces them.
    Seconds rawBest{1e9, 1e9}, layerBest{1e9, 1e9};
    for (int round = 0; round < 3; ++round) {
        time([&] { return rawLoop(path); }, raw, rawBest);
        time([&] { return queryLoop(path); }, layer, layerBest);
    }
    // Rows and characters must agree exactly; the sums of doubles may differ by a millionth of the
    // raw one, so a raw sum of 2000000 allows a difference of 2.
    if (raw.rows != layer.rows || raw.characters != layer.characters ||
        std::abs(raw.numbers - layer.numbers) > 1e-6 * std::abs(raw.numbers)) {
        std::fprintf(stderr, "results differ: raw %lld rows, query %lld rows\n",
                     (long long)raw.rows, (long long)layer.rows);
        return 1;
    }
    std::printf("%-22s %10s %14s %10s\n", "best of 3", "seconds", "rows/second", "cpu s");
    std::printf("%-22s %10.3f %14.0f %10.3f\n", "raw SQLite C API", rawBest.wall,
                rows / rawBest.wall, rawBest.cpu);
    std::printf("%-22s %10.3f %14.0f %10.3f\n", "Query (data layer)", layerBest.wall,
                rows / layerBest.wall, layerBest.cpu);
    // Above 1 means that Query is slower. The goal is only printed: missing it does not change the
    // exit status.
    std::printf("ratio Query / raw: %.2fx elapsed, %.2fx processor (goal: within 1.30x)\n",
                layerBest.wall / rawBest.wall, layerBest.cpu / rawBest.cpu);
    return 0;
}

int main(int argc, char** argv)
{
    return qelta::runProgram("bench_fetch", [&] { return benchmark(argc, argv); });
}
