// The preview window driven by real keys and clicks while its modal loop runs: opening at page 1
// with page width, going to a typed page, paging with the scroll keys and the wheel,
// Ctrl+Home/End, zoom choices, Esc (in the window and in the open zoom list), the menu shortcuts,
// the print dialog over the window and errors reaching the exception hook with the window left
// open; and a report laid out in the background (its rows slowed by the test): page 1 while the
// rest follows, a typed page waited for, "Cancelar" closing the window, a late error told once.
#include "forms/base/U_Preview.h"

#include "../../support/ListingReport.h"
#include "../RealInput.h"
#include "PreviewRun.h"
#include "controls/NumEdit.h"
#include "core/Errors.h"
#include "core/FormatSettings.h"
#include "module/Application.h"
#include "report/Pipeline.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QPrintDialog>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyleOptionComboBox>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolButton>

using namespace qelta::report;
using qelta::Variant;

namespace {

using fixture::runPreview;

// Lines of 4.5 mm: 600 rows make 10 pages.
template <class Rows> struct PreviewListing : fixture::ListingOf<Rows> {
    explicit PreviewListing(int count)
        : fixture::ListingOf<Rows>(count, 4.5)
    {
    }
};
using Listing = PreviewListing<MemoryPipeline>;
using SlowListing = PreviewListing<fixture::SlowRows>; // 600 rows, some 0.6 s

} // namespace

class TestPreview : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void opensOnFirstPageAtPageWidth();
    void typedPageAndEnterShowsIt();
    void pageFieldShowsThePageShown_data();
    void pageFieldShowsThePageShown();
    void pageFieldHoldsFiveDigits_data();
    void pageFieldHoldsFiveDigits();
    void pageKeysCrossPages();
    void homeAndEndKeys_data();
    void homeAndEndKeys();
    void buttonsNavigate();
    void zoomChoicesKeepFocusAndDoNotRegenerate();
    void escClosesThroughSair_data();
    void escClosesThroughSair();
    void escClosesAnOpenZoomListOnly();
    void zoomListShowsItsWholeTexts();
    void noHorizontalScrollBarAtPageWidth();
    void wheelGoesOnAcrossPages();
    void menuShortcutsMoveFocus();
    void printShowsSystemDialog();
    void fractionInPageFieldIsAConversionError();
    void generationErrorKeepsWindowOpen();
    void firstPageWhileLayingOutAndCancel();
    void typedPageNotLaidOutIsWaitedFor();
    void lateLayoutErrorReachesTheHookOnce();

private:
    QStringList errors_;
};

void TestPreview::initTestCase()
{
    qelta::formatSettings() = qelta::FormatSettings::fromLocaleName("pt_BR.UTF-8", "pt_BR.UTF-8");
    qelta::module::Application::instance().setOnException(
        [this](QObject*, const std::exception& e) { errors_ << QString::fromUtf8(e.what()); });
}

void TestPreview::init()
{
    errors_.clear();
}

void TestPreview::cleanup()
{
    QVERIFY2(errors_.isEmpty() || QTest::currentTestFailed() ||
                 QByteArray(QTest::currentTestFunction()).contains("Error"),
             qPrintable(errors_.join('\n')));
}

void TestPreview::opensOnFirstPageAtPageWidth()
{
    Listing l(250);
    TF_Preview form;
    QCOMPARE(F_Preview, &form);
    runPreview(form, l.report, [&] {
        QVERIFY(form.executed());
        QVERIFY(form.windowState() & Qt::WindowMaximized);
        QCOMPARE(form.windowTitle(), QStringLiteral("Visualização"));
        QVERIFY(form.NumEdit1->hasFocus());
        QCOMPARE(form.ppViewer1->absolutePageNo(), 1);
        QVERIFY(form.ppViewer1->pageCount() >= 4);
        QCOMPARE(form.NumEdit1->text(), QStringLiteral("1"));
        QCOMPARE(form.AdrockComboBox1->currentText(), QStringLiteral("Largura da Página"));
        QCOMPARE(form.ppViewer1->zoomSetting(), ZoomSetting::PageWidth);
        QCOMPARE(form.L_Status->text(),
                 QStringLiteral("Página 1 de %1").arg(form.ppViewer1->pageCount()));
        // Page width: the page fills the scroll box across, less the dead space on both sides.
        const int viewport = form.ppViewer1->scrollBox()->viewport()->width();
        const int page = form.ppViewer1->pageImage().width();
        QVERIFY2(page > viewport - 2 * 30 - 25 && page <= viewport - 2 * 30,
                 qPrintable(QStringLiteral("%1 in %2").arg(page).arg(viewport)));
    });
    QCOMPARE(l.generated, 1);
}

