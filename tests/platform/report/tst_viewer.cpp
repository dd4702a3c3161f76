// The viewer widget: status texts while generating and browsing, pages outside the report, zoom
// modes, the page it shows being the very page the document paints for the printer, and the
// layout in the background over a pipeline the test slows down, and the system print dialog
// opening over the window that prints.
#include "../../support/ListingReport.h"
#include "core/Errors.h"
#include "report/Pipeline.h"
#include "report/viewer/Viewer.h"

#include <QApplication>
#include <QPainter>
#include <QPrintDialog>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QtMath>

using namespace qelta::report;
using qelta::Variant;

namespace {

using fixture::Listing;
using fixture::SlowListing;

// The text of the page footer's "page N of M" on page `index` as the document paints it now.
QString pageDescription(const Document& document, int index)
{
    return document.texts(index).last();
}

} // namespace

class TestViewer : public QObject {
    Q_OBJECT
private slots:
    void statusFollowsGenerationAndPages();
    void pagesOutsideTheReportAreClamped_data();
    void pagesOutsideTheReportAreClamped();
    void showsThePagePrinted();
    void screenDeviceFeedsTheViewer();
    void zoomModesFitTheScrollBox();
    void firstPageWhileTheLayoutGoesOn();
    void pageNotLaidOutYetIsWaitedFor_data();
    void pageNotLaidOutYetIsWaitedFor();
    void cancelStopsTheLayout();
    void layoutErrorIsToldOnce();
    void printDialogOpensOverTheAskingWindow();
};

void TestViewer::statusFollowsGenerationAndPages()
{
    Listing l(200); // 5 mm rows: 55 to a page, 4 pages
    Viewer viewer;
    viewer.resize(600, 500);
    viewer.setReport(&l.report);
    QStringList statuses;
    connect(&viewer, &Viewer::statusChanged, [&] { statuses << viewer.status(); });
    QSignalSpy pages(&viewer, &Viewer::pageChanged);
    viewer.generate();
    QCOMPARE(statuses, (QStringList{"Gerando página 1", "Gerando página 2", "Gerando página 3",
                                    "Gerando página 4", "Página 1 de 4"}));
    QCOMPARE(pages.count(), 1);
    viewer.lastPage();
    QCOMPARE(viewer.status(), QStringLiteral("Página 4 de 4"));
    QCOMPARE(pages.count(), 2);
    QVERIFY(!l.report.onPageGenerated); // the viewer's progress hook is gone again
}

void TestViewer::pagesOutsideTheReportAreClamped_data()
{
    QTest::addColumn<int>("requested");
    QTest::addColumn<int>("shown");
    QTest::newRow("zero") << 0 << 1;
    QTest::newRow("negative") << -5 << 1;
    QTest::newRow("inside") << 3 << 3;
    QTest::newRow("past-the-end") << 99 << 4;
}

void TestViewer::pagesOutsideTheReportAreClamped()
{
    QFETCH(int, requested);
    QFETCH(int, shown);
    Listing l(200);
    Viewer viewer;
    viewer.setReport(&l.report);
    viewer.generate();
    viewer.gotoPage(2);
    viewer.gotoPage(requested);
    QCOMPARE(viewer.absolutePageNo(), shown);
}

void TestViewer::showsThePagePrinted()
{
    Listing l(200);
    Viewer viewer;
    viewer.setReport(&l.report);
    viewer.setZoomPercentage(100);
    viewer.generate();
    viewer.gotoPage(2);
    const QImage shown = viewer.pageImage();

    const int dpi = viewer.logicalDpiX();
    QImage printed(shown.size(), QImage::Format_ARGB32_Premultiplied);
    printed.setDotsPerMeterX(int(dpi / 0.0254 + 0.5));
    printed.setDotsPerMeterY(int(dpi / 0.0254 + 0.5));
    printed.fill(Qt::white);
    QPainter p(&printed);
    l.report.document()->paintPage(1, p, dpi / 25.4);
    p.end();
    QCOMPARE(shown, printed);
    // And it holds ink: the page is not blank.
    int dark = 0;
    for (int y = 0; y < shown.height(); y += 2)
        for (int x = 0; x < shown.width(); x += 2)
            dark += qGray(shown.pixel(x, y)) < 128;
    QVERIFY(dark > 100);
}

