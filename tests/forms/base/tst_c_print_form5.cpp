// The report-form base driven by real clicks and keys: the guard against a second click while a
// report handler runs (from either button, released after a normal end, the silent abort and an
// error), the leave logic of the focused field before the handler, Enter in an edit, a memo and a
// grid, the tool bar's texts in the three languages, a form with no handler, and the preview
// window released after it closes.
#include "forms/base/C_Print_Form5.h"

#include "core/Errors.h"
#include "data/U_Datamodule_Library.h"
#include "forms/base/U_Preview.h"
#include "module/Application.h"
#include "report/Pipeline.h"
#include "report/Report.h"

#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <algorithm>

using qelta::module::Application;

namespace {

// A report window as a derived report defines it: filter fields and one handler for both buttons.
class TestReport : public TF_Print_Form5 {
public:
    // How the handler finishes: a plain return, a thrown qelta::Abort or a thrown qelta::Error.
    // Data rows carry it as an int and the test casts it back.
    enum class Ending { Normal, Abort, Error };

    // The children are created in the order first, memo, grid, last, which is also Qt's default
    // tab order; the Enter test counts on memo following first. With bindHandler false both
    // OnClick slots stay empty.
    explicit TestReport(bool bindHandler = true) {
        setClientSize(400, 300);
        first = new QLineEdit(this);
        first->setGeometry(10, 50, 100, 20);
        memo = new QPlainTextEdit(this);
        memo->setGeometry(10, 80, 100, 50);
        grid = new QTableWidget(2, 3, this);
        grid->setGeometry(120, 50, 200, 100);
        last = new QLineEdit(this);
        last->setGeometry(10, 140, 100, 20);
        // The form watches the field itself, so eventFilter below can count how often it loses the
        // focus.
        first->installEventFilter(this);
        if (bindHandler) {
            B_Visualiza->OnClick = [this](QObject* sender) { Imprime_Visualiza(sender); };
            B_Imprime->OnClick = [this](QObject* sender) { Imprime_Visualiza(sender); };
        }
    }

    // The sender and the leave count are stored before anything can throw, so a test can read them
    // after an Abort or an Error too.
    void Imprime_Visualiza(QObject* sender) {
        senders << sender;
        leaveSeenByHandler = leaves;
        if (inside)
            std::exchange(inside, nullptr)(); // runs once: a nested run must not recurse
        if (ending == Ending::Abort)
            throw qelta::Abort();
        if (ending == Ending::Error)
            throw qelta::Error(QStringLiteral("falha do relatório"));
    }

    // Counts the times first loses the focus. It returns false so that the field still gets the
    // event and does its own leaving.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == first && event->type() == QEvent::FocusOut)
            ++leaves;
        return false;
    }

    QLineEdit* first;
    QPlainTextEdit* memo;
    QTableWidget* grid;
    QLineEdit* last;
    // One entry per handler run, in order; its size is how the tests count runs.
    QList<QObject*> senders;
    std::function<void()> inside; // what the handler does while it runs, once
    Ending ending = Ending::Normal;
    // Focus losses of first since the form was made. Activating windows can add to it, so a test
    // compares against a value taken just before its click.
    int leaves = 0;
    // The value of leaves when the handler last started; -1 until it has run, which no real count
    // can equal.
    int leaveSeenByHandler = -1;
};

// mouseClick delivers press and release before it returns, so whatever the handler did can be
// compared on the next line.
void click(QWidget* button) {
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
}

} // namespace

// Each test works on a form of its own, made and shown by init and destroyed by cleanup. What a
// handler throws is observed through the application's exception hook, not by a catch in the test.
class TestPrintForm5 : public QObject {
    Q_OBJECT

    std::unique_ptr<TestReport> form_;
    // Messages that reached the exception hook since the last init. Empty means that no error was
    // reported.
    QStringList hooked_;

    // Shown with the keyboard, as a desktop's window manager leaves a window it maps (a bare X
    // server has no window manager to do it).
    void show(TestReport* form) {
        form->show();
        form->activateWindow();
        // hasFocus() is true only inside the active window, so the focus and key tests depend on
        // this wait.
        QVERIFY(QTest::qWaitForWindowActive(form));
    }

private slots:
    // The hook is set once for the whole run; init empties the list it fills, so messages of one
    // test don't count in the next.
    void initTestCase() {
        Application::instance().setOnException(
            [this](QObject*, const std::exception& e) { hooked_ << qelta::messageOf(e); });
    }
    void init() {
        hooked_.clear();
        // Create passes its arguments on to the constructor and the caller owns the result. A new
        // form also resets senders, leaves and ending.
        form_.reset(TF_Print_Form5::Create<TestReport>());
        show(form_.get());
    }
    void cleanup() { form_.reset(); }

