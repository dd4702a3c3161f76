// Lookup benchmark: opens the lookup dialog (offscreen) on a SELECT of N generated rows and runs a
// search that leaves 10 of them, against the same two statements opened through Query and read,
// every value of every row, up to the rows the dialog's grid fetched for its first screen. Prints
// the times, their ratios, the rows each side read and the peak memory after each size. The rows
// are generated in SQL (a recursive WITH), so nothing is stored.
//
// The dialog's side is timed twice: from the call until the first screen of rows is in the grid
// and the dialog is shown (its Show event has been sent), and until the grid has painted those
// rows. A search is timed from the button's handler in the same way. Best of N, in turns, so that
// load bursts on a shared machine fall on both sides alike; the load average is printed.
//
// Usage: bench_lookup [--runs N] [rows ...]  (default 5 runs, 10000 and 1000000 rows).
#include "BenchArguments.h"
#include "controls/DataGrid.h"
#include "core/Errors.h"
#include "db/Database.h"
#include "db/Query.h"
#include "db/SqliteDriver.h"
#include "forms/lookup/C_PesquisaGlobal5.h"
#include "forms/lookup/LookupSql.h"

#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <sys/resource.h>

using namespace qelta;

namespace {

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

QString loadAverage() {
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("unknown");
    return QString::fromLatin1(file.readLine()).section(QLatin1Char(' '), 0, 2);
}

double msSince(const QElapsedTimer& clock) {
    return double(clock.nsecsElapsed()) / 1e6;
}

// The baseline: the statement opened through Query and read, every value, up to `rows` rows.
double queryFirstScreen(const QStringList& lines, qint64 rows) {
    QElapsedTimer clock;
    clock.start();
    db::Query q(QStringLiteral("Data_Base"));
    q.setSql(lines);
    q.open();
    for (qint64 i = 0; i < rows && !q.eof(); ++i) {
        for (int c = 0; c < q.fieldCount(); ++c)
            q.field(c).asString();
        q.next();
    }
    return msSince(clock);
}

// Watches the dialog's grid from a starting moment: when the rows of its first screen are in the
// grid (or all of the result, when it is shorter) with the dialog shown, and when the grid has
// painted them.
class ScreenWatch : public QObject {
public:
    explicit ScreenWatch(TF_PesquisaGlobal5& dialog)
        : dialog_(dialog)
        , grid_(*dialog.DBGrid1) {
        dialog_.installEventFilter(this);
        grid_.viewport()->installEventFilter(this);
        QAbstractItemModel* model = grid_.model();
        connect(model, &QAbstractItemModel::modelReset, this, &ScreenWatch::rowsChanged);
        connect(model, &QAbstractItemModel::rowsInserted, this, &ScreenWatch::rowsChanged);
    }

    void start() {
        shownAt_ = dialog_.isVisible() ? 0 : -1;
        rowsAt_ = -1;
        painted_ = false;
        clock_.start();
    }

    // Runs the event loop until the grid has painted its first screen; returns the time then.
    double waitForPaint() {
        QDeadlineTimer deadline(10000);
        while (!painted_) {
            if (deadline.hasExpired()) {
                std::fprintf(stderr, "the grid did not paint its first screen in 10 s\n");
                std::exit(1);
            }
            QApplication::processEvents();
        }
        return msSince(clock_);
    }

    // The moment both the first screen was in the grid and the dialog was shown.
    double readyAt() const { return std::max(shownAt_, rowsAt_); }
    double shownAt() const { return shownAt_; }
    double rowsAt() const { return rowsAt_; }

    // Rows at least partly in the grid's view.
    int rowsInView() const {
        const int rowHeight = std::max(1, grid_.verticalHeader()->defaultSectionSize());
        return (grid_.viewport()->height() + rowHeight - 1) / rowHeight;
    }

private:
    bool firstScreenIn() const {
        const QAbstractItemModel* model = grid_.model();
        return dialog_.Query.active() &&
               (!model->canFetchMore({}) || model->rowCount() >= rowsInView());
    }

    void rowsChanged() {
        if (rowsAt_ < 0 && firstScreenIn())
            rowsAt_ = msSince(clock_);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &dialog_ && event->type() == QEvent::Show && shownAt_ < 0)
            shownAt_ = msSince(clock_);
        else if (watched == grid_.viewport() && event->type() == QEvent::Paint && rowsAt_ >= 0 &&
                 shownAt_ >= 0)
            painted_ = true;
        return false;
    }

    TF_PesquisaGlobal5& dialog_;
    controls::DataGrid& grid_;
    QElapsedTimer clock_;
    double shownAt_ = -1;
    double rowsAt_ = -1;
    bool painted_ = false;
};

struct Timing {
    double ready = 0;   // first screen in the grid, dialog shown
    double painted = 0; // and painted
    double shown = 0;   // the parts of an opening: until the Show event,
    double rows = 0;    // until the first screen was in the grid
};

