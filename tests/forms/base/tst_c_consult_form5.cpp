// The consultation window base on real widgets: its tool bar, the search button taking the focus
// away (so the focused field's leave logic runs first), and title clicks on a real grid
// re-ordering the grid's query through the marker lines, with a column name that tries to break
// out of its quotes, and a query text the database refuses.
#include "forms/base/C_Consult_Form5.h"

#include "ExportFixture.h"
#include "controls/DataGrid.h"
#include "core/Errors.h"
#include "module/Application.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

using qelta::controls::DataGrid;
using qelta::db::FieldType;

namespace {

// Both marker strings are compared as whole lines in the expectations below, so they must equal,
// character for character, the lines that ordenaPorCampo writes and looks for.
const QString Where = QStringLiteral("/* Clausula WHERE */");
const QString Order = QStringLiteral("/* Clausula ORDER BY */");

// Consultation window with an edit that can hold the focus and a grid whose title clicks go to
// CliqueTitulo. Both controls are children of the window, which deletes them.
class Consulta : public TF_Consult_Form5 {
public:
    Consulta() {
        resize(500, 300);
        edit = new QLineEdit(this);
        clientLayout()->addWidget(edit);
        grid = new DataGrid(this);
        clientLayout()->addWidget(grid);
        // An exception must not leave a slot called from Qt's event handling, hence guarded around
        // the call; the refused-text test expects such an error at the application's exception
        // hook.
        connect(grid, &DataGrid::titleClick, this,
                [this](int column) { guarded([&] { CliqueTitulo(*grid, column); }); });
    }
    QLineEdit* edit;
    DataGrid* grid;
};

// Sends a real click to the middle of a title, away from the section edges where a press would
// start a resize. A section at x 100 that is 80 wide is clicked at 140. The event goes to the
// header's viewport, because that widget receives the mouse and sectionViewportPosition counts in
// its coordinates. The window must be shown first, so that sections have their final sizes.
void clickTitle(DataGrid* grid, int column) {
    QHeaderView* header = grid->horizontalHeader();
    const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                    header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
}

// Reads one column, counted from 0, over the whole result in the order the query delivers it. The
// query is left at its end.
QStringList rowsOf(qelta::db::Query& q, int column) {
    QStringList out;
    for (q.first(); !q.eof(); q.next())
        out << q.field(column).asString();
    return out;
}

} // namespace

class TestConsultForm5 : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void toolBar();
    void searchButtonEndsTheFocusedEdit();
    void ordering_data();
    void ordering();
    void titleClicksReorderTheGrid();
    void refusedTextReachesTheErrorHookAndResetsTheCursor();

private:
    // Keeps the temporary folder alive for all tests; destroying it deletes the database file
    // under the queries.
    std::unique_ptr<fixture::ExportDatabase> db_;
};

// Runs once, before the other tests. The code order (Pernil, Costela, Lombo) differs from the name
// order (Costela, Lombo, Pernil), so the rows alone tell which ordering is in force. The second
// column is really called NO"ME: the doubled quote in the SQL stands for one.
void TestConsultForm5::initTestCase() {
    db_ = std::make_unique<fixture::ExportDatabase>();
    qelta::db::Query q(QStringLiteral("Export"));
    db_->open(q, QStringLiteral("select 1"));
    for (const char* sql :
         {"create table produto (codigo integer, \"NO\"\"ME\" text)",
          "insert into produto values (1, 'Pernil')", "insert into produto values (2, 'Costela')",
          "insert into produto values (3, 'Lombo')"}) {
        q.setText(QString::fromUtf8(sql));
        q.execSql();
    }
}

void TestConsultForm5::toolBar() {
    TF_Consult_Form5 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.B_Sair->toolTip(), QStringLiteral("Fechar a janela"));
    QCOMPARE(form.ToolButton1->width(), 8);
    const struct {
        QToolButton* button;
        int left;
        const char* caption;
    } buttons[] = {{form.B_Localiza, 74, "&Localizar"},
                   {form.b_detalhe, 139, "&Detalhes"},
                   {form.b_imprime, 204, "&Imprime"}};
    // The buttons touch each other: 74 + 65 = 139 and 139 + 65 = 204, so a changed width moves
    // each button to its right.
    for (const auto& b : buttons) {
        QCOMPARE(b.button->x(), b.left);
        QCOMPARE(b.button->size(), QSize(65, 26));
        QCOMPARE(b.button->text(), QString::fromUtf8(b.caption));
    }
    // Means something only because the form is on screen; in a window not yet shown, isVisible()
    // is false for every child.
    QVERIFY(!form.b_grafico->isVisible());
    QCOMPARE(form.b_grafico->text(), QStringLiteral("&Gráfico"));
    QVERIFY(form.windowFlags() & Qt::WindowMaximizeButtonHint);
    QVERIFY(form.windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(form.PrintDialog1);
}

// editingFinished comes when the edit loses the focus, and focus changes need an active window,
// hence the wait. A count of 0 would mean the button left the focus where it was, 2 that the leave
// logic ran twice.
void TestConsultForm5::searchButtonEndsTheFocusedEdit() {
    Consulta form;
    form.show();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    int left = 0;
    connect(form.edit, &QLineEdit::editingFinished, &form, [&] { ++left; });
    form.edit->setFocus();
    QTest::keyClicks(form.edit, QStringLiteral("12"));
    QTest::mouseClick(form.B_Localiza, Qt::LeftButton);
    QCOMPARE(left, 1);
    QVERIFY(!form.edit->hasFocus());
}

