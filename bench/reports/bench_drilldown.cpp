// Drill-down benchmark: the EST026 preview's double-click on a line, timed from the double-click
// until the preview it opens has painted its first page, on a small plant and on a large one side
// by side, as an operator meets it on the offscreen platform:
//
// - synthetic to analytic: the synthetic preview of every company and warehouse, a double-click
//   on the line of a product;
// - analytic to boxes: in that analytic preview, a double-click on its line of typical size (the
//   median count of boxes).
//
// Each step is timed five times (median), from a product of the large plant's typical size (the
// median count of boxes) in the large plant and in a copy thinned to a fiftieth of its boxes that
// keeps every box of that product, so that the same lines are drilled in both: goal within 1 s on
// both, the large plant's time within 1.5x of the thinned one's (the time does not grow with the
// plant). A generated small plant's typical product, which has far fewer boxes, is timed too
// (goal 1 s). The large plant is timed as given as well, next to a copy carrying the plant's
// current schema: an older file lacks the index of the boxes' product, which the drill-down's
// statements are made to use, and without it each runs through every box of the plant.
//
// Usage: bench_drilldown [large plant file] [small plant boxes]   (default /tmp/m/plant1m.db and
// 20,000 boxes generated in a temporary folder). Role password "bench". The large file is only
// read (the copy gets the current schema).
#include "WholePlant.h"

#include "core/CommandLine.h"
#include "core/Errors.h"
#include "db/Handle.h"
#include "db/Query.h"
#include "forms/base/U_Preview.h"
#include "module/Application.h"
#include "module/MessageService.h"
#include "module/Module.h"
#include "plantdb/Schema.h"
#include "report/viewer/Viewer.h"
#include "reports/U_REstoqueFisicoValorizadoLumbari.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sqlite3.h>

using namespace qelta;

namespace {

constexpr int Turns = 5;

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Runs the event loop until `done` holds; throws after ten minutes.
void waitFor(const std::function<bool()>& done, const char* what) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > 600000)
            throw Error(QStringLiteral("timed out waiting for %1").arg(QLatin1String(what)));
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

void waitLaidOut(TF_Preview& preview) {
    waitFor([&] { return preview.executed() && !preview.ppViewer1->generating(); },
            "the preview's layout");
}

// The record of a report's detail lines whose `field` is the median of them all, or, with `near`,
// the one whose `field` comes nearest to it.
qint64 typicalRecord(report::Report& report, const char* field, double near = -1) {
    report::DataPipeline& p = *report.pipeline();
    const int column = p.fieldIndex(QString::fromLatin1(field));
    std::vector<std::pair<double, qint64>> lines;
    for (qint64 r = 0; !p.valueAt(r, column).isEmptyOrNull(); ++r)
        lines.push_back({p.valueAt(r, column).toDouble(), r});
    if (lines.empty())
        throw Error(QStringLiteral("the report has no lines"));
    std::sort(lines.begin(), lines.end());
    if (near < 0)
        return lines[lines.size() / 2].second;
    return std::min_element(lines.begin(), lines.end(), [near](const auto& a, const auto& b) {
               return std::fabs(a.first - near) < std::fabs(b.first - near);
           })->second;
}

// Shows the page the record's line is on and returns a point of the page widget on that line.
QPoint showLine(TF_Preview& preview, qint64 record) {
    report::Viewer& viewer = *preview.ppViewer1;
    const auto doc = viewer.report()->document();
    for (int page = 0; page < doc->pageCount(); ++page)
        for (const report::RecordMark& m : doc->page(page).marks)
            if (m.record == record) {
                const double middle = (m.top + m.bottom) / 2;
                viewer.gotoPage(page + 1);
                // The scroll box settles (its scroll bars, the zoom that fits them) first.
                for (int turn = 0; turn < 5; ++turn)
                    QCoreApplication::processEvents();
                const double dotsPerMm = viewer.pageImage().width() / doc->pageSizeMm().width();
                const QPoint corner(
                    (viewer.pageWidget()->width() - viewer.pageImage().width()) / 2,
                    viewer.deadSpace());
                const QPoint at = corner + QPoint(int(100 * dotsPerMm), int(middle * dotsPerMm));
                viewer.scrollBox()->ensureVisible(at.x(), at.y());
                QCoreApplication::processEvents();
                const auto hit = viewer.recordAt(at);
                if (!hit || hit->record != record)
                    throw Error(QStringLiteral("record %1's line is not where its page says").arg(record));
                return at;
            }
    throw Error(QStringLiteral("record %1 is on no page").arg(record));
}

