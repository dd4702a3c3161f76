// The form bases on real widgets: the tool-bar strip's geometry, the exit button and Esc (which
// runs whatever handler the button has), Enter moving between controls with its exceptions for
// memos and grids, and the pending messages handled while a window is created.
#include "forms/base/C_Form5.h"

#include "controls/GridTableView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// A working window with one control of each kind the Enter key treats differently.
class Form : public TF_Single_Form5 {
public:
    // The order of the add calls is the tab order, as Qt chains widgets in the order they are
    // created. The Enter tests depend on it: first leads to memo, and last wraps round to first. A
    // new control that takes the focus changes those expectations.
    Form() {
        setWindowTitle(QStringLiteral("Teste"));
        resize(500, 400);
        first = add(new QLineEdit(this), QStringLiteral("first"));
        memo = add(new QPlainTextEdit(this), QStringLiteral("memo"));
        grid = add(new QTableView(this), QStringLiteral("grid"));
        suite = add(new qelta::controls::GridTableView(this), QStringLiteral("suite"));
        last = add(new QLineEdit(this), QStringLiteral("last"));
        // Three columns allow both a plain step (1 to 2) and a wrap (2 to 0); the second row lets
        // the tests see that the row stays put.
        model.setRowCount(2);
        model.setColumnCount(3);
        grid->setModel(&model);
    }

    // The object name is how enterKey finds a control from its data row and names the one that has
    // the focus afterwards.
    template <typename W> W* add(W* w, const QString& name) {
        w->setObjectName(name);
        clientLayout()->addWidget(w);
        return w;
    }

    QStandardItemModel model;
    QLineEdit* first;
    QPlainTextEdit* memo;
    QTableView* grid;
    qelta::controls::GridTableView* suite;
    QLineEdit* last;
};

// Key and focus tests need an active window, not just a visible one. When the wait fails, QVERIFY
// records the failure but returns only from this helper, so the caller carries on.
void showActive(QWidget& w) {
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
}

} // namespace

class tst_C_Form5 : public QObject {
    Q_OBJECT

private slots:
    void rootWindowFrame() {
        TF_Global_Form5 form;
        QCOMPARE(form.windowTitle(), QStringLiteral("<Inserir um Título>"));
        QCOMPARE(form.size(), QSize(398, 210));
        QCOMPARE(form.minimumSize(), form.maximumSize()); // single fixed border
        QCOMPARE(form.font().family(), QStringLiteral("MS Sans Serif"));
        QCOMPARE(form.palette().color(QPalette::WindowText), QColor(Qt::white));
        form.show();
        // The strip is 37 high: the top panel takes 0 to 5, the tool bar 5 to 35, and the bevel
        // starts at 34 and ends at 37, covering the tool bar's last pixel row.
        QCOMPARE(form.Panel_ToolBar->geometry(), QRect(0, 0, 398, 37));
        QCOMPARE(form.Panel_TopToolBar->geometry(), QRect(0, 0, 398, 5));
        QCOMPARE(form.ToolBar1->geometry(), QRect(0, 5, 398, 30));
        QCOMPARE(form.Bevel_Panel->geometry(), QRect(0, 34, 398, 3));
        QCOMPARE(form.Panel_Separator_1->size(), QSize(1, 26));
        QCOMPARE(form.ToolBar1->palette().color(QPalette::Window), QColor(Qt::white));
        QVERIFY(form.ToolBar1->autoFillBackground());
        // Centred on the screen.
        const QPoint centre = form.screen()->availableGeometry().center();
        // Halving odd and even sizes rounds differently, so one pixel off in each direction is
        // accepted.
        QVERIFY((form.frameGeometry().center() - centre).manhattanLength() <= 2);
    }