void TestPreview::typedPageAndEnterShowsIt()
{
    Listing l(250);
    TF_Preview form;
    runPreview(form, l.report, [&] {
        QTest::keyClicks(form.NumEdit1, "3"); // replaces the selected text
        QTest::keyClick(form.NumEdit1, Qt::Key_Return);
        QCOMPARE(form.ppViewer1->absolutePageNo(), 3);
        QCOMPARE(form.NumEdit1->text(), QStringLiteral("3"));
        QCOMPARE(form.L_Status->text(),
                 QStringLiteral("Página 3 de %1").arg(form.ppViewer1->pageCount()));
    });
}

void TestPreview::pageFieldShowsThePageShown_data()
{
    QTest::addColumn<int>("from");      // the page shown before; -1: the last
    QTest::addColumn<QString>("entry"); // "\b" is Backspace: it empties the selected field
    QTest::addColumn<bool>("pasted");   // through the clipboard and Ctrl+V, else typed
    QTest::addColumn<int>("leaveBy");   // the key that ends the entry
    QTest::addColumn<int>("shown");     // -1: the last page
    const int enter = Qt::Key_Return;
    const int tab = Qt::Key_Tab;
    QTest::newRow("page") << 1 << "3" << false << enter << 3;
    QTest::newRow("page-tab") << 1 << "3" << false << tab << 3;
    QTest::newRow("past-int") << 1 << "4294967299" << false << enter << -1;
    QTest::newRow("past-int-tab") << 1 << "4294967299" << false << tab << -1;
    QTest::newRow("twenty-digits") << 1 << "99999999999999999999" << false << enter << -1;
    QTest::newRow("past-last-on-last") << -1 << "99" << false << enter << -1;
    QTest::newRow("past-last-on-last-tab") << -1 << "99" << false << tab << -1;
    QTest::newRow("negative-pasted-on-first") << 1 << "-3" << true << enter << 1;
    QTest::newRow("zero") << 3 << "0" << false << enter << 1;
    QTest::newRow("emptied-on-first") << 1 << "\b" << false << enter << 1;
}

// Whatever number the operator types or pastes, the viewer shows a page of the report, and the
// field then holds the number of the page shown. Leaving the field goes to the page as Enter does.
void TestPreview::pageFieldShowsThePageShown()
{
    QFETCH(int, from);
    QFETCH(QString, entry);
    QFETCH(bool, pasted);
    QFETCH(int, leaveBy);
    QFETCH(int, shown);
    if (pasted) {
        QApplication::clipboard()->setText(entry);
        if (QApplication::clipboard()->text() != entry)
            QSKIP("no clipboard on this platform");
    }
    Listing l(250);
    TF_Preview form;
    runPreview(form, l.report, [&] {
        const int last = form.ppViewer1->pageCount();
        QVERIFY(last >= 4);
        form.ppViewer1->gotoPage(from < 0 ? last : from);
        TNumEdit* field = form.NumEdit1;
        QCOMPARE(field->selectedText(), field->text()); // what is typed replaces it
        if (pasted)
            QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        else
            QTest::keyClicks(field, entry);
        QCOMPARE(field->text(), entry == QStringLiteral("\b") ? QString() : entry);
        QTest::keyClick(field, Qt::Key(leaveBy));
        QCOMPARE(field->hasFocus(), leaveBy != Qt::Key_Tab);
        const int page = shown < 0 ? last : shown;
        QCOMPARE(form.ppViewer1->absolutePageNo(), page);
        QCOMPARE(field->text(), QString::number(page));
        QCOMPARE(form.L_Status->text(), QStringLiteral("Página %1 de %2").arg(page).arg(last));
    });
}