// Double-clicks the line and times until the preview it opens has painted page 1; `inside` runs
// in that preview before it is closed.
double drill(TF_Preview& preview, qint64 record,
             const std::function<void(TF_Preview&)>& inside = {}) {
    const QPoint at = showLine(preview, record);
    QElapsedTimer clock;
    double seconds = -1;
    std::exception_ptr failed;
    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        TF_Preview* opened = F_Preview;
        if (!opened || opened == &preview || !opened->isVisible() || seconds >= 0)
            return;
        report::Viewer& viewer = *opened->ppViewer1;
        if (viewer.pageImage().isNull() || viewer.absolutePageNo() != 1)
            return;
        viewer.scrollBox()->viewport()->repaint();
        seconds = clock.elapsed() / 1000.0;
        poll.stop();
        try {
            waitLaidOut(*opened);
            if (inside)
                inside(*opened);
        } catch (...) {
            failed = std::current_exception();
        }
        opened->done(0);
    });
    poll.start();
    QWidget* page = preview.ppViewer1->pageWidget();
    QWindow* window = page->window()->windowHandle();
    const QPoint inWindow = page->mapTo(page->window(), at);
    // The mouse comes to the line first, as an operator's does.
    QTest::mouseMove(window, inWindow);
    clock.start();
    QTest::mouseDClick(window, Qt::LeftButton, {}, inWindow);
    // What the double-click opens comes once its events are over; it closes itself when timed.
    waitFor([&] { return seconds >= 0 && QApplication::activeModalWidget() == &preview; },
            "the preview the double-click opens");
    if (failed)
        std::rethrow_exception(failed);
    return seconds;
}

// The two steps from one product's line.
struct Steps {
    double analytic = 0;     // s, median
    double boxes = 0;        // s, median
    double productBoxes = 0; // the product's boxes
    double lineBoxes = 0;    // the analytic line's boxes
};

struct Figures {
    Steps typical;        // a product of the plant's median size
    Steps same;           // the product asked for
    double product = 0;   // SEQUENCIAL_PRODUTO of the typical product
    double synthetic = 0; // s, the synthetic preview itself, for scale
};

double valueOf(report::Report& r, qint64 record, const char* field) {
    return r.pipeline()->valueAt(record, r.pipeline()->fieldIndex(QString::fromLatin1(field)))
        .toDouble();
}

// Both steps from the line of `product`, each timed `Turns` times.
Steps stepsFrom(TF_Preview& preview, report::Report& synthetic, qint64 product) {
    Steps steps;
    steps.productBoxes = valueOf(synthetic, product, "CAIXAS");
    std::vector<double> analytic, boxes;
    for (int turn = 0; turn < Turns; ++turn)
        analytic.push_back(drill(preview, product, [&](TF_Preview& second) {
            report::Report& r = *second.ppViewer1->report();
            const qint64 line = typicalRecord(r, "CAIXAS");
            steps.lineBoxes = valueOf(r, line, "CAIXAS");
            boxes.push_back(drill(second, line));
        }));
    steps.analytic = median(analytic);
    steps.boxes = median(boxes);
    return steps;
}

// The line of the product of that sequence.
qint64 productRecord(report::Report& report, double product) {
    for (qint64 r = 0; !report.pipeline()->valueAt(r, 0).isEmptyOrNull(); ++r)
        if (valueOf(report, r, "SEQUENCIAL_PRODUTO") == product)
            return r;
    throw Error(QStringLiteral("no line of product %1").arg(product));
}

