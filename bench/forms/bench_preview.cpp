// Preview memory benchmark: the report window's analytic run of a whole plant previewed twice in
// one process, as an operator runs the report twice in one session of the host: Visualiza, the
// preview window generates its pages, the operator closes it, Visualiza again. Prints the peak
// resident memory after the first preview and after the second, side by side, and their ratio
// (goal: the second run peaks no higher than the first, 1.00x), and what stays resident once each
// preview has closed. The figures are noisy when other programs compete for the memory or the
// processor; the ratio is what to read.
// Usage: bench_preview [boxes] [database file]   (default 200000 boxes generated in a temp
// folder; a database file given is copied there first, since the run writes its session rows).
#include "WholePlant.h"

#include "core/CommandLine.h"
#include "core/Errors.h"
#include "core/ProcessMemory.h"
#include "core/Stopwatch.h"
#include "db/Handle.h"
#include "forms/base/U_Preview.h"
#include "module/Application.h"
#include "module/MessageService.h"
#include "module/Module.h"
#include "reports/U_REstoqueFisicoValorizadoLumbari.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <memory>

using namespace qelta;

namespace {

struct Run {
    int pages = 0;
    double seconds = 0;
    double peakMiB = 0;     // the process's peak so far, once the preview has closed
    double residentMiB = 0; // resident once the preview has closed
};

// Closes each preview as soon as its pages are there, as an operator who has read them does.
class Reader : public QObject {
public:
    Reader() { qApp->installEventFilter(this); }
    ~Reader() override { qApp->removeEventFilter(this); }
    int pages = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show)
            if (auto* preview = qobject_cast<TF_Preview*>(watched))
                closeWhenGenerated(preview);
        return false;
    }

private:
    void closeWhenGenerated(TF_Preview* preview) {
        QTimer::singleShot(50, preview, [this, preview] {
            // The pages are laid out in the background once the window shows: all of them.
            if (!preview->executed() || preview->ppViewer1->generating())
                return closeWhenGenerated(preview);
            pages = preview->ppViewer1->pageCount();
            preview->close();
        });
    }
};

Run previewOnce(TF_REstoqueFisicoValorizadoLumbari& form) {
    Reader reader;
    const Stopwatch watch;
    form.B_Visualiza->Click();
    module::Application::processMessages(); // the closed preview is released
    Run run;
    run.seconds = watch.elapsed().wall;
    run.pages = reader.pages;
    run.peakMiB = peakResidentMiB();
    run.residentMiB = residentMiB();
    if (run.pages == 0)
        throw Error(QStringLiteral("the preview showed no pages"));
    return run;
}

} // namespace

int benchmark(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const qint64 boxes = bench::countArgument(argc, argv, 1, "boxes", 200000, 1);
    QTemporaryDir dir;
    const QString plant = bench::plantFile(dir, argc, argv, boxes);
    const db::DbHandle handle = bench::openModule(plant);
    const double before = residentMiB();
    Run first, second;
    {
        std::unique_ptr<TF_REstoqueFisicoValorizadoLumbari> form(
            CriaREstoqueFisicoValorizadoLumbari(module::Application::instance().mainWindow()));
        form->Exibe(false);
        bench::wholePlantAnalytic(*form);
        first = previewOnce(*form);
        bench::wholePlantAnalytic(*form);
        second = previewOnce(*form);
        if (second.pages != first.pages)
            throw Error(QStringLiteral("the second run showed %1 pages, the first %2")
                            .arg(second.pages)
                            .arg(first.pages));
    }
    LibExit();
    db::closeHandle(handle);

    std::printf("analytic preview, %d pages, all companies and warehouses (resident %.1f MiB "
                "before the first run)\n",
                first.pages, before);
    std::printf("  %-22s %10s %8s %12s %14s\n", "", "seconds", "pages", "peak MiB",
                "resident MiB");
    std::printf("  %-22s %10.1f %8d %12.1f %14.1f\n", "first run", first.seconds, first.pages,
                first.peakMiB, first.residentMiB);
    std::printf("  %-22s %10.1f %8d %12.1f %14.1f\n", "second run", second.seconds, second.pages,
                second.peakMiB, second.residentMiB);
    std::printf("  peak after two runs / after one: %.3fx (goal 1.00x: the second run adds "
                "nothing)\n",
                second.peakMiB / first.peakMiB);
    return 0;
}

int main(int argc, char** argv) {
    return qelta::runProgram(
        "bench_preview", [&] { return benchmark(argc, argv); },
        "Usage: bench_preview [BOXES] [DATABASE FILE]\n");
}