void TestPreview::pageFieldHoldsFiveDigits_data()
{
    QTest::addColumn<int>("page");
    QTest::newRow("7868") << 7868;
    QTest::newRow("99999") << 99999;
}

// The page field shows every digit of a page number up to five digits, typed plainly while it has
// the focus or painted with its thousands separator when not, and the buttons beside it and the
// zoom panel keep clear of it.
void TestPreview::pageFieldHoldsFiveDigits()
{
    QFETCH(int, page);
    TF_Preview form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    TNumEdit* field = form.NumEdit1;
    field->setValue(page);
    const QFontMetrics metrics(field->font());
    const int room = field->textRect().width();
    QCOMPARE(field->text(), QString::number(page));
    for (const QString& shown : {field->text(), field->paintedText()}) {
        const int width = metrics.horizontalAdvance(shown);
        QVERIFY2(width <= room,
                 qPrintable(QStringLiteral("%1: %2 px in %3").arg(shown).arg(width).arg(room)));
    }
    QVERIFY(form.SpeedButton4->geometry().right() < field->geometry().left());
    QVERIFY(field->geometry().right() < form.SpeedButton5->geometry().left());
    QVERIFY(form.Panel2->rect().contains(form.SpeedButton6->geometry()));
    QVERIFY(form.Panel2->geometry().right() < form.Panel3->geometry().left());
    QVERIFY(form.Panel4->rect().contains(form.Panel3->geometry()));
}

void TestPreview::pageKeysCrossPages()
{
    Listing l(250);
    TF_Preview form;
    runPreview(form, l.report, [&] {
        QScrollBar* v = form.ppViewer1->scrollBox()->verticalScrollBar();
        QVERIFY(v->maximum() > 10 * v->singleStep());
        form.ppViewer1->gotoPage(2);
        QTest::keyClick(form.NumEdit1, Qt::Key_PageDown);
        QCOMPARE(form.ppViewer1->absolutePageNo(), 2);
        QCOMPARE(v->value(), 10 * v->singleStep());
        v->setValue(v->maximum());
        QTest::keyClick(form.NumEdit1, Qt::Key_PageDown);
        QCOMPARE(form.ppViewer1->absolutePageNo(), 3);
        QCOMPARE(v->value(), 0);
        QCOMPARE(form.NumEdit1->value(), 3.0L);
        QTest::keyClick(form.NumEdit1, Qt::Key_PageUp);
        QCOMPARE(form.ppViewer1->absolutePageNo(), 2);
        QCOMPARE(v->value(), v->maximum());
        QTest::keyClick(form.NumEdit1, Qt::Key_PageUp);
        QCOMPARE(form.ppViewer1->absolutePageNo(), 2);
        QCOMPARE(v->value(), v->maximum() - 10 * v->singleStep());
        QTest::keyClick(form.NumEdit1, Qt::Key_Up);
        QCOMPARE(v->value(), v->maximum() - 11 * v->singleStep());
        QTest::keyClick(form.NumEdit1, Qt::Key_Down);
        QCOMPARE(v->value(), v->maximum() - 10 * v->singleStep());
    });
}

void TestPreview::homeAndEndKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("page");         // -1: the last page
    QTest::addColumn<QString>("position"); // "top", "bottom", "middle"
    QTest::newRow("ctrl-end") << int(Qt::Key_End) << int(Qt::ControlModifier) << -1 << "middle";
    QTest::newRow("end") << int(Qt::Key_End) << 0 << 2 << "bottom";
    QTest::newRow("ctrl-home") << int(Qt::Key_Home) << int(Qt::ControlModifier) << 1 << "middle";
    QTest::newRow("home") << int(Qt::Key_Home) << 0 << 2 << "top";
    QTest::newRow("ctrl-shift-end-scrolls")
        << int(Qt::Key_End) << int(Qt::ControlModifier | Qt::ShiftModifier) << 2 << "bottom";
}

