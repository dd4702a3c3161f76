// Export benchmark: the report form's direct workbook export (exportar_excel2) of N rows x 12
// columns (6 numbers, 4 texts, 2 dates) from an open query, against the same sheet written by a
// hand-written loop on libxlsxwriter in its constant-memory mode reading the same query. Both
// contenders run in turns, best of three, and print rows per second and the peak memory each
// added over the memory the fetched query already held; the direct export is also measured at a
// quarter of the rows, to show its memory does not grow with the row count.
// Usage: bench_export [rows]  (default 200000).
#include "BenchArguments.h"
#include "db/Database.h"
#include "db/Query.h"
#include "db/SqliteDriver.h"
#include "forms/base/ReportExports.h"
#include "module/MessageService.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <sqlite3.h>
#include <xlsxwriter.h>

using namespace qelta;

namespace {

// Accepts the three codes that mean success for the calls made here: OK from exec and prepare,
// DONE or ROW from step. Anything else prints the connection's last error text and ends the
// process.
void check(int rc, sqlite3* db, const char* what) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "%s: %s\n", what, sqlite3_errmsg(db));
        std::exit(1);
    }
}

// Every value derives from the row index, so the same row count gives the same data on each run.
// The connection is closed at the end, before the benchmark opens the file through the library.
void createTable(const QString& path, int rows) {
    sqlite3* db = nullptr;
    check(sqlite3_open(path.toUtf8().constData(), &db), db, "open");
    check(sqlite3_exec(db,
                       "pragma journal_mode=off; pragma synchronous=off;"
                       "create table caixa (peso real, tara real, liquido real, valor real, "
                       "unitario real, caixas real, produto text, descricao text, camara text, "
                       "lote text, producao date, validade date); begin;",
                       nullptr, nullptr, nullptr),
          db, "create");
    sqlite3_stmt* insert = nullptr;
    check(sqlite3_prepare_v2(db, "insert into caixa values (?,?,?,?,?,?,?,?,?,?,?,?)", -1, &insert,
                             nullptr),
          db, "prepare insert");
    for (int i = 0; i < rows; ++i) {
        // Runs from 10.00 to 19.99 and repeats every 1000 rows. Row 1234 gives 12.34, and since
        // 1234 % 7 is 2, the six numbers start at 14.34 and 26.68.
        const double peso = 10 + (i % 1000) / 100.0;
        for (int c = 0; c < 6; ++c)
            sqlite3_bind_double(insert, c + 1, peso * (c + 1) + i % 7);
        // The first three texts cycle through 300, 997 and 12 different values, while the last
        // changes every 50 rows. They are bound as copies because bindings survive sqlite3_reset,
        // and this array dies with each iteration.
        const QByteArray texts[] = {
            QByteArray::number(1000 + i % 300),
            QStringLiteral("Corte suíno %1 resfriado").arg(i % 997).toUtf8(),
            QStringLiteral("CÂMARA %1").arg(i % 12).toUtf8(),
            QByteArray::number(i / 50),
        };
        for (int c = 0; c < 4; ++c)
            sqlite3_bind_text(insert, c + 7, texts[c].constData(), int(texts[c].size()),
                              SQLITE_TRANSIENT);
        // Dates are stored as day numbers, one whole and one with a half day, which is noon. Row
        // 401 stores 45001 and 45091.5.
        sqlite3_bind_double(insert, 11, 45000 + i % 400);
        sqlite3_bind_double(insert, 12, 45090 + i % 400 + 0.5);
        check(sqlite3_step(insert), db, "insert");
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    check(sqlite3_exec(db, "commit", nullptr, nullptr, nullptr), db, "commit");
    sqlite3_close(db);
}

// Resident memory now and its high-water mark since the last reset, in kB.
long statusKb(const char* key) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    // The key includes its colon, so what follows it is padding, the number and the unit: "VmRSS:
    // 1234 kB" gives 1234. A missing key, like an unreadable file, gives 0.
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').value(0).toLong();
    return 0;
}

// On Linux, writing 5 here lowers the high-water mark to the current resident size. If the file
// cannot be opened nothing is reset, and the next peak may still reflect earlier work.
void resetPeak() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// Holds the shortest time and the highest peak, which may come from different rounds. The huge
// initial time lets the first round replace it.
struct Run {
    double seconds = 1e9;
    long peakKb = 0;
    qint64 bytes = 0;
};

template <typename F> void measure(Run& best, const QString& file, F&& export_) {
    QFile::remove(file);
    resetPeak();
    // Read after the reset and before the export, so rows already fetched count as existing
    // memory. With 300000 kB before and a mark of 312000, the export is charged 12000 kB.
    const long before = statusKb("VmRSS:");
    QElapsedTimer timer;
    timer.start();
    export_();
    const double s = timer.nsecsElapsed() / 1e9;
    const long peak = statusKb("VmHWM:") - before;
    if (s < best.seconds)
        best.seconds = s;
    best.peakKb = std::max(best.peakKb, peak);
    best.bytes = QFileInfo(file).size();
}

