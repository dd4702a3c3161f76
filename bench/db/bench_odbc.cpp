// ODBC fetch benchmark: N rows of 10 columns (integers, floats, texts, timestamps) on a private
// PostgreSQL server, read once through the data-access layer's Query on the ODBC driver and once
// with a hand-written loop on raw ODBC calls fetching the same blocks of rows, both turning every
// value into what the application uses (a number, a day number or a QString). Each side runs in
// a child process of its own so that its peak memory is its own; the best of three alternating
// rounds counts. Usage: bench_odbc [rows]  (default 1000000).
#include "BenchArguments.h"
#include "PgServer.h"

#include "QueryLoop.h"
#include "core/DateTime.h"
#include "db/Database.h"
#include "db/OdbcDriver.h"
#include "db/Query.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sql.h>
#include <sqlext.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

using namespace qelta;
using namespace qelta::db;

namespace {

// The column order is fixed by the numbers rawLoop gives to SQLBindCol: a column moved or added
// here must be moved or added there too.
const char* const SelectAll = "select id, lote, produto, descricao, peso, tara, quantidade, "
                              "producao, validade, camara from caixa";
// Sets the raw loop's rowset and buffer sizes and also the Fetch setting in the connection string,
// so one change keeps them equal.
constexpr SQLULEN BlockRows = 1000;

using bench::Totals;

// Takes the peak resident memory from the VmHWM line of the calling process, which is why inChild
// calls it within the child. The six characters skipped are the key and its colon; stol passes
// over the blanks and stops before the unit. Gives 0 when the line is not found.
long peakResidentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

// `type` must match `handle`, since the message comes from that handle's first diagnostic record.
// It ends with _Exit because it runs in a forked child, whose copies of the parent's exit handlers
// must not run; standard error is unbuffered, so the message still gets out.
void check(SQLRETURN rc, SQLSMALLINT type, SQLHANDLE handle, const char* what) {
    if (SQL_SUCCEEDED(rc) || rc == SQL_NO_DATA)
        return;
    // Zero-filled, so that they print as empty strings if there is no record to read.
    SQLCHAR state[6] = {}, text[1024] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    SQLGetDiagRec(type, handle, 1, state, &native, text, sizeof text, &length);
    std::fprintf(stderr, "%s: %s %s\n", what, state, text);
    std::_Exit(1);
}

// The raw loop: column-wise bound buffers of BlockRows rows, converted value by value.
Totals rawLoop(const QString& connectionString) {
    SQLHENV env = nullptr;
    SQLHDBC dbc = nullptr;
    SQLHSTMT stmt = nullptr;
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    // The ODBC version has to be set before a connection is allocated on the environment.
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, SQLPOINTER(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    const QByteArray connect = connectionString.toUtf8();
    check(SQLDriverConnect(dbc, nullptr, (SQLCHAR*)connect.constData(), SQL_NTS, nullptr, 0,
                           nullptr, SQL_DRIVER_NOPROMPT),
          SQL_HANDLE_DBC, dbc, "connect");
    SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
    // Each SQLFetch now fills up to BlockRows rows of the bound buffers and puts their number into
    // `fetched`, which must therefore outlive the statement.
    SQLSetStmtAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE, SQLPOINTER(BlockRows), 0);
    SQLULEN fetched = 0;
    SQLSetStmtAttr(stmt, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0);

    std::vector<SQLBIGINT> ints[4];
    std::vector<double> reals[2];
    std::vector<SQL_TIMESTAMP_STRUCT> stamps[2];
    // The 40 and 20 characters of the VARCHAR columns plus a terminating null. Texts lie at fixed
    // steps: the description of row 2 starts at unit 82.
    constexpr SQLLEN DescriptionChars = 41, ChamberChars = 21;
    std::vector<SQLWCHAR> description(BlockRows * DescriptionChars),
        chamber(BlockRows * ChamberChars);
    std::vector<SQLLEN> indicators[10];
    // All buffers get their full size before they are bound: the driver keeps their addresses, and
    // a later resize could move them.
    for (auto& i : indicators)
        i.resize(BlockRows);
    for (auto& v : ints)
        v.resize(BlockRows);
    for (auto& v : reals)
        v.resize(BlockRows);
    for (auto& v : stamps)
        v.resize(BlockRows);
    // Column numbers of the four integer columns, counted from 1, while the indicators count from
    // 0: ints[3] takes column 7 (quantidade) and its lengths go to indicators[6].
    const int intColumns[4] = {1, 2, 3, 7};
    for (int k = 0; k < 4; ++k)
        SQLBindCol(stmt, SQLUSMALLINT(intColumns[k]), SQL_C_SBIGINT, ints[k].data(), 0,
                   indicators[intColumns[k] - 1].data());
    SQLBindCol(stmt, 5, SQL_C_DOUBLE, reals[0].data(), 0, indicators[4].data());
    SQLBindCol(stmt, 6, SQL_C_DOUBLE, reals[1].data(), 0, indicators[5].data());
    SQLBindCol(stmt, 8, SQL_C_TYPE_TIMESTAMP, stamps[0].data(), sizeof(SQL_TIMESTAMP_STRUCT),
               indicators[7].data());
    SQLBindCol(stmt, 9, SQL_C_TYPE_TIMESTAMP, stamps[1].data(), sizeof(SQL_TIMESTAMP_STRUCT),
               indicators[8].data());
    // The buffer length is in bytes and is also the step from one row's text to the next.
    SQLBindCol(stmt, 4, SQL_C_WCHAR, description.data(), DescriptionChars * sizeof(SQLWCHAR),
               indicators[3].data());
    SQLBindCol(stmt, 10, SQL_C_WCHAR, chamber.data(), ChamberChars * sizeof(SQLWCHAR),
               indicators[9].data());

    // The indicator gives the length in bytes, two for each UTF-16 unit: 16 bytes for "CÂMARA 3"
    // make 8 characters. The loaded table has no nulls, so the indicator is a real length.
    auto text = [](const SQLWCHAR* s, SQLLEN bytes) {
        return QString::fromUtf16(reinterpret_cast<const char16_t*>(s), bytes / 2);
    };
    // `fraction` counts billionths of a second, so the division leaves milliseconds: 500000000
    // becomes 500.
    auto day = [](const SQL_TIMESTAMP_STRUCT& t) {
        return encodeDateTime(t.year, t.month, t.day, t.hour, t.minute, t.second,
                              int(t.fraction / 1000000));
    };
    check(SQLExecDirect(stmt, (SQLCHAR*)SelectAll, SQL_NTS), SQL_HANDLE_STMT, stmt, "execute");
    Totals t;
    for (;;) {
        const SQLRETURN rc = SQLFetch(stmt);
        if (rc == SQL_NO_DATA)
            break;
        check(rc, SQL_HANDLE_STMT, stmt, "fetch");
        // The last block may be short, and the buffers past `fetched` then still hold older rows:
        // 2500 rows come as 1000, 1000 and 500.
        for (SQLULEN r = 0; r < fetched; ++r) {
            for (const auto& v : ints)
                t.numbers += double(v[r]);
            // The dates go into the sum as day numbers, to match readRows, which adds asFloat() of
            // every field that is not a string.
            t.numbers += reals[0][r] + reals[1][r] + day(stamps[0][r]) + day(stamps[1][r]);
            t.characters += text(&description[r * DescriptionChars], indicators[3][r]).size();
            t.characters += text(&chamber[r * ChamberChars], indicators[9][r]).size();
            ++t.rows;
        }
    }
    // From the inside out: a connection must be disconnected before its handle can be freed, and
    // the environment goes last.
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    SQLDisconnect(dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return t;
}

Totals queryLoop(const QString& connectionString) {
    return bench::queryLoop(
        QStringLiteral("ODBC"),
        ParamList({QStringLiteral("ODBC CONNECTION STRING=") + connectionString}), SelectAll);
}

// Runs one side in a child process and reads back its totals, time and peak memory.
template <typename F> Totals inChild(F&& run) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        std::_Exit(1);
    // The child starts as a copy of this process, so `run` finds the connection string and the
    // registered driver without their being passed.
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipeFds[0]);
        QElapsedTimer timer;
        timer.start();
        // The time covers the side's whole work, from connecting to closing.
        Totals t = run();
        t.seconds = timer.nsecsElapsed() / 1e9;
        t.peakKiB = peakResidentKiB();
        // Totals holds plain numbers only, so its bytes can cross the pipe as they are; they fit
        // the pipe's buffer, so the child does not wait for the reader.
        const ssize_t written = write(pipeFds[1], &t, sizeof t);
        // Leaves without running destructors or exit handlers on the child's copies of the
        // parent's objects, such as the server.
        std::_Exit(written == sizeof t ? 0 : 1);
    }
    // With the parent's writing end closed, the read below returns 0 if the child ends without
    // sending totals, instead of waiting forever.
    close(pipeFds[1]);
    Totals t;
    const ssize_t got = read(pipeFds[0], &t, sizeof t);
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // A result counts only if it came whole and the child ended with status 0; a child stopped by
    // check sends nothing and ends with 1.
    if (got != sizeof t || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "a benchmark side failed\n");
        std::exit(1);
    }
    return t;
}

} // namespace