void TestPreview::homeAndEndKeys()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, page);
    QFETCH(QString, position);
    Listing l(250);
    TF_Preview form;
    runPreview(form, l.report, [&] {
        QScrollBar* v = form.ppViewer1->scrollBox()->verticalScrollBar();
        form.ppViewer1->gotoPage(2);
        const int middle = v->maximum() / 2;
        v->setValue(middle);
        QTest::keyClick(form.NumEdit1, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(form.ppViewer1->absolutePageNo(), page < 0 ? form.ppViewer1->pageCount() : page);
        QCOMPARE(v->value(), position == "top" ? 0 : position == "bottom" ? v->maximum() : middle);
    });
}

void TestPreview::buttonsNavigate()
{
    Listing l(250);
    TF_Preview form;
    runPreview(form, l.report, [&] {
        const int last = form.ppViewer1->pageCount();
        const std::pair<QToolButton*, int> steps[] = {
            {form.SpeedButton5, 2},    {form.SpeedButton5, 3},        {form.SpeedButton6, last},
            {form.SpeedButton5, last}, {form.SpeedButton4, last - 1}, {form.SpeedButton3, 1},
            {form.SpeedButton4, 1}};
        for (const auto& [button, page] : steps) {
            QTest::mouseClick(button, Qt::LeftButton);
            QCOMPARE(form.ppViewer1->absolutePageNo(), page);
            QCOMPARE(form.NumEdit1->text(), QString::number(page));
        }
    });
}

void TestPreview::zoomChoicesKeepFocusAndDoNotRegenerate()
{
    Listing l(250);
    TF_Preview form;
    runPreview(form, l.report, [&] {
        auto choose = [&](Qt::Key key) {
            QTest::keyClick(form.NumEdit1, Qt::Key_Z, Qt::ControlModifier); // menu "Zoom"
            QVERIFY(form.AdrockComboBox1->hasFocus());
            QTest::keyClick(form.AdrockComboBox1, key);
            QVERIFY(form.NumEdit1->hasFocus());
        };
        choose(Qt::Key_Down);
        QCOMPARE(form.AdrockComboBox1->currentText(), QStringLiteral("Página Inteira"));
        QCOMPARE(form.ppViewer1->zoomSetting(), ZoomSetting::WholePage);
        const QSize viewport = form.ppViewer1->scrollBox()->maximumViewportSize();
        QVERIFY(form.ppViewer1->pageImage().height() <= viewport.height() - 60);

        choose(Qt::Key_Down);
        QCOMPARE(form.AdrockComboBox1->currentText(), QStringLiteral("Tamanho Normal"));
        QCOMPARE(form.ppViewer1->effectiveZoom(), 100.0);
        const QSize normal = form.ppViewer1->pageImage().size();
        choose(Qt::Key_End);
        QCOMPARE(form.ppViewer1->effectiveZoom(), 150.0);
        choose(Qt::Key_Up);
        QCOMPARE(form.AdrockComboBox1->currentText(), QStringLiteral("100%"));
        QCOMPARE(form.ppViewer1->effectiveZoom(), 100.0);
        QCOMPARE(form.ppViewer1->pageImage().size(), normal);
        // A4 at 100%: 210 mm across at the screen's resolution.
        QCOMPARE(normal.width(), qRound(210 / 25.4 * form.logicalDpiX()));
    });
    QCOMPARE(l.generated, 1);
}

void TestPreview::escClosesThroughSair_data()
{
    QTest::addColumn<bool>("fromZoomList");
    QTest::newRow("page-field") << false;
    QTest::newRow("zoom-list") << true;
}