struct DialogRun {
    Timing open;
    Timing search;
    qint64 fetchedOnOpen = 0;
    int rowsInView = 0;
};

// Opens the dialog and times its opening, then, when `search` is set, the search by the key;
// cancels it.
DialogRun dialogRun(TF_PesquisaGlobal5& dialog, const QString& sql, const QString& key,
                    bool search) {
    DialogRun run;
    ScreenWatch watch(dialog);
    QTimer::singleShot(0, &dialog, [&] {
        run.open.painted = watch.waitForPaint();
        run.open.ready = watch.readyAt();
        run.open.shown = watch.shownAt();
        run.open.rows = watch.rowsAt();
        run.fetchedOnOpen = dialog.Query.fetchedRowCount();
        run.rowsInView = watch.rowsInView();
        if (!search) {
            dialog.reject();
            return;
        }
        dialog.ComboBox1->setCurrentIndex(2);
        dialog.ComboBox2->setCurrentIndex(3); // "="
        dialog.Word_Search->setText(key);
        watch.start();
        try {
            dialog.B_LocalizaClick();
        } catch (const Abort&) {
            // ten rows: the single-row rule ends the search silently and the dialog stays open
        }
        run.search.painted = watch.waitForPaint();
        run.search.ready = watch.readyAt();
        dialog.reject();
    });
    watch.start();
    try {
        dialog.Open(sql, 1, 2, 1, pgWordSearch, QString());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "lookup failed: %s\n", e.what());
        std::exit(1);
    }
    return run;
}

// The best times; the parts of an opening are those of the run that painted soonest.
void keepBest(Timing& best, const Timing& t) {
    best.ready = std::min(best.ready, t.ready);
    if (t.painted < best.painted) {
        best.painted = t.painted;
        best.shown = t.shown;
        best.rows = t.rows;
    }
}

void printLine(int rows, const char* what, const Timing& dialog, double query) {
    std::printf("%9d rows  %-7s dialog: shown with rows %8.2f ms, painted %8.2f ms | query %8.2f "
                "ms | ratios %6.2f %6.2f\n",
                rows, what, dialog.ready, dialog.painted, query, dialog.ready / query,
                dialog.painted / query);
}

void runSize(int rows, int runs) {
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
    // The first opening tells how many rows the grid reads for its screen; the query side reads
    // as many. Openings and searches are timed in separate rounds, so that an opening does not
    // follow a search that has just scanned the whole result.
    const DialogRun first = dialogRun(dialog, sql, key, true);
    const qint64 screenRows = first.fetchedOnOpen;
    Timing open = first.open, search = first.search;
    double baseOpen = 1e18, baseSearch = 1e18;
    for (int run = 0; run < runs; ++run) {
        baseOpen = std::min(baseOpen, queryFirstScreen(opening, screenRows));
        keepBest(open, dialogRun(dialog, sql, key, false).open);
    }
    for (int run = 0; run < runs; ++run) {
        baseSearch = std::min(baseSearch, queryFirstScreen(searching, screenRows));
        keepBest(search, dialogRun(dialog, sql, key, true).search);
    }
    std::printf("%9d rows  the grid shows %d rows and fetched %lld on opening; the query side "
                "reads %lld\n",
                rows, first.rowsInView, static_cast<long long>(first.fetchedOnOpen),
                static_cast<long long>(screenRows));
    printLine(rows, "open:", open, baseOpen);
    std::printf("%9d rows  open, parts: to the Show event %.2f ms, to the first screen in the grid "
                "%.2f ms, to its painting %.2f ms\n",
                rows, open.shown, open.rows, open.painted);
    printLine(rows, "search:", search, baseSearch);
    std::printf("%9d rows  peak memory so far: %ld KiB\n", rows, peakKilobytes());
}

} // namespace

int benchmark(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int runs = 5;
    QList<int> sizes;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == QLatin1String("--runs") && i + 1 < argc)
            runs = int(bench::countArgument(argc, argv, ++i, "--runs", 5, 1, 1000));
        else if (arg.toInt() >= 10)
            sizes << arg.toInt();
        else {
            std::fprintf(stderr, "usage: bench_lookup [--runs N] [rows ...] (rows >= 10)\n");
            return 2;
        }
    }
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
    std::printf("Lookup dialog against Query reading the rows of the grid's first screen; best of "
                "%d; goal: opening within 1.5x at every size\n",
                runs + 1);
    std::printf("load average at start: %s\n", qPrintable(loadAverage()));
    std::printf("peak memory at start: %ld KiB\n", peakKilobytes());
    for (int rows : sizes)
        runSize(rows, runs);
    std::printf("load average at end: %s\n", qPrintable(loadAverage()));
    return 0;
}

int main(int argc, char** argv) {
    return qelta::runProgram("bench_lookup", [&] { return benchmark(argc, argv); });
}