    void clickRunsTheHandlerWithTheButton_data() {
        QTest::addColumn<QString>("button");
        QTest::newRow("visualiza") << "B_Visualiza";
        QTest::newRow("imprime") << "B_Imprime";
    }
    void clickRunsTheHandlerWithTheButton() {
        QFETCH(QString, button);
        // The data row holds the button's object name, so renaming the object breaks this lookup.
        auto* b = form_->findChild<TSpeedButton*>(button);
        click(b);
        QCOMPARE(form_->senders, (QList<QObject*>{b}));
        QVERIFY(!form_->reportRunning());
    }

    void secondClickWhileRunningDoesNothing_data() {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::newRow("visualiza-visualiza") << "B_Visualiza"
                                             << "B_Visualiza";
        QTest::newRow("visualiza-imprime") << "B_Visualiza"
                                           << "B_Imprime";
        QTest::newRow("imprime-visualiza") << "B_Imprime"
                                           << "B_Visualiza";
    }
    // The second click is sent from inside the handler, while the first click's call is still on
    // the stack. It must leave senders at 1, and the same button must work again once the handler
    // has returned.
    void secondClickWhileRunningDoesNothing() {
        QFETCH(QString, first);
        QFETCH(QString, second);
        auto* firstButton = form_->findChild<TSpeedButton*>(first);
        auto* secondButton = form_->findChild<TSpeedButton*>(second);
        bool runningInside = false;
        // The lambda holds references to locals of this test. That works because it runs within
        // click(firstButton) below and the handler empties inside before calling it, so the last
        // click doesn't run it again.
        form_->inside = [&] {
            runningInside = form_->reportRunning();
            click(secondButton); // processed by the message loop while the handler runs
        };
        click(firstButton);
        QVERIFY(runningInside);
        QCOMPARE(form_->senders.size(), 1);
        QVERIFY(hooked_.isEmpty()); // the ignored click shows nothing
        // The count goes from 1 to 2 with this click alone: the ignored one was dropped, not kept
        // for later.
        click(secondButton);
        QCOMPARE(form_->senders.size(), 2);
    }

    // The column shown is what the exception hook should have received. An Abort leaves it empty,
    // just like a normal end; an Error leaves its message.
    void guardIsReleasedOnEveryEnding_data() {
        QTest::addColumn<int>("ending");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("normal") << int(TestReport::Ending::Normal) << QStringList{};
        QTest::newRow("silent-abort") << int(TestReport::Ending::Abort) << QStringList{};
        QTest::newRow("error") << int(TestReport::Ending::Error)
                               << QStringList{"falha do relatório"};
    }
    void guardIsReleasedOnEveryEnding() {
        QFETCH(int, ending);
        QFETCH(QStringList, shown);
        form_->ending = TestReport::Ending(ending);
        click(form_->B_Visualiza);
        QCOMPARE(hooked_, shown);
        QVERIFY(!form_->reportRunning());
        // The second run has to end plainly, or its own error would blur the result. It comes from
        // the other button, so a guard still held after the first run would leave senders at 1.
        form_->ending = TestReport::Ending::Normal;
        click(form_->B_Imprime);
        QCOMPARE(form_->senders.size(), 2);
    }

    // The tool bar buttons take no focus on a click, so the field would keep it if the form did
    // not take it away before calling OnClick. The handler must see exactly one more leave than
    // before the click, for example 1 where it was 0.
    void focusedFieldIsLeftBeforeTheHandler() {
        form_->first->setFocus();
        // Focus may arrive with a later event, so the check is repeated for a while instead of
        // made once.
        QTRY_VERIFY(form_->first->hasFocus());
        const int before = form_->leaves;
        click(form_->B_Visualiza);
        QCOMPARE(form_->leaveSeenByHandler, before + 1);
        QVERIFY(!form_->first->hasFocus());
    }

    // Enter has to act as a move and nothing else: the text stays "12" and the focus goes to memo,
    // the next control in tab order.
    void enterInAnEditMovesToTheNextControl() {
        form_->first->setFocus();
        QTRY_VERIFY(form_->first->hasFocus());
        form_->first->setText(QStringLiteral("12"));
        QTest::keyClick(form_->first, Qt::Key_Return);
        QCOMPARE(form_->first->text(), QStringLiteral("12"));
        QVERIFY(form_->memo->hasFocus());
    }