void TestPreview::escClosesThroughSair()
{
    QFETCH(bool, fromZoomList);
    Listing l(10);
    TF_Preview form;
    QSignalSpy sair(form.B_Sair, &QToolButton::clicked);
    bool closedByEsc = false;
    runPreview(form, l.report, [&] {
        QWidget* target = form.NumEdit1;
        if (fromZoomList) {
            form.AdrockComboBox1->setFocus();
            target = form.AdrockComboBox1;
        }
        QTest::keyClick(target, Qt::Key_Escape);
        closedByEsc = !form.isVisible();
    });
    QVERIFY(closedByEsc);
    QCOMPARE(sair.count(), 1);
}

// Esc in the open zoom list closes the list, as Esc does in any drop-down list; the preview, whose
// report may have taken minutes to generate, stays. Esc once the list is closed closes it.
void TestPreview::escClosesAnOpenZoomListOnly()
{
    Listing l(10);
    TF_Preview form;
    QSignalSpy sair(form.B_Sair, &QToolButton::clicked);
    bool stayed = false;
    bool closedAfter = false;
    runPreview(form, l.report, [&] {
        QVERIFY(fixture::input::click(form.AdrockComboBox1));
        QWidget* list = form.AdrockComboBox1->view()->window();
        QTRY_VERIFY(list->isVisible() && QApplication::activePopupWidget() == list);
        QVERIFY(fixture::input::key(Qt::Key_Escape));
        QTRY_VERIFY(!list->isVisible());
        QTest::qWait(300); // the window's Esc, if it came, would have closed it by now
        stayed = form.isVisible() && sair.count() == 0;
        QVERIFY(fixture::input::key(Qt::Key_Escape));
        QTRY_VERIFY(!form.isVisible());
        closedAfter = true;
    });
    QVERIFY(stayed);
    QVERIFY(closedAfter);
    QCOMPARE(sair.count(), 1);
}

// The longest zoom item is read whole in the closed list, and the list stays inside its panel.
void TestPreview::zoomListShowsItsWholeTexts()
{
    TF_Preview form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QComboBox* zoom = form.AdrockComboBox1;
    QStyleOptionComboBox option;
    option.initFrom(zoom);
    option.editable = false;
    const QRect field = zoom->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                      QStyle::SC_ComboBoxEditField, zoom);
    for (int i = 0; i < zoom->count(); ++i)
        QVERIFY2(zoom->fontMetrics().horizontalAdvance(zoom->itemText(i)) <= field.width(),
                 qPrintable(zoom->itemText(i)));
    QVERIFY(form.Panel3->rect().contains(zoom->geometry()));
    QVERIFY(form.Panel4->rect().contains(form.Panel3->geometry()));
    QVERIFY(form.Panel3->geometry().left() > form.Panel2->geometry().right());
}

// At page width the page fits the width: no horizontal scroll bar.
void TestPreview::noHorizontalScrollBarAtPageWidth()
{
    Listing l(250);
    TF_Preview form;
    runPreview(form, l.report, [&] {
        QScrollBar* h = form.ppViewer1->scrollBox()->horizontalScrollBar();
        QCOMPARE(form.ppViewer1->zoomSetting(), ZoomSetting::PageWidth);
        QTRY_VERIFY(form.ppViewer1->scrollBox()->verticalScrollBar()->isVisible());
        QTRY_VERIFY(!h->isVisible());
        QCOMPARE(h->maximum(), 0);
    });
}