// The drill-down on `plant`, from a product of typical size and, with `product`, from the line of
// that product.
Figures measure(const QString& plant, double product = -1) {
    const db::DbHandle handle = bench::openModule(plant);
    QStringList errors;
    module::MessageService::setResponder([&](const module::MessageRequest& request) {
        errors << request.text;
        return QMessageBox::Ok;
    });
    module::Application::instance().setOnException(
        [&](QObject*, const std::exception& e) { errors << messageOf(e); });

    Figures f;
    {
        std::unique_ptr<TF_REstoqueFisicoValorizadoLumbari> form(
            CriaREstoqueFisicoValorizadoLumbari(module::Application::instance().mainWindow()));
        form->Exibe(false);
        form->edt_empresa->setText(QStringLiteral("0"));
        form->edt_empresaExit(nullptr);
        form->Edt_Almoxarifado->setText(QStringLiteral("0"));
        form->Edt_AlmoxarifadoExit(nullptr);
        form->setOpcaoRelatorio(0);
        QElapsedTimer run;
        QTimer poll;
        poll.setInterval(5);
        std::exception_ptr failed;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            TF_Preview* preview = F_Preview;
            if (!preview || !preview->isVisible())
                return;
            poll.stop();
            // Nothing may unwind through Qt's event dispatch: an error ends the preview and is
            // thrown again once the run is over.
            try {
            waitLaidOut(*preview);
            f.synthetic = run.elapsed() / 1000.0;
            report::Report& synthetic = form->ppReport_Linha();
            const qint64 typical = typicalRecord(synthetic, "CAIXAS");
            f.product = valueOf(synthetic, typical, "SEQUENCIAL_PRODUTO");
            f.typical = stepsFrom(*preview, synthetic, typical);
            if (product > 0)
                f.same = stepsFrom(*preview, synthetic, productRecord(synthetic, product));
            } catch (...) {
                failed = std::current_exception();
            }
            preview->done(0);
        });
        poll.start();
        run.start();
        form->B_Visualiza->Click();
        if (failed)
            std::rethrow_exception(failed);
    }
    LibExit();
    db::closeHandle(handle);
    if (!errors.isEmpty())
        throw Error(errors.join(u'\n'));
    return f;
}

// The plant's current schema on a copy of an older file (the plant's own DDL): its views made
// anew, the indexes it lacks added.
void currentSchema(const QString& file) {
    sqlite3* db = nullptr;
    if (sqlite3_open(file.toUtf8().constData(), &db) != SQLITE_OK)
        throw Error(QStringLiteral("cannot open %1").arg(file));
    QStringList statements;
    for (const plantdb::ObjectDef& d : plantdb::plantObjects())
        if (d.isView())
            statements << QStringLiteral("DROP VIEW IF EXISTS \"%1\"").arg(d.sqliteName());
    statements << plantdb::mainSchemaDdl(true);
    for (const QString& statement : statements) {
        char* message = nullptr;
        if (sqlite3_exec(db, statement.toUtf8().constData(), nullptr, nullptr, &message) !=
            SQLITE_OK) {
            const QString why = QString::fromUtf8(message);
            sqlite3_free(message);
            sqlite3_close(db);
            throw Error(QStringLiteral("%1: %2").arg(statement, why));
        }
    }
    sqlite3_close(db);
}

// Keeps one box in 50 of the plant and every box of `product`: the same product's stock in a
// plant a fiftieth of the size.
void thin(const QString& file, double product) {
    sqlite3* db = nullptr;
    if (sqlite3_open(file.toUtf8().constData(), &db) != SQLITE_OK)
        throw Error(QStringLiteral("cannot open %1").arg(file));
    const QByteArray sql = QStringLiteral("DELETE FROM \"QELTA_PCP.LOTE_ENTRADA\" WHERE "
                                          "SEQUENCIAL_PRODUTO <> %1 AND NUMERO_CAIXA % 50 <> 0; "
                                          "VACUUM")
                               .arg(qint64(product))
                               .toUtf8();
    char* message = nullptr;
    if (sqlite3_exec(db, sql.constData(), nullptr, nullptr, &message) != SQLITE_OK) {
        const QString why = QString::fromUtf8(message);
        sqlite3_free(message);
        sqlite3_close(db);
        throw Error(QStringLiteral("thinning %1: %2").arg(file, why));
    }
    sqlite3_close(db);
}

} // namespace

