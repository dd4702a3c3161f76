// Find benchmark: the report window's analytic preview of a whole plant (some 8,000 pages at a
// million boxes), searched through the preview's find bar once every page is laid out. For a text
// printed on the last page only and one printed on many pages it prints the time from typing to
// the first match shown (goal 0.2 s) and to every match counted (goal 2 s), the longest the window
// went without answering meanwhile, and side by side the baseline: one walk over every page's
// texts without matching (and, for scale, the pages' texts unpacked as strings). Wall and processor
// seconds both: on a machine shared with other work the processor figure is the steadier.
// Usage: bench_find [boxes] [database file]   (default 200000 boxes generated in a temp folder; a
// database file given is copied there first, since the run writes its session rows).
#include "WholePlant.h"

#include "core/CommandLine.h"
#include "core/Errors.h"
#include "core/Stopwatch.h"
#include "db/Handle.h"
#include "forms/base/U_Preview.h"
#include "module/Application.h"
#include "module/MessageService.h"
#include "module/Module.h"
#include "report/viewer/FindBar.h"
#include "reports/U_REstoqueFisicoValorizadoLumbari.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <memory>

using namespace qelta;

namespace {

struct Walk {
    Seconds seconds;
    qint64 texts = 0;
};

struct Find {
    QString needle;
    Seconds first;   // typed to the first match shown
    Seconds counted; // typed to every match counted
    qint64 matches = 0;
    int page = 0;               // where the first match is
    double longestStallMs = 0;  // the longest turn of the event loop meanwhile
};

struct Figures {
    int pages = 0;
    Walk walk;     // every text visited, nothing matched
    Walk unpacked; // every page's texts as strings
    std::vector<Find> finds;
};

Walk walkTexts(const report::Document& document)
{
    Walk walk;
    const Stopwatch watch;
    qint64 characters = 0;
    for (int page = 0; page < document.pageCount(); ++page)
        document.visitTexts(page, [&](const report::Document::PrintedText& t) {
            ++walk.texts;
            characters += t.text.size();
        });
    walk.seconds = watch.elapsed();
    if (characters == 0)
        throw Error(QStringLiteral("the pages printed no text"));
    return walk;
}

Walk unpackTexts(const report::Document& document)
{
    Walk walk;
    const Stopwatch watch;
    for (int page = 0; page < document.pageCount(); ++page)
        walk.texts += document.texts(page).size();
    walk.seconds = watch.elapsed();
    return walk;
}

// Types the needle into the bar as a paste does, from page 1, and runs the window's event loop
// until the search is over.
Find timeFind(TF_Preview& preview, const QString& needle)
{
    report::FindBar& bar = *preview.BarraLocalizar;
    preview.ppViewer1->gotoPage(1);
    bar.open();
    bar.field()->clear();
    Find find;
    find.needle = needle;
    const Stopwatch watch;
    bar.field()->setText(needle);
    while (!bar.settled()) {
        if (find.page == 0 && bar.currentPage() > 0) {
            find.first = watch.elapsed();
            find.page = bar.currentPage();
        }
        const Stopwatch turn;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        find.longestStallMs = std::max(find.longestStallMs, turn.elapsed().wall * 1000);
    }
    find.counted = watch.elapsed();
    if (find.page == 0) {
        find.first = find.counted;
        find.page = bar.currentPage();
    }
    find.matches = bar.search() ? bar.search()->matches() : 0;
    bar.dismiss();
    if (find.matches == 0)
        throw Error(QStringLiteral("\"%1\" was not found").arg(needle));
    return find;
}

// Measures in the preview as soon as its pages are all laid out, then closes it.
class Finder : public QObject {
public:
    explicit Finder(QStringList needles)
        : needles_(std::move(needles))
    {
        qApp->installEventFilter(this);
    }
    ~Finder() override { qApp->removeEventFilter(this); }
    Figures figures;
    std::exception_ptr error;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            if (auto* preview = qobject_cast<TF_Preview*>(watched))
                measureWhenGenerated(preview);
        return false;
    }

private:
    void measureWhenGenerated(TF_Preview* preview)
    {
        QTimer::singleShot(50, preview, [this, preview] {
            if (!preview->executed() || preview->ppViewer1->generating())
                return measureWhenGenerated(preview);
            try {
                const auto document = preview->ppViewer1->document();
                figures.pages = document->pageCount();
                figures.walk = walkTexts(*document);
                figures.unpacked = unpackTexts(*document);
                for (const QString& needle : needles_)
                    figures.finds.push_back(timeFind(*preview, needle));
            } catch (...) {
                error = std::current_exception();
            }
            preview->close();
        });
    }
    QStringList needles_;
};

} // namespace

int benchmark(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const qint64 boxes = bench::countArgument(argc, argv, 1, "boxes", 200000, 1);
    QTemporaryDir dir;
    const QString plant = bench::plantFile(dir, argc, argv, boxes);
    const db::DbHandle handle = bench::openModule(plant);
    // "Total Geral" prints once, in the summary on the last page; "acem" names products of
    // several lines ("Acém", "Cubos de Acém"), on page after page.
    Finder finder({QStringLiteral("Total Geral"), QStringLiteral("acem")});
    {
        std::unique_ptr<TF_REstoqueFisicoValorizadoLumbari> form(
            CriaREstoqueFisicoValorizadoLumbari(module::Application::instance().mainWindow()));
        form->Exibe(false);
        bench::wholePlantAnalytic(*form);
        const Stopwatch layout;
        form->B_Visualiza->Click();
        module::Application::processMessages();
        std::printf("preview laid out, searched and closed in %.1f s\n", layout.elapsed().wall);
    }
    LibExit();
    db::closeHandle(handle);
    if (finder.error)
        std::rethrow_exception(finder.error);
    const Figures& f = finder.figures;
    if (f.pages == 0 || f.finds.empty())
        throw Error(QStringLiteral("the preview showed no pages"));

    std::printf("analytic preview, %d pages, %lld texts; search from page 1 once every page is "
                "laid out\n",
                f.pages, static_cast<long long>(f.walk.texts));
    std::printf("  baseline: every text walked once, no matching   %7.3f s wall %7.3f s cpu\n",
                f.walk.seconds.wall, f.walk.seconds.cpu);
    std::printf("  for scale: every page's texts unpacked as strings %7.3f s wall %7.3f s cpu\n",
                f.unpacked.seconds.wall, f.unpacked.seconds.cpu);
    std::printf("  %-13s %9s %6s %13s %13s %9s %12s %11s\n", "text", "matches", "page",
                "first (wall)", "all (wall)", "all cpu", "all / walk", "stall ms");
    for (const Find& find : f.finds)
        std::printf("  %-13s %9lld %6d %11.3f s %11.3f s %7.3f s %11.2fx %11.1f\n",
                    qPrintable(QLatin1Char('"') + find.needle + QLatin1Char('"')),
                    static_cast<long long>(find.matches), find.page, find.first.wall,
                    find.counted.wall, find.counted.cpu,
                    find.counted.cpu / std::max(f.walk.seconds.cpu, 1e-9),
                    find.longestStallMs);
    std::printf("  goals: first match <= 0.200 s, all matches counted <= 2.000 s "
                "(all / walk: what matching adds to the walk; stall: the longest the window "
                "went unanswered)\n");
    return 0;
}

int main(int argc, char** argv)
{
    return qelta::runProgram(
        "bench_find", [&] { return benchmark(argc, argv); },
        "Usage: bench_find [BOXES] [DATABASE FILE]\n");
}