void TestViewer::screenDeviceFeedsTheViewer()
{
    Listing l(10);
    Viewer viewer;
    viewer.setReport(&l.report);
    l.report.setDevice(DeviceType::Screen);
    l.report.print();
    QCOMPARE(viewer.pageCount(), 1);
    QCOMPARE(viewer.status(), QStringLiteral("Página 1 de 1"));
    viewer.setReport(nullptr);
    QVERIFY(!l.report.screenDevice);

    // A viewer gone while still bound leaves a screen device that does nothing.
    auto* shortLived = new Viewer;
    shortLived->setReport(&l.report);
    delete shortLived;
    l.report.print();
    QVERIFY(l.report.document());
}

void TestViewer::zoomModesFitTheScrollBox()
{
    Listing l(10);
    Viewer viewer;
    viewer.resize(700, 500);
    viewer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&viewer));
    viewer.setReport(&l.report);
    viewer.generate();
    const QSize room = viewer.scrollBox()->maximumViewportSize() - QSize(60, 60);

    // Pages render at a whole number of dots per inch: the fit is exact to one dot per inch.
    const int inchesHigh = qCeil(297 / 25.4);
    viewer.setZoomSetting(ZoomSetting::WholePage);
    QVERIFY(viewer.pageImage().height() <= room.height());
    QVERIFY(viewer.pageImage().height() >= room.height() - inchesHigh);

    viewer.setZoomSetting(ZoomSetting::PageWidth);
    QVERIFY(viewer.pageImage().width() <= room.width());
    QVERIFY(viewer.pageImage().width() >= room.width() - 30); // less a scroll bar

    viewer.setZoomPercentage(50);
    QCOMPARE(viewer.zoomSetting(), ZoomSetting::Percentage);
    QCOMPARE(viewer.pageImage().width(), qRound(210 / 25.4 * qRound(viewer.logicalDpiX() * 0.5)));
}

// Page 1 shows as soon as it is laid out, its page count not final; once the last page is laid
// out the page shown is painted again with the final count, and so is every page.
void TestViewer::firstPageWhileTheLayoutGoesOn()
{
    SlowListing l(600); // 12 pages, some 0.6 s
    Viewer viewer;
    viewer.setZoomPercentage(100);
    viewer.setReport(&l.report);
    QSignalSpy working(&viewer, &Viewer::workingChanged);
    viewer.startGenerating();
    QVERIFY(viewer.generating());
    QTRY_COMPARE(viewer.absolutePageNo(), 1);
    QVERIFY(viewer.generating());
    QVERIFY(viewer.pageCount() < 12);
    const auto document = l.report.document(); // none yet: the layout is not finished
    QVERIFY(!document);
    QVERIFY2(viewer.status().startsWith(QStringLiteral("Página 1 de ... - gerando página ")),
             qPrintable(viewer.status()));
    const QImage early = viewer.pageImage();
    QTRY_VERIFY_WITH_TIMEOUT(!viewer.generating(), 20000);
    QCOMPARE(working.count(), 2);
    QCOMPARE(viewer.pageCount(), 12);
    QCOMPARE(viewer.absolutePageNo(), 1);
    QCOMPARE(viewer.status(), QStringLiteral("Página 1 de 12"));
    QVERIFY(viewer.pageImage() != early); // painted again with the final count
    for (int page = 0; page < 12; ++page)
        QCOMPARE(pageDescription(*l.report.document(), page),
                 QStringLiteral("Página %1 de 12").arg(page + 1));
}