int benchmark(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const QString large =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/m/plant1m.db");
    const qint64 boxes = bench::countArgument(argc, argv, 2, "small plant boxes", 20000, 100);
    if (!QFileInfo::exists(large))
        throw UsageError(QStringLiteral("there is no plant database %1").arg(large));
    QTemporaryDir dir;
    const QString small = dir.filePath(QStringLiteral("small.db"));
    std::printf("small plant: %lld boxes written in %.1f s\n", static_cast<long long>(boxes),
                bench::loadPlant(small, boxes));
    const QString indexed = dir.filePath(QStringLiteral("large.db"));
    if (!QFile::copy(large, indexed))
        throw Error(QStringLiteral("cannot copy %1 into %2").arg(large, dir.path()));
    QElapsedTimer indexing;
    indexing.start();
    currentSchema(indexed);
    std::printf("large plant %s copied, given the current schema (views, indexes) in %.1f s\n", qPrintable(large),
                indexing.elapsed() / 1000.0);

    const Figures s = measure(small);
    const Figures asGiven = measure(large);
    const Figures l = measure(indexed);
    // The large plant's typical product again, in the large plant thinned to a fiftieth.
    const QString thinned = dir.filePath(QStringLiteral("thinned.db"));
    if (!QFile::copy(indexed, thinned))
        throw Error(QStringLiteral("cannot copy %1").arg(indexed));
    thin(thinned, l.product);
    const Figures t = measure(thinned, l.product);

    std::printf("\nfrom the double-click to the opened preview's first page painted, median of "
                "%d (seconds):\n",
                Turns);
    std::printf("  %-44s %9s %9s %12s %8s\n", "", "small", "large", "large/small", "goal");
    const auto row = [](const char* name, double small, double large) {
        std::printf("  %-44s %9.3f %9.3f %11.2fx %8s\n", name, small, large, large / small,
                    small <= 1 && large <= 1 && large / small <= 1.5 ? "met" : "NOT MET");
    };
    const auto sizes = [](const Steps& small, const Steps& large) {
        std::printf("  %-44s %9.0f %9.0f   (boxes of the product; of the analytic line: %.0f "
                    "and %.0f)\n",
                    "", small.productBoxes, large.productBoxes, small.lineBoxes, large.lineBoxes);
    };
    std::printf("  the same product, its stock alike, in the large plant thinned to a fiftieth "
                "of its boxes (small) and in the large plant:\n");
    row("synthetic -> analytic of the product", t.same.analytic, l.typical.analytic);
    row("analytic -> boxes of a line", t.same.boxes, l.typical.boxes);
    sizes(t.same, l.typical);
    std::printf("  a product of each plant's typical size, the small plant generated (median "
                "boxes; goal 1 s, the ratio follows the product's size):\n");
    std::printf("  %-44s %9.3f %9.3f %11.2fx %8s\n", "synthetic -> analytic of the product",
                s.typical.analytic, l.typical.analytic, l.typical.analytic / s.typical.analytic,
                l.typical.analytic <= 1 && s.typical.analytic <= 1 ? "met" : "NOT MET");
    std::printf("  %-44s %9.3f %9.3f %11.2fx %8s\n", "analytic -> boxes of a line",
                s.typical.boxes, l.typical.boxes, l.typical.boxes / s.typical.boxes,
                l.typical.boxes <= 1 && s.typical.boxes <= 1 ? "met" : "NOT MET");
    sizes(s.typical, l.typical);
    std::printf("  (the synthetic preview itself took %.1f s, %.1f s thinned and %.1f s large)\n",
                s.synthetic, t.synthetic, l.synthetic);
    std::printf("  large plant as given, without the index of the boxes' product, typical "
                "product: %.3f s and %.3f s (%.1fx and %.1fx the indexed copy)\n",
                asGiven.typical.analytic, asGiven.typical.boxes,
                asGiven.typical.analytic / l.typical.analytic,
                asGiven.typical.boxes / l.typical.boxes);
    return 0;
}

int main(int argc, char** argv) {
    return qelta::runProgram(
        "bench_drilldown", [&] { return benchmark(argc, argv); },
        "Usage: bench_drilldown [LARGE PLANT FILE] [SMALL PLANT BOXES]\n");
}