// The wheel over the page scrolls it; at the bottom it goes on to the top of the next page, at
// the top back to the bottom of the previous one, as Page Down and Page Up do, and at either end
// of the report it stays.
void TestPreview::wheelGoesOnAcrossPages()
{
    Listing l(250);
    TF_Preview form;
    runPreview(form, l.report, [&] {
        QWidget* page = form.ppViewer1->scrollBox()->viewport();
        QScrollBar* v = form.ppViewer1->scrollBox()->verticalScrollBar();
        QVERIFY(v->maximum() > 0);
        form.ppViewer1->gotoPage(2);
        QVERIFY(fixture::input::wheel(page, -1)); // in the page: it scrolls
        QTRY_VERIFY(v->value() > 0);
        QCOMPARE(form.ppViewer1->absolutePageNo(), 2);
        v->setValue(v->maximum());
        QVERIFY(fixture::input::wheel(page, -1));
        QTRY_COMPARE(form.ppViewer1->absolutePageNo(), 3);
        QCOMPARE(v->value(), 0);
        QCOMPARE(form.NumEdit1->value(), 3.0L);
        QVERIFY(fixture::input::wheel(page, 1));
        QTRY_COMPARE(form.ppViewer1->absolutePageNo(), 2);
        QCOMPARE(v->value(), v->maximum());
        // At the first page's top and the last page's bottom nothing moves.
        form.ppViewer1->firstPage();
        v->setValue(0);
        QVERIFY(fixture::input::wheel(page, 1));
        QTest::qWait(100);
        QCOMPARE(form.ppViewer1->absolutePageNo(), 1);
        QCOMPARE(v->value(), 0);
        form.ppViewer1->lastPage();
        v->setValue(v->maximum());
        QVERIFY(fixture::input::wheel(page, -1));
        QTest::qWait(100);
        QCOMPARE(form.ppViewer1->absolutePageNo(), form.ppViewer1->pageCount());
        QCOMPARE(v->value(), v->maximum());
    });
    QCOMPARE(l.generated, 1);
}

void TestPreview::menuShortcutsMoveFocus()
{
    Listing l(10);
    TF_Preview form;
    runPreview(form, l.report, [&] {
        QTest::keyClick(form.NumEdit1, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(form.AdrockComboBox1->hasFocus());
        QTest::keyClick(form.AdrockComboBox1, Qt::Key_G, Qt::ControlModifier);
        QVERIFY(form.NumEdit1->hasFocus());
        QCOMPARE(form.NumEdit1->selectedText(), QStringLiteral("1"));
        const QList<QAction*> items = form.PopupMenu1->actions();
        QStringList texts;
        for (QAction* a : items)
            texts << (a->isSeparator() ? QStringLiteral("-")
                                       : a->text() + ' ' + a->shortcut().toString());
        QCOMPARE(texts, (QStringList{"Imprime Ctrl+P", "-", "Ir para página ... Ctrl+G",
                                     "Zoom Ctrl+Z", "-", "Sair Esc"}));
        // A right click anywhere, the page field included, opens the window's menu (the event
        // the platform turns a right click into).
        const QPoint at = form.NumEdit1->rect().center();
        QContextMenuEvent click(QContextMenuEvent::Mouse, at, form.NumEdit1->mapToGlobal(at));
        QApplication::sendEvent(form.NumEdit1, &click);
        QVERIFY(form.PopupMenu1->isVisible());
        form.PopupMenu1->close();
    });
    QCOMPARE(l.generated, 1);
}

void TestPreview::printShowsSystemDialog()
{
    Listing l(250);
    TF_Preview form;
    QSignalSpy imprime(form.B_Imprime, &QToolButton::clicked);
    QString dialogSeen;
    int maxPage = 0;
    bool overThePreview = false;
    runPreview(form, l.report, [&] {
        // The dialog runs its own modal loop; cancel it from inside that loop.
        QTimer::singleShot(0, &form, [&] {
            if (auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget())) {
                dialogSeen = dialog->metaObject()->className();
                maxPage = dialog->maxPage();
                // The preview's child, modal, and on the screen over it.
                QVERIFY(QTest::qWaitForWindowExposed(dialog));
                overThePreview = dialog->parentWidget() &&
                                 dialog->parentWidget()->window() == &form && dialog->isModal() &&
                                 form.frameGeometry().contains(dialog->frameGeometry().center());
                dialog->reject();
            }
        });
        QTest::keyClick(form.NumEdit1, Qt::Key_P, Qt::ControlModifier); // menu "Imprime"
        QVERIFY(form.isVisible());
        QCOMPARE(form.L_Status->text(),
                 QStringLiteral("Página 1 de %1").arg(form.ppViewer1->pageCount()));
    });
    QCOMPARE(imprime.count(), 1);
    QCOMPARE(dialogSeen, QStringLiteral("QPrintDialog"));
    QVERIFY(maxPage >= 4);
    QVERIFY(overThePreview);
    QCOMPARE(l.generated, 1); // prints the pages shown, not a new run
}

