// Report-run benchmark: the EST026 window on a demo plant (all companies and warehouses,
// synthetic and analytic), driven through its own buttons on the offscreen platform, as an
// operator waiting for a month-end report meets it:
//
// - the query stage: from the click (the button's click routine) until the run hands the open
//   stock query over, every row read (a run with its output left out);
// - the first page: from the click until the preview has painted page 1, the same run with the
//   preview; side by side with the query stage of the run before, as a ratio (goal: 1.3);
// - the longest stall of the event loop from the click until the last page is laid out (a
//   timer that asks to run every millisecond; goal: 100 ms);
// - the preview's pages in memory against the query's rows: the resident memory the rows add
//   (read when the query is handed over) and what the laid-out pages add on top (read once the
//   preview's layout is finished), as a ratio (goal: 2);
// - the cancel latency at each stage: "Cancelar" clicked a while into the stage, the time until
//   the click routine has returned with the window free again (goal: 0.3 s).
//
// Usage: bench_reportrun [database file] [role password]   (default /tmp/m/plant1m.db, "bench").
// The plant is opened read-only as far as the stock goes; the run writes its scratch parameter
// rows as any run does. Figures are noisy on a shared machine: the load average is printed.
#include "HostSession.h"

#include "core/CommandLine.h"
#include "core/FormatSettings.h"
#include "core/ProcessMemory.h"
#include "db/Handle.h"
#include "forms/base/U_Preview.h"
#include "forms/base/U_Progresso.h"
#include "module/Application.h"
#include "module/MessageService.h"
#include "module/Module.h"
#include "report/viewer/Viewer.h"
#include "reports/U_REstoqueFisicoValorizadoLumbari.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <cstdio>
#include <functional>
#include <malloc.h>

using namespace qelta;

namespace {

QString loadAverage() {
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).section(u' ', 0, 2)
                                       : QStringLiteral("?");
}

double residentNow() {
    malloc_trim(0);
    return residentMiB();
}

// The longest gap between two turns of the event loop while it runs: a timer asking for a turn
// every millisecond.
class StallWatch : public QObject {
public:
    StallWatch() {
        timer_.setInterval(1);
        connect(&timer_, &QTimer::timeout, this, [this] {
            if (clock_.isValid())
                longest = std::max(longest, clock_.restart());
            else
                clock_.start();
        });
    }
    void start() {
        longest = 0;
        clock_.invalidate();
        timer_.start();
    }
    void stop() { timer_.stop(); }
    // A measurement of the benchmark's own (a memory probe) is left out.
    void pause() { timer_.stop(); }
    void resume() {
        clock_.invalidate();
        timer_.start();
    }
    qint64 longest = 0;

private:
    QTimer timer_;
    QElapsedTimer clock_;
};

// Calls `step` at every turn of the event loop until it returns true.
class Watcher : public QObject {
public:
    explicit Watcher(std::function<bool()> step)
        : step_(std::move(step)) {
        timer_.setInterval(1);
        connect(&timer_, &QTimer::timeout, this, [this] {
            if (!done_ && step_())
                done_ = true;
        });
        timer_.start();
    }

private:
    std::function<bool()> step_;
    QTimer timer_;
    bool done_ = false;
};

struct Window {
    TF_REstoqueFisicoValorizadoLumbari* form;
    explicit Window(bool analytic) {
        form = CriaREstoqueFisicoValorizadoLumbari(module::Application::instance().mainWindow());
        form->Exibe(false);
        form->edt_empresa->setText(QStringLiteral("0"));
        form->edt_empresaExit(nullptr);
        form->Edt_Almoxarifado->setText(QStringLiteral("0"));
        form->Edt_AlmoxarifadoExit(nullptr);
        form->setOpcaoRelatorio(analytic ? 1 : 0);
    }
    ~Window() { delete form; }
    void click(TSpeedButton* button) {
        module::Application::instance().guard(form, [&] { button->Click(); });
    }
};

struct RunFigures {
    double query = 0;      // s, click to the query handed over
    double opened = 0;     // s, click to the preview shown (this run's own query stage)
    double firstPage = 0;  // s, click to page 1 painted
    double layoutEnd = 0;  // s, click to the last page laid out
    qint64 stall = 0;      // ms
    double rowsMiB = 0;
    double pagesMiB = 0;
    int pages = 0;
};