// The baseline: the same cells straight through libxlsxwriter, read from the same query.
void rawExport(db::Query& q, const QString& file) {
    lxw_workbook_options options{};
    // In this mode a row is flushed once a later one is started, so cells must be written in row
    // order, as the loops below do.
    options.constant_memory = LXW_TRUE;
    options.use_zip64 = LXW_TRUE;
    lxw_workbook* wb = workbook_new_opt(QFile::encodeName(file).constData(), &options);
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Relatório");
    workbook_add_worksheet(wb, nullptr);
    lxw_format* date = workbook_add_format(wb);
    format_set_num_format(date, "dd/mm/yyyy");
    lxw_format* dateTime = workbook_add_format(wb);
    format_set_num_format(dateTime, "dd/mm/yyyy hh:mm:ss");
    // The field pointers are looked up once and read again after each next(), giving the values of
    // the current row.
    std::vector<db::Field*> fields;
    for (int c = 0; c < q.fieldCount(); ++c) {
        fields.push_back(&q.field(c));
        worksheet_write_string(ws, 0, lxw_col_t(c), q.field(c).displayLabel().toUtf8().constData(),
                               nullptr);
    }
    // The previous round left the query at its end; without this rewind, later rounds would write
    // only the header.
    q.first();
    for (lxw_row_t row = 1; !q.eof(); ++row, q.next())
        for (lxw_col_t c = 0; c < fields.size(); ++c) {
            const db::Field& f = *fields[c];
            switch (f.dataType()) {
            case db::FieldType::Float:
                worksheet_write_number(ws, row, c, f.asFloat(), nullptr);
                break;
            case db::FieldType::DateTime: {
                const double v = f.asDateTime();
                // A whole day number shows as a date alone, a fractional one with its time: 45001
                // takes the first format, 45091.5 the second.
                worksheet_write_number(ws, row, c, v, v == std::floor(v) ? date : dateTime);
                break;
            }
            default:
                worksheet_write_string(ws, row, c, f.displayText().toUtf8().constData(), nullptr);
            }
        }
    // Closing assembles the file and frees the workbook with its formats, so this work belongs to
    // the measured time.
    workbook_close(wb);
}

} // namespace

int benchmark(int argc, char** argv) {
    // Must be set before QApplication is constructed, since that is when the platform plugin is
    // chosen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rows = int(bench::countArgument(argc, argv, 1, "rows", 200000, 4));
    QTemporaryDir dir;
    const QString dbPath = dir.filePath(QStringLiteral("export.db"));
    db::registerDriver(std::make_shared<db::SqliteDriver>(
        QStringLiteral("SQLITE"), std::make_shared<db::PlainSqliteDialect>()));
    createTable(dbPath, rows);
    db::Database database;
    database.setDatabaseName(QStringLiteral("Bench"));
    database.driverName = QStringLiteral("SQLITE");
    database.setParams(db::ParamList({QStringLiteral("SERVER NAME=") + dbPath}));
    // Answers No to every message request, so the run does not wait for a person.
    module::MessageService::setResponder(
        [](const module::MessageRequest&) { return QMessageBox::No; });

    auto openQuery = [](db::Query& q, int limit) {
        q.setText(QStringLiteral("select * from caixa limit %1").arg(limit));
        q.open();
        q.last(); // every row fetched before timing: both contenders read from memory
        q.first();
    };
    db::Query q(QStringLiteral("Bench"));
    openQuery(q, rows);
    const QString direct = dir.filePath(QStringLiteral("direto.xlsx"));
    const QString raw = dir.filePath(QStringLiteral("bruto.xlsx"));
    std::printf("export benchmark: %d rows x %d columns\n", rows, q.fieldCount());

    Run exporter, baseline, quarter;
    // Alternating the contenders spreads any slow spell of the machine over both.
    for (int round = 0; round < 3; ++round) {
        measure(baseline, raw, [&] { rawExport(q, raw); });
        measure(exporter, direct, [&] {
            exporting::ReportExports exports; // a fresh form's component, as the export window has
            exports.exportar_excel2(q, direct);
        });
    }
    {
        // Measured once, while the full query is still open; that query's memory is already in the
        // starting figure.
        db::Query small(QStringLiteral("Bench"));
        openQuery(small, rows / 4);
        measure(quarter, direct, [&] {
            exporting::ReportExports exports;
            exports.exportar_excel2(small, direct);
        });
    }

    std::printf("%-34s %9s %12s %10s %10s\n", "", "seconds", "rows/second", "peak MB", "file MB");
    auto line = [](const char* name, const Run& r, int n) {
        std::printf("%-34s %9.3f %12.0f %10.1f %10.1f\n", name, r.seconds, n / r.seconds,
                    r.peakKb / 1024.0, r.bytes / 1048576.0);
    };
    line("raw libxlsxwriter, constant memory", baseline, rows);
    line("exportar_excel2", exporter, rows);
    line("exportar_excel2, a quarter of rows", quarter, rows / 4);
    // Compares the best times: 2.4 s against 2.0 s prints 1.20x, and below 1 the direct export is
    // the faster.
    std::printf("ratio exportar_excel2 / raw: %.2fx (goal: within 1.20x)\n",
                exporter.seconds / baseline.seconds);
    std::printf("peak memory, %d rows against %d rows: %.1f MB against %.1f MB\n", rows, rows / 4,
                exporter.peakKb / 1024.0, quarter.peakKb / 1024.0);
    return 0;
}

int main(int argc, char** argv) {
    return qelta::runProgram("bench_export", [&] { return benchmark(argc, argv); },
                             "Usage: bench_export [ROWS]\n");
}