// Each row gives a query text by lines, the fields clicked one after the other, and the complete
// text expected after the last click.
void TestConsultForm5::ordering_data() {
    QTest::addColumn<QStringList>("text");
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<QStringList>("expected");
    const QStringList select{"SELECT CODIGO, NOME", "FROM PRODUTO"};
    QTest::newRow("no markers, one click")
        << select << QStringList{"NOME"} << select + QStringList{Where, Order, "ORDER BY \"NOME\""};
    QTest::newRow("no markers, two clicks: only the last ordering")
        << select << QStringList{"NOME", "CODIGO"}
        << select + QStringList{Where, Order, "ORDER BY \"CODIGO\""};
    // Everything after the ORDER BY marker goes, continuation lines included: the two lines "ORDER
    // BY CODIGO DESC" and "  , NOME" become one, and seven lines become six.
    QTest::newRow("own ordering replaced, no WHERE marker added")
        << select +
               QStringList{Where, "WHERE CODIGO > 0", Order, "ORDER BY CODIGO DESC", "  , NOME"}
        << QStringList{"NOME"}
        << select + QStringList{Where, "WHERE CODIGO > 0", Order, "ORDER BY \"NOME\""};
    // The first line only contains the marker text; cutting there would lose the FROM line. Since
    // an ORDER BY marker line exists, no WHERE marker is added either.
    QTest::newRow("the last marker line counts")
        << QStringList{"SELECT 1 /* Clausula ORDER BY */ AS X", "FROM DUAL", Order, "ORDER BY 1"}
        << QStringList{"X"}
        << QStringList{"SELECT 1 /* Clausula ORDER BY */ AS X", "FROM DUAL", Order,
                       "ORDER BY \"X\""};
    // With its inner quote doubled, the whole name stays a single quoted identifier, and the DROP
    // TABLE inside it is never a statement of its own.
    QTest::newRow("quotes in a name are doubled")
        << select << QStringList{"A\" DESC; DROP TABLE PRODUTO --"}
        << select + QStringList{Where, Order, "ORDER BY \"A\"\" DESC; DROP TABLE PRODUTO --\""};
}

void TestConsultForm5::ordering() {
    QFETCH(QStringList, text);
    QFETCH(QStringList, clicks);
    QFETCH(QStringList, expected);
    // ordenaPorCampo changes the list in place, so each click starts from the result of the one
    // before.
    for (const QString& field : clicks)
        ordenaPorCampo(text, field);
    QCOMPARE(text, expected);
}

void TestConsultForm5::titleClicksReorderTheGrid() {
    Consulta form;
    qelta::db::Query q;
    // Two types for two columns: TypedDialect ignores the list when the counts differ.
    db_->open(q, QStringLiteral("select codigo as CODIGO, \"NO\"\"ME\" from produto"),
              {FieldType::Integer, FieldType::String});
    form.grid->setQuery(&q);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    clickTitle(form.grid, 1);
    // The query started as one line, so the click makes it four and the last three are the added
    // ones.
    QCOMPARE(q.sql().mid(q.sql().size() - 3),
             (QStringList{Where, Order, QStringLiteral("ORDER BY \"NO\"\"ME\"")}));
    // Changing the text is not enough: the click must leave the query open again for the grid to
    // show rows.
    QVERIFY(q.active());
    QCOMPARE(rowsOf(q, 1), (QStringList{"Costela", "Lombo", "Pernil"}));

    // The second click must find the markers of the first and reuse them, so each still occurs
    // once. The names are read again, now in the order of codes 1, 2, 3.
    clickTitle(form.grid, 0);
    QCOMPARE(q.sql().count(Where), 1);
    QCOMPARE(q.sql().count(Order), 1);
    QCOMPARE(q.sql().last(), QStringLiteral("ORDER BY \"CODIGO\""));
    QCOMPARE(rowsOf(q, 1), (QStringList{"Pernil", "Costela", "Lombo"}));
    // An override cursor applies to the whole application until it is restored, so one left behind
    // would outlast this window.
    QVERIFY(!QApplication::overrideCursor());
}

void TestConsultForm5::refusedTextReachesTheErrorHookAndResetsTheCursor() {
    QString reported;
    // The hook belongs to the single Application instance and writes to a local variable of this
    // test, so it must not stay installed once the test is over.
    qelta::module::Application::instance().setOnException(
        [&](QObject*, const std::exception& e) { reported = qelta::messageOf(e); });
    Consulta form;
    qelta::db::Query q;
    // A LIMIT before the appended lines makes the ORDER BY invalid SQL.
    db_->open(q, QStringLiteral("select codigo as CODIGO from produto limit 2"),
              {FieldType::Integer});
    form.grid->setQuery(&q);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    clickTitle(form.grid, 0);
    // Removed ahead of the checks that follow, because a failing check returns from the function
    // at once.
    qelta::module::Application::instance().setOnException({});
    QVERIFY2(!reported.isEmpty(), "no error reported");
    // The cursor has to be restored on the error path too, when reopening the query throws.
    QVERIFY(!QApplication::overrideCursor());
}

QTEST_MAIN(TestConsultForm5)
#include "tst_c_consult_form5.moc"