    // A memo needs Enter for itself, so here the form must not turn it into a move: the text
    // becomes two lines and the focus stays.
    void enterInAMemoInsertsALineBreak() {
        form_->memo->setFocus();
        QTRY_VERIFY(form_->memo->hasFocus());
        QTest::keyClicks(form_->memo, QStringLiteral("1411"));
        QTest::keyClick(form_->memo, Qt::Key_Return);
        QTest::keyClicks(form_->memo, QStringLiteral("2017"));
        QCOMPARE(form_->memo->toPlainText(), QStringLiteral("1411\n2017"));
        QVERIFY(form_->memo->hasFocus());
    }

    // The grid has columns 0 to 2, so Enter in column 2 has no next one and goes back to column 0.
    void enterInAGridMovesOneColumnAndWraps_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::newRow("first-to-second") << 0 << 1;
        QTest::newRow("last-to-first") << 2 << 0;
    }
    void enterInAGridMovesOneColumnAndWraps() {
        QFETCH(int, from);
        QFETCH(int, to);
        form_->grid->setFocus();
        QTRY_VERIFY(form_->grid->hasFocus());
        // Row 1 is the last row and has to stay current in both cases: wrapping changes the column
        // and not the row.
        form_->grid->setCurrentCell(1, from);
        QTest::keyClick(form_->grid, Qt::Key_Return);
        QCOMPARE(form_->grid->currentRow(), 1);
        QCOMPARE(form_->grid->currentColumn(), to);
        QVERIFY(form_->grid->hasFocus());
    }

    // With key preview off the form no longer handles Enter ahead of the control. A QLineEdit
    // doesn't pass the focus on at Return by itself, so the focus stays.
    void keyPreviewOffLeavesEnterToTheControl() {
        form_->setKeyPreview(false);
        form_->first->setFocus();
        QTRY_VERIFY(form_->first->hasFocus());
        QTest::keyClick(form_->first, Qt::Key_Return);
        QVERIFY(form_->first->hasFocus());
    }

    // Captions are listed as window title, Visualiza, Imprime, Envia, Sair, and hints as the same
    // four buttons without the title. The "&" marks the shortcut letter and is part of what text()
    // returns.
    void textsFollowTheLanguage_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<QStringList>("captions");
        QTest::addColumn<QStringList>("hints");
        QTest::newRow("portuguese")
            << 1 << QStringList{"Relatorio", "&Visualiza", "&Imprime", "&Envia", "&Sair"}
            << QStringList{"Exibir o relatório em vídeo", "Imprimir o relatório", "Enviar E-mail",
                           "Fechar a janela"};
        QTest::newRow("spanish") << 2
                                 << QStringList{"Reporte", "&Ver", "&Imprime", "&Envia", "&Salir"}
                                 << QStringList{"Vea el informe en video", "Imprimir el informe",
                                                "Enviar correo", "Cierre la ventana"};
        QTest::newRow("english") << 3 << QStringList{"Report", "&View", "&Print", "&Send", "E&xit"}
                                 << QStringList{"View the report on video", "Print the report",
                                                "Send E-mail", "Close the window"};
    }
    // The form is built under language 1 and switched afterwards, so the test shows that an
    // existing form follows the dispatcher. The form is declared after data and is therefore
    // destroyed before it.
    void textsFollowTheLanguage() {
        QFETCH(int, language);
        QFETCH(QStringList, captions);
        QFETCH(QStringList, hints);
        TDataModule_Library data;
        DataModule_Library = &data;
        data.siLangDispatcher_Main.setActiveLanguage(1);
        std::unique_ptr<TF_Print_Form5> base(TF_Print_Form5::Create<TF_Print_Form5>());
        data.siLangDispatcher_Main.setActiveLanguage(language);
        // Cleared before the comparisons, because a failing QCOMPARE returns at once and would
        // leave the global pointing at a dead local.
        DataModule_Library = nullptr;
        QCOMPARE(
            (QStringList{base->windowTitle(), base->B_Visualiza->text(), base->B_Imprime->text(),
                         base->B_Envia->text(), base->B_Sair->text()}),
            captions);
        QCOMPARE((QStringList{base->B_Visualiza->toolTip(), base->B_Imprime->toolTip(),
                              base->B_Envia->toolTip(), base->B_Sair->toolTip()}),
                 hints);
    }

    void toolBarAsDesigned() {
        // Visualiza, Imprime, then Sair: the hidden Exportar and Envia leave no gap.
        const QRect visualiza = form_->B_Visualiza->geometry();
        QCOMPARE(visualiza.size(), QSize(65, 26));
        // Each button is 65 wide, so the second starts 65 to the right of the first and the third
        // 130.
        QCOMPARE(form_->B_Imprime->geometry(), visualiza.translated(65, 0));
        QCOMPARE(form_->B_Sair->geometry(), visualiza.translated(130, 0));
        QVERIFY(form_->B_Exportar->isHidden());
        QVERIFY(form_->B_Envia->isHidden());
        QCOMPARE(form_->Panel_ToolBar->geometry(), QRect(0, 0, 400, 37));
        // The focus test relies on this policy: a click alone must not move the focus.
        QCOMPARE(form_->B_Visualiza->focusPolicy(), Qt::NoFocus);
    }

    // The caption under the glyph is drawn whole inside the 26-pixel button: its letters reach
    // their full height and stop short of the bottom edge.
    void toolBarCaptionsAreNotCut() {
        for (TSpeedButton* button : {form_->B_Visualiza, form_->B_Imprime, form_->B_Sair}) {
            const QImage image = button->grab().toImage();
            // The glyph is taken as 16 wide and centred: in an image 65 wide, (65 - 16) / 2 = 24,
            // so columns 24 to 39 are skipped and blue in the glyph doesn't count as text.
            const int glyphLeft = (image.width() - 16) / 2;
            // Start values that any hit replaces; last still at -1 after the loops means that no
            // caption pixel was found.
            int first = image.height(), last = -1;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    const QColor c = image.pixelColor(x, y);
                    const bool besideGlyph = x < glyphLeft || x >= glyphLeft + 16;
                    // Counts clearly blue pixels as caption; pale ones at the letters' edges fall
                    // out, so the measured height is rather too small than too large.
                    if (besideGlyph && c.blue() > 90 && c.red() < 90 && c.green() < 90) {
                        first = std::min(first, y);
                        last = std::max(last, y);
                    }
                }
            const QString name = button->objectName();
            QVERIFY2(last >= 0, qPrintable(name));
            // The bottom row must be free of text: in an image 26 high, last may be 24 at most.
            QVERIFY2(last < image.height() - 1, qPrintable(name));
            QVERIFY2(last - first + 1 >= QFontMetrics(button->font()).capHeight(), qPrintable(name));
        }
    }

    // Both OnClick slots are empty here, and a click must cope with that: no run, no exception,
    // and the window stays open.
    void formWithoutHandlerDoesNothing() {
        std::unique_ptr<TestReport> plain(TF_Print_Form5::Create<TestReport>(false));
        show(plain.get());
        click(plain->B_Visualiza);
        click(plain->B_Imprime);
        QVERIFY(plain->senders.isEmpty());
        QVERIFY(plain->isVisible());
        QVERIFY(hooked_.isEmpty());
    }

    void sairClosesTheForm() {
        click(form_->B_Sair);
        // form_ still owns the form after it closes, so it can be asked here.
        QVERIFY(!form_->isVisible());
    }

    void previewIsReleasedAfterItCloses_data() {
        QTest::addColumn<bool>("fails");
        QTest::newRow("closed") << false;
        QTest::newRow("failing-report") << true;
    }
    // Preview runs a modal loop and doesn't return until the window closes, so the closing is set
    // up beforehand with timers. The QPointer turns null when the window is destroyed, which is
    // how the release is seen.
    void previewIsReleasedAfterItCloses() {
        QFETCH(bool, fails);
        qelta::report::Report report;
        qelta::report::MemoryPipeline rows(QStringLiteral("rows"), {"N"});
        rows.addRow({qelta::Variant::integer(1)});
        report.setPipeline(&rows);
        report.detail().height = 5;
        // The pipeline has the single field N, so binding the text to MISSING is what makes the
        // report fail.
        report.detail().add<qelta::report::DBText>("n", qelta::report::MmRect{0, 0, 20, 4},
                                                   fails ? "MISSING" : "N", qelta::report::font(8));
        QPointer<TF_Preview> shown;
        // A zero timer fires once an event loop runs, which is inside Preview. The second timer
        // has the window as its context, so it is dropped if the window goes first.
        QTimer::singleShot(0, [&] {
            shown = F_Preview;
            if (shown)
                QTimer::singleShot(50, shown, [&] { shown->done(0); });
        });
        bool threw = false;
        try {
            form_->Preview(form_->B_Visualiza, report);
        } catch (const std::exception&) {
            threw = true;
        }
        // Either the window was seen, or Preview threw; with neither, the null check below would
        // pass without having tested anything.
        QVERIFY(!shown.isNull() || threw);
        // The release may come with a later turn of the event loop, hence the repeated check.
        QTRY_VERIFY(shown.isNull());
    }
};

QTEST_MAIN(TestPrintForm5)
#include "tst_c_print_form5.moc"