    void exitButtonAndMenu() {
        Form form;
        QCOMPARE(form.B_Sair->text(), QStringLiteral("&Sair"));
        QCOMPARE(form.B_Sair->toolTip(), QStringLiteral("Fechar a tela"));
        QCOMPARE(form.B_Sair->size(), QSize(65, 26));
        QCOMPARE(form.B_Sair->focusPolicy(), Qt::NoFocus);
        QVERIFY(form.B_Sair->font().bold());
        QCOMPARE(form.B_Sair->palette().color(QPalette::ButtonText), QColor(0, 0, 128));
        QCOMPARE(form.B_Sair->parentWidget(), form.ToolBar1);
        // The menu holds this one action, whose Escape shortcut is what the next test exercises.
        QCOMPARE(form.PopupMenu3->actions(), QList<QAction*>{form.Sair1});
        QCOMPARE(form.Sair1->text(), QStringLiteral("&Sair"));
        QCOMPARE(form.Sair1->shortcut(), QKeySequence(Qt::Key_Escape));
        QCOMPARE(form.palette().color(QPalette::WindowText), QColor(Qt::black));
        QVERIFY(!(form.windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(form.windowFlags() & Qt::WindowMinimizeButtonHint);
        // 398 is the width at which the root window is fixed; a larger maximum shows that this
        // base lifts that limit.
        QVERIFY(form.maximumWidth() > 398); // sizeable

        showActive(form);
        // Positions are compared after showing, once the tool bar has laid out its children.
        QVERIFY(form.B_Sair->x() > form.Panel_Separator_1->x()); // after the separator
        QTest::mouseClick(form.B_Sair, Qt::LeftButton);
        QVERIFY(!form.isVisible());
    }

    void escRunsTheButtonsHandler_data() {
        QTest::addColumn<bool>("replaced");
        QTest::newRow("base-handler-closes") << false;
        QTest::newRow("replaced-handler-runs") << true;
    }
    // Esc must act through the button instead of closing the window directly. With the base
    // handler the window disappears; with a replaced one only the replacement runs, so the window
    // stays visible and the counter reads 1.
    void escRunsTheButtonsHandler() {
        QFETCH(bool, replaced);
        Form form;
        int replacement = 0;
        if (replaced) {
            // Without arguments this drops every connection from the button's signals, the closing
            // handler included; otherwise both handlers would run.
            form.B_Sair->disconnect();
            QObject::connect(form.B_Sair, &QAbstractButton::clicked, [&] { ++replacement; });
        }
        showActive(form);
        // The memo has the focus so that Esc is shown to work from inside a control that handles
        // keys itself.
        form.memo->setFocus();
        QTest::keyClick(form.memo, Qt::Key_Escape);
        QCOMPARE(form.isVisible(), replaced);
        QCOMPARE(replacement, replaced ? 1 : 0);
    }

    // The column values always refer to the plain grid, whichever control gets the key. In the
    // suite row, 1 staying 1 therefore also shows that Enter there leaves the other grid alone.
    void enterKey_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("column"); // the grid's current column before Enter
        QTest::addColumn<QString>("focusAfter");
        QTest::addColumn<int>("columnAfter");
        QTest::addColumn<QString>("memoText");
        QTest::newRow("edit-moves-on") << "first" << 0 << "memo" << 0 << "";
        QTest::newRow("memo-keeps-enter") << "memo" << 0 << "memo" << 0 << "\n";
        QTest::newRow("grid-next-column") << "grid" << 1 << "grid" << 2 << "";
        // Column 2 is the last of three, so Enter goes back to column 0 of the same row and the
        // focus stays in the grid.
        QTest::newRow("grid-last-to-first") << "grid" << 2 << "grid" << 0 << "";
        QTest::newRow("grid-suite-view-keeps-enter") << "suite" << 1 << "suite" << 1 << "";
        QTest::newRow("last-edit-wraps") << "last" << 0 << "first" << 0 << "";
    }
    void enterKey() {
        QFETCH(QString, control);
        QFETCH(int, column);
        QFETCH(QString, focusAfter);
        QFETCH(int, columnAfter);
        QFETCH(QString, memoText);
        Form form;
        showActive(form);
        // Set for every data row, as the column and row checks at the end run for each control.
        form.grid->setCurrentIndex(form.model.index(1, column));
        QWidget* target = form.findChild<QWidget*>(control);
        if (target == form.suite)
            target = form.suite->grid(); // the focus sits on the view's grid
        target->setFocus();
        // The spies must exist before the key is sent, since they record only signals emitted
        // after their creation.
        QSignalSpy edits(form.first, &QLineEdit::returnPressed);
        QSignalSpy lastEdits(form.last, &QLineEdit::returnPressed);
        QSignalSpy activated(form.grid, &QAbstractItemView::activated);

        QTest::keyClick(target, Qt::Key_Return);

        QWidget* focused = QApplication::focusWidget();
        // The reverse of the mapping above: the inner grid has the focus, but the data row names
        // the view around it.
        if (focused == form.suite->grid())
            focused = form.suite;
        QCOMPARE(focused->objectName(), focusAfter);
        QCOMPARE(form.grid->currentIndex().column(), columnAfter);
        QCOMPARE(form.grid->currentIndex().row(), 1);
        QCOMPARE(form.memo->toPlainText(), memoText);
        QCOMPARE(edits.count() + lastEdits.count(), 0); // an edit never receives the key
        // The grid receives Enter as well, after its column moved.
        QCOMPARE(activated.count(), control == u"grid" ? 1 : 0);
        QVERIFY(form.isVisible());
    }

    // A zero timer fires only when events are processed, and nothing between its start and the
    // check does that except the form's construction. It follows that work queued earlier can run
    // while a window is still being built.
    void pendingMessagesHandledAtCreation() {
        bool ran = false;
        QTimer::singleShot(0, [&] { ran = true; });
        Form form;
        QVERIFY(ran);
    }
};

QTEST_MAIN(tst_C_Form5)
#include "tst_c_form5.moc"