void TestViewer::pageNotLaidOutYetIsWaitedFor_data()
{
    QTest::addColumn<int>("asked"); // 0: the last page
    QTest::addColumn<int>("shown");
    QTest::newRow("page 9") << 9 << 9;
    QTest::newRow("past the end") << 40 << 12;
    QTest::newRow("the last") << 0 << 12;
}

void TestViewer::pageNotLaidOutYetIsWaitedFor()
{
    QFETCH(int, asked);
    QFETCH(int, shown);
    SlowListing l(600);
    Viewer viewer;
    viewer.setReport(&l.report);
    viewer.startGenerating();
    QTRY_COMPARE(viewer.absolutePageNo(), 1);
    QSignalSpy pages(&viewer, &Viewer::pageChanged);
    if (asked == 0)
        viewer.lastPage();
    else
        viewer.gotoPage(asked);
    QCOMPARE(viewer.absolutePageNo(), 1); // not there yet
    QVERIFY(viewer.awaitedPage() >= 9);
    QVERIFY2(viewer.status().startsWith(QStringLiteral("Gerando página ")),
             qPrintable(viewer.status()));
    QTRY_COMPARE_WITH_TIMEOUT(viewer.absolutePageNo(), shown, 20000);
    QCOMPARE(pages.count(), 1); // straight there, no page in between
    QCOMPARE(viewer.awaitedPage(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!viewer.generating(), 20000);
    QCOMPARE(viewer.status(), QStringLiteral("Página %1 de 12").arg(shown));
}

void TestViewer::cancelStopsTheLayout()
{
    SlowListing l(600);
    Viewer viewer;
    viewer.setReport(&l.report);
    viewer.startGenerating();
    QTRY_COMPARE(viewer.absolutePageNo(), 1);
    viewer.cancel();
    QVERIFY(!viewer.generating());
    const int pages = viewer.pageCount();
    QTest::qWait(200);
    QCOMPARE(viewer.pageCount(), pages);
    QVERIFY(!l.report.document()); // an unfinished layout never becomes the report's pages
}

// A layout failing in the background stops there and is told once, through the viewer's hook.
void TestViewer::layoutErrorIsToldOnce()
{
    SlowListing l(600);
    int printed = 0;
    l.report.detail().beforePrint = [&](Band&) {
        if (++printed == 300)
            throw qelta::Error(QStringLiteral("row 300 is wrong"));
    };
    Viewer viewer;
    viewer.setReport(&l.report);
    QStringList errors;
    viewer.onLayoutError = [&](std::exception_ptr error) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            errors << QString::fromUtf8(e.what());
        }
    };
    viewer.startGenerating();
    QTRY_VERIFY_WITH_TIMEOUT(!viewer.generating(), 20000);
    QTest::qWait(100);
    QCOMPARE(errors, QStringList{"row 300 is wrong"});
    QCOMPARE(viewer.pageCount(), 0);
}

// A report printed from a window asks the system print dialog over that window: its child, so it
// is centred over it and stays above it, and modal.
void TestViewer::printDialogOpensOverTheAskingWindow()
{
    Listing l(10);
    QWidget window;
    window.setGeometry(0, 0, 300, 200); // far from the screen's centre
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QWidget* parent = nullptr;
    bool modal = false;
    QRect shown;
    QTimer::singleShot(0, &window, [&] {
        auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        if (!QTest::qWaitForWindowExposed(dialog))
            qWarning("the print dialog never showed");
        parent = dialog->parentWidget();
        modal = dialog->isModal();
        shown = dialog->frameGeometry();
        dialog->reject();
    });
    l.report.setDevice(DeviceType::Printer);
    l.report.print();
    QVERIFY(parent);
    QCOMPARE(parent->window(), &window);
    QVERIFY(modal);
    QVERIFY2(window.frameGeometry().contains(shown.center()),
             qPrintable(QStringLiteral("dialog centred at %1,%2")
                            .arg(shown.center().x())
                            .arg(shown.center().y())));
}

QTEST_MAIN(TestViewer)
#include "tst_viewer.moc"