// The order matters: the server must run before its connection string is used, and the driver must
// be registered before the first fork for the children to have it. Returns 1 when no server can be
// started or the totals differ.
int benchmark(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int rows = int(bench::countArgument(argc, argv, 1, "rows", 1000000, 1));
    fixture::PgServer server;
    if (!server.start()) {
        std::fprintf(stderr, "bench_odbc: %s\n", qPrintable(server.skipReason()));
        return 1;
    }
    server.useQuietOdbcDriver(); // no driver log left in the temporary folder
    registerDriver(std::make_shared<OdbcDriver>(QStringLiteral("ODBC")));
    // Declare-fetch lets the PostgreSQL driver hold one block of rows instead of the result.
    const QString connection = server.connectionString(QStringLiteral("UseDeclareFetch=1;Fetch=%1;"
                                                                      "UID=%2;PWD=%3")
                                                           .arg(BlockRows)
                                                           .arg(server.user(), server.password()));
    QElapsedTimer load;
    load.start();
    // arg() leaves the doubled percent signs alone, and the replace after it turns them into SQL's
    // modulo operator. generate_series includes both ends, so 0 to rows - 1 gives exactly `rows`
    // rows.
    server.psql(
        QStringLiteral(
            "CREATE TABLE caixa (id BIGINT, lote BIGINT, produto INTEGER, descricao "
            "VARCHAR(40), peso DOUBLE PRECISION, tara DOUBLE PRECISION, quantidade INTEGER, "
            "producao TIMESTAMP, validade TIMESTAMP, camara VARCHAR(20)); "
            "INSERT INTO caixa SELECT i, i / 50, i %% 300, 'Corte suíno ' || (i %% 997), "
            "10 + (i %% 1000) / 100.0, 0.25, 1 + i %% 4, "
            "timestamp '2023-03-15' + (i %% 400) * interval '1 day', "
            "timestamp '2023-06-13' + (i %% 400) * interval '1 day', "
            "'CÂMARA ' || (i %% 12) FROM generate_series(0, %1) i; ANALYZE caixa;")
            .arg(rows - 1)
            .replace(QStringLiteral("%%"), QStringLiteral("%")));
    std::printf("ODBC fetch benchmark: %d rows x 10 columns on PostgreSQL (load %.2f s)\n", rows,
                load.nsecsElapsed() / 1e9);

    Totals raw, layer;
    raw.seconds = layer.seconds = 1e9;
    inChild([&] { return rawLoop(connection); }); // warms the server's cache for both
    for (int round = 0; round < 3; ++round) {
        // inChild returns only after its child has ended, so the two sides do not run at the same
        // time.
        const Totals r = inChild([&] { return rawLoop(connection); });
        const Totals q = inChild([&] { return queryLoop(connection); });
        // The faster round is kept whole, so the time, peak memory and totals shown belong to the
        // same run.
        if (r.seconds < raw.seconds)
            raw = r;
        if (q.seconds < layer.seconds)
            layer = q;
    }
    // Compares the two rounds kept, the counts exactly and the sums within a millionth, since
    // rounding may differ.
    if (raw.rows != layer.rows || raw.characters != layer.characters ||
        std::abs(raw.numbers - layer.numbers) > 1e-6 * std::abs(raw.numbers)) {
        std::fprintf(stderr, "results differ: raw %lld rows, query %lld rows\n",
                     (long long)raw.rows, (long long)layer.rows);
        return 1;
    }
    std::printf("%-26s %10s %14s %14s\n", "", "seconds", "rows/second", "peak RSS MiB");
    // From KiB to MiB: a peak of 51200 prints as 50.0.
    std::printf("%-26s %10.3f %14.0f %14.1f\n", "raw ODBC block fetch", raw.seconds,
                rows / raw.seconds, raw.peakKiB / 1024.0);
    std::printf("%-26s %10.3f %14.0f %14.1f\n", "Query (ODBC driver)", layer.seconds,
                rows / layer.seconds, layer.peakKiB / 1024.0);
    // 1.8 s against 1.5 s prints 1.20x; the goal is text only and leaves the status at 0.
    std::printf("ratio Query / raw: %.2fx (goal: within 1.20x)\n", layer.seconds / raw.seconds);
    return 0;
}

int main(int argc, char** argv) {
    return qelta::runProgram("bench_odbc", [&] { return benchmark(argc, argv); },
                             "Usage: bench_odbc [ROWS]\n");
}