// The query stage of a run without output, best of two (the first may find the plant's pages
// colder than the preview's run does).
void queryStage(bool analytic, RunFigures& f) {
    for (int turn = 0; turn < 2; ++turn) {
        Window w(analytic);
        QElapsedTimer clock;
        double seconds = 0;
        w.form->SaidaEmArquivo = [&](report::Report&) { seconds = clock.elapsed() / 1000.0; };
        clock.start();
        w.click(w.form->B_Visualiza);
        f.query = turn == 0 ? seconds : std::min(f.query, seconds);
    }
}

void previewRun(bool analytic, RunFigures& f) {
    Window w(analytic);
    const double before = residentNow();
    double atOpen = 0;
    StallWatch stalls;
    QElapsedTimer clock;
    Watcher watch([&] {
        TF_Preview* preview = F_Preview;
        if (!preview || !preview->isVisible())
            return false;
        if (atOpen == 0) {
            // Every row is read when the preview opens: what they hold.
            f.opened = clock.elapsed() / 1000.0;
            stalls.pause();
            atOpen = residentNow();
            stalls.resume();
        }
        report::Viewer* viewer = preview->ppViewer1;
        if (f.firstPage == 0 && !viewer->pageImage().isNull() && viewer->absolutePageNo() == 1) {
            // The page's image is made; painted now.
            viewer->scrollBox()->viewport()->repaint();
            f.firstPage = clock.elapsed() / 1000.0;
        }
        if (f.firstPage > 0 && !viewer->generating()) {
            f.layoutEnd = clock.elapsed() / 1000.0;
            stalls.stop();
            f.pages = viewer->pageCount();
            f.rowsMiB = atOpen - before;
            f.pagesMiB = residentNow() - atOpen;
            preview->done(0);
            return true;
        }
        return false;
    });
    clock.start();
    stalls.start();
    w.click(w.form->B_Visualiza);
    f.stall = stalls.longest;
}

// The longest stall of an event loop with nothing to do, for as long: the machine's own share.
qint64 idleStall(int milliseconds) {
    StallWatch stalls;
    stalls.start();
    QEventLoop idle;
    QTimer::singleShot(milliseconds, &idle, &QEventLoop::quit);
    idle.exec();
    stalls.stop();
    return stalls.longest;
}

// Clicks "Cancelar" `delay` ms after `reached` first says the stage is on; gives the seconds from
// the click until the click routine returned, or -1 when the run went through that stage to its
// end before the click came (a stage shorter than the delay leaves nothing to cancel).
double cancelLatency(bool analytic, bool print, int delay,
                     const std::function<QAbstractButton*(TF_REstoqueFisicoValorizadoLumbari&)>&
                         reached) {
    Window w(analytic);
    QElapsedTimer sinceStage, sinceCancel;
    bool cancelled = false;
    Watcher watch([&] {
        QAbstractButton* button = reached(*w.form);
        // A preview whose layout ended before the click came waits for its reader: closed.
        TF_Preview* preview = F_Preview;
        if (!button && preview && preview->isVisible() && !preview->ppViewer1->generating()) {
            preview->done(0);
            return true;
        }
        if (!button)
            return false;
        if (!sinceStage.isValid())
            sinceStage.start();
        if (!sinceStage.hasExpired(delay))
            return false;
        sinceCancel.start();
        button->click();
        cancelled = true;
        return true;
    });
    w.click(print ? w.form->B_Imprime : w.form->B_Visualiza);
    return cancelled ? sinceCancel.elapsed() / 1000.0 : -1;
}

QAbstractButton* progressAt(TF_REstoqueFisicoValorizadoLumbari& form, TF_Progresso::Etapa etapa) {
    TF_Progresso* p = form.progresso();
    return p && p->isVisible() && p->etapaAtual() == etapa ? p->btnCancelar : nullptr;
}