void TestPreview::fractionInPageFieldIsAConversionError()
{
    Listing l(250);
    TF_Preview form;
    runPreview(form, l.report, [&] {
        form.NumEdit1->setText(QStringLiteral("2,5")); // as a paste would leave it
        QTest::keyClick(form.NumEdit1, Qt::Key_Return);
        QCOMPARE(errors_, QStringList{"'2,5' is not a valid integer value"});
        QVERIFY(form.isVisible());
        QCOMPARE(form.ppViewer1->absolutePageNo(), 1);
    });
}

void TestPreview::generationErrorKeepsWindowOpen()
{
    Listing l(10);
    l.report.detail().add<DBText>("ppDBText9", MmRect{30, 0, 20, 4}, "MISSING", font(8));
    TF_Preview form;
    runPreview(form, l.report, [&] {
        QCOMPARE(errors_.size(), 1);
        QVERIFY(errors_.first().contains("'MISSING' not found"));
        QVERIFY(form.isVisible());
        QVERIFY(!form.executed());
        QCOMPARE(form.ppViewer1->pageCount(), 0);
    });
}

void TestPreview::firstPageWhileLayingOutAndCancel()
{
    SlowListing l(600);
    TF_Preview form;
    runPreview(form, l.report, [&] {
        QTRY_COMPARE(form.ppViewer1->absolutePageNo(), 1);
        QVERIFY(form.ppViewer1->generating());
        QCOMPARE(form.NumEdit1->text(), QStringLiteral("1"));
        QVERIFY2(form.L_Status->text().startsWith(QStringLiteral("Página 1 de ... - ")),
                 qPrintable(form.L_Status->text()));
        QVERIFY(form.B_Cancelar->isVisible());
        QTest::mouseClick(form.B_Cancelar, Qt::LeftButton);
        QVERIFY(!form.isVisible());
    });
    QVERIFY(form.cancelled());
    QVERIFY(!form.ppViewer1->generating());
    QVERIFY(!l.report.document());
}

void TestPreview::typedPageNotLaidOutIsWaitedFor()
{
    SlowListing l(600);
    TF_Preview form;
    runPreview(form, l.report, [&] {
        QTRY_COMPARE(form.ppViewer1->absolutePageNo(), 1);
        QVERIFY(form.ppViewer1->pageCount() < 9);
        QTest::keyClicks(form.NumEdit1, "9");
        QTest::keyClick(form.NumEdit1, Qt::Key_Return);
        QCOMPARE(form.ppViewer1->absolutePageNo(), 1);
        QCOMPARE(form.ppViewer1->awaitedPage(), 9);
        QTRY_COMPARE_WITH_TIMEOUT(form.ppViewer1->absolutePageNo(), 9, 20000);
        QCOMPARE(form.NumEdit1->text(), QStringLiteral("9"));
        QTRY_VERIFY_WITH_TIMEOUT(!form.ppViewer1->generating(), 20000);
        QCOMPARE(form.L_Status->text(),
                 QStringLiteral("Página 9 de %1").arg(form.ppViewer1->pageCount()));
        QVERIFY(!form.B_Cancelar->isVisible());
    });
    QVERIFY(!form.cancelled());
}

void TestPreview::lateLayoutErrorReachesTheHookOnce()
{
    SlowListing l(600);
    int printed = 0;
    l.report.detail().beforePrint = [&](Band&) {
        if (++printed == 400)
            throw qelta::Error(QStringLiteral("row 400 is wrong"));
    };
    TF_Preview form;
    runPreview(form, l.report, [&] {
        QTRY_COMPARE(form.ppViewer1->absolutePageNo(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!form.ppViewer1->generating(), 20000);
        QTest::qWait(100);
        QCOMPARE(errors_, QStringList{"row 400 is wrong"});
        QVERIFY(form.isVisible());
        QVERIFY(!form.B_Cancelar->isVisible());
    });
}

QTEST_MAIN(TestPreview)
#include "tst_u_preview.moc"
