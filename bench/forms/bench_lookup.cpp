// Lookup benchmark: opens the lookup dialog (offscreen) on a SELECT of N generated rows and runs a
// search that leaves 10 of them, against the same two statements opened through Query and read
// up to the first screen of rows. Prints the times, their ratios, the rows each side fetched and
// the peak memory after each size. The rows are generated in SQL (a recursive WITH), so nothing is
// stored. Usage: bench_lookup [rows ...]  (default 10000 and 1000000).
#include "core/Errors.h"
#include "db/Database.h"
#include "db/Query.h"
#include "db/SqliteDriver.h"
#include "forms/lookup/C_PesquisaGlobal5.h"
#include "forms/lookup/LookupSql.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <sys/resource.h>

using namespace qelta;

namespace {

constexpr int FirstScreen = 25; // rows the dialog's grid shows at its size

// N rows; K holds one of N / 10 keys, so a search for one key leaves 10 rows.
QString generatedSql(int rows) {
    return QStringLiteral("with recursive r(n) as (select 1 union all select n + 1 from r where "
                          "n < %1) select n as \"Código\", 'item ' || n as \"Descrição\", 'k' || "
                          "(n % %2) as K from r")
        .arg(rows)
        .arg(rows / 10);
}

long peakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The baseline: the statement opened through Query and read up to the first screen.
double queryFirstScreen(const QStringList& lines) {
    QElapsedTimer clock;
    clock.start();
    db::Query q(QStringLiteral("Data_Base"));
    q.setSql(lines);
    q.open();
    for (int i = 0; i < FirstScreen && !q.eof(); ++i) {
        for (int c = 0; c < q.fieldCount(); ++c)
            q.field(c).asString();
        q.next();
    }
    return double(clock.nsecsElapsed()) / 1e6;
}

struct DialogTimes {
    double open = 0;
    double search = 0;
    qint64 fetchedOnOpen = 0;
};

// Opens the dialog, times its opening until the grid has painted, then the search by the key.
DialogTimes dialogRun(TF_PesquisaGlobal5& dialog, const QString& sql, const QString& key) {
    DialogTimes times;
    QElapsedTimer clock;
    QTimer::singleShot(0, &dialog, [&] {
        QApplication::processEvents(); // the first screen is fetched and painted
        times.open = double(clock.nsecsElapsed()) / 1e6;
        times.fetchedOnOpen = dialog.Query.fetchedRowCount();
        dialog.ComboBox1->setCurrentIndex(2);
        dialog.ComboBox2->setCurrentIndex(3); // "="
        dialog.Word_Search->setText(key);
        clock.restart();
        try {
            dialog.B_LocalizaClick();
        } catch (const Abort&) {
            // ten rows: the single-row rule ends the search silently and the dialog stays open
        }
        QApplication::processEvents();
        times.search = double(clock.nsecsElapsed()) / 1e6;
        dialog.reject();
    });
    clock.start();
    try {
        dialog.Open(sql, 1, 2, 1, pgWordSearch, QString());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "lookup failed: %s\n", e.what());
        std::exit(1);
    }
    return times;
}

void runSize(int rows) {
    const QString sql = generatedSql(rows);
    const QString key = QStringLiteral("K7");
    const QStringList opening =
        lookup::wrappedSql(QStringLiteral("SELECT * FROM ("), sql, QStringLiteral(")"));
    QStringList searching = opening;
    lookup::insertCondition(searching,
                            lookup::conditionLine(QStringLiteral("K"), QStringLiteral("="), key,
                                                  lookup::CaseMode::Upper));
    TF_PesquisaGlobal5 dialog;
    dialog.resize(540, 438);
    // Best of three, in turns, so that load bursts on a shared machine fall on both alike.
    double baseOpen = 1e18, baseSearch = 1e18, lookOpen = 1e18, lookSearch = 1e18;
    qint64 fetched = 0;
    for (int run = 0; run < 3; ++run) {
        baseOpen = std::min(baseOpen, queryFirstScreen(opening));
        baseSearch = std::min(baseSearch, queryFirstScreen(searching));
        const DialogTimes t = dialogRun(dialog, sql, key);
        lookOpen = std::min(lookOpen, t.open);
        lookSearch = std::min(lookSearch, t.search);
        fetched = t.fetchedOnOpen;
    }
    std::printf("%9d rows  open: dialog %9.2f ms  query %9.2f ms  ratio %5.2f  (dialog fetched "
                "%lld rows)\n",
                rows, lookOpen, baseOpen, lookOpen / baseOpen, static_cast<long long>(fetched));
    std::printf("%9d rows  search to 10 rows: dialog %9.2f ms  query %9.2f ms  ratio %5.2f\n", rows,
                lookSearch, baseSearch, lookSearch / baseSearch);
    std::printf("%9d rows  peak memory so far: %ld KiB\n", rows, peakKilobytes());
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QList<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes << QString::fromLocal8Bit(argv[i]).toInt();
    if (sizes.isEmpty())
        sizes = {10000, 1000000};

    QTemporaryDir dir;
    db::registerDriver(std::make_shared<db::SqliteDriver>(
        QStringLiteral("SQLITE"), std::make_shared<db::PlainSqliteDialect>()));
    db::Database database;
    database.setDatabaseName(QStringLiteral("Data_Base"));
    database.driverName = QStringLiteral("SQLITE");
    database.setParams(
        db::ParamList({QStringLiteral("SERVER NAME=") + dir.filePath(QStringLiteral("b.db")),
                       QStringLiteral("CREATE=TRUE")}));
    std::printf("Lookup dialog against Query up to the first screen (%d rows); goal: opening "
                "within 1.5x at every size\n",
                FirstScreen);
    std::printf("peak memory at start: %ld KiB\n", peakKilobytes());
    for (int rows : sizes)
        runSize(rows);
    return 0;
}