int run(int argc, char** argv) {
    const QString path = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                  : QStringLiteral("/tmp/m/plant1m.db");
    const QString rolePassword = argc > 2 ? QString::fromLocal8Bit(argv[2])
                                          : QStringLiteral("bench");
    if (!QFileInfo::exists(path))
        throw UsageError(QStringLiteral("there is no plant database %1").arg(path));
    module::LibInit();
    const db::DbHandle handle = db::openHandle(
        QStringLiteral("ORACLE"),
        db::ParamList({QStringLiteral("SERVER NAME=") + path, QStringLiteral("USER NAME=QELTA")}));
    host::prepareSession(handle, rolePassword, 1);
    host::writeHandOver(handle, {{QStringLiteral("LANGUAGE"), QStringLiteral("1")},
                                 {QStringLiteral("SERVER NAME"), path},
                                 {QStringLiteral("USER NAME"), QStringLiteral("QELTA")},
                                 {QStringLiteral("DEFAULT COMPANY"), QStringLiteral("1")}});
    DBSync(nullptr, handle, nullptr);
    QStringList shown;
    module::MessageService::setResponder([&](const module::MessageRequest& request) {
        shown << request.text;
        return QMessageBox::Ok;
    });
    module::Application::instance().setOnException(
        [&](QObject*, const std::exception& e) { shown << messageOf(e); });
    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("printed.pdf"));
    report::Report::setPrintDialog([&](QPrinter& printer, const report::Report&, int) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    });

    std::printf("plant %s, load average %s\n", qPrintable(path), qPrintable(loadAverage()));
    bool met = true;
    for (const bool analytic : {false, true}) {
        const char* name = analytic ? "analytic" : "synthetic";
        RunFigures f;
        queryStage(analytic, f);
        previewRun(analytic, f);
        const qint64 idle = idleStall(int(f.layoutEnd * 1000));
        const double ratio = f.firstPage / f.query;
        const double memory = f.rowsMiB > 0 ? f.pagesMiB / f.rowsMiB : 0;
        std::printf("%s: query stage %.2f s, first page painted %.2f s (%.2fx the query stage, "
                    "goal 1.3x; the preview opened at %.2f s), last of %d pages %.2f s\n",
                    name, f.query, f.firstPage, ratio, f.opened, f.pages, f.layoutEnd);
        std::printf("%s: longest event-loop stall %lld ms (goal 100 ms); an idle loop's for as "
                    "long on this machine now %lld ms\n",
                    name, static_cast<long long>(f.stall), static_cast<long long>(idle));
        std::printf("%s: query rows %.0f MiB, preview pages %.0f MiB (%.2fx the rows, goal 2x)\n",
                    name, f.rowsMiB, f.pagesMiB, memory);
        met = met && ratio <= 1.3 && f.stall <= 100 && memory <= 2;

        using Etapa = TF_Progresso::Etapa;
        struct Stage {
            const char* name;
            bool print;
            int delay;
            std::function<QAbstractButton*(TF_REstoqueFisicoValorizadoLumbari&)> reached;
        };
        const Stage stages[] = {
            {"stock query", false, 1000,
             [](TF_REstoqueFisicoValorizadoLumbari& form) {
                 return progressAt(form, Etapa::Consulta);
             }},
            {"preview layout", false, 50,
             [](TF_REstoqueFisicoValorizadoLumbari&) -> QAbstractButton* {
                 TF_Preview* p = F_Preview;
                 return p && p->isVisible() && p->ppViewer1->generating() &&
                                p->ppViewer1->absolutePageNo() == 1
                            ? p->B_Cancelar
                            : nullptr;
             }},
            {"printer layout", true, 50,
             [](TF_REstoqueFisicoValorizadoLumbari& form) {
                 return progressAt(form, Etapa::Paginas);
             }},
            {"printing", true, 50,
             [](TF_REstoqueFisicoValorizadoLumbari& form) {
                 return progressAt(form, Etapa::Impressao);
             }},
        };
        for (const Stage& stage : stages) {
            QFile::remove(pdf);
            const double latency = cancelLatency(analytic, stage.print, stage.delay, stage.reached);
            if (latency < 0) {
                // The run went on to its end: a message shown or no printed file would say it
                // did not.
                const bool whole = shown.isEmpty() && (!stage.print || QFileInfo::exists(pdf));
                std::printf("%s: cancel during %s: the stage lasted under %d ms and ended before "
                            "the click; nothing left to cancel%s\n",
                            name, stage.name, stage.delay, whole ? "" : ", and the run failed");
                met = met && whole;
                continue;
            }
            std::printf("%s: cancel during %s: %.3f s (goal 0.3 s)%s\n", name, stage.name, latency,
                        QFileInfo::exists(pdf) ? ", a printed file was left" : "");
            met = met && latency <= 0.3 && !QFileInfo::exists(pdf);
        }
    }
    if (!shown.isEmpty())
        std::printf("messages shown: %s\n", qPrintable(shown.join(QStringLiteral(" | "))));
    std::printf("load average %s; goals %s\n", qPrintable(loadAverage()),
                met ? "met" : "NOT all met");
    LibExit();
    db::closeHandle(handle);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    formatSettings() =
        FormatSettings::fromLocaleName(QStringLiteral("pt_BR"), QStringLiteral("en_US"));
    return runProgram("bench_reportrun", [&] { return run(argc, argv); },
                      "Usage: bench_reportrun [database file] [role password]");
}
