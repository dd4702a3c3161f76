// The grids over queries: the model's lazy fetching and its following of the query, the data
// grid driven by mouse and keys (current row, multi-row selection, hidden columns), and the
// grid-suite view (check-box column into the cache, sorting and filtering of fetched rows, footer
// summaries, cell colours, localized texts). Rows are generated in SQL on a plain SQLite file.
#include "../platform/db/DbFixture.h"

#include "controls/DataGrid.h"
#include "controls/GridTableView.h"
#include "core/FormatSettings.h"
#include "lang/TextLocalizer.h"
#include "module/Application.h"

#include <QFile>
#include <QHeaderView>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

using namespace qelta;
using namespace qelta::controls;

namespace {

// n rows: N (1..n), NOME ('item N'), GRUPO (N mod 3), SEL (0), ATIVO (1 for odd N).
QString generated(int n) {
    // QString::arg has no escape for a percent sign, so the doubled signs pass through it and are
    // halved afterwards for SQL's modulo. For N = 4 the row is 'item 4', GRUPO 1, SEL 0, ATIVO 0.
    // The first select yields row 1 whatever n is, so n = 0 still gives one row; an empty result
    // needs a condition appended to the text.
    return QStringLiteral("with recursive r(n) as (select 1 union all select n + 1 from r "
                          "where n < %1) select n as N, 'item ' || n as NOME, n %% 3 as GRUPO, "
                          "0 as SEL, n %% 2 as ATIVO from r")
        .arg(n)
        .replace(QStringLiteral("%%"), QStringLiteral("%"));
}

// Shows `grid` over `query` at `size`; false when the window is not exposed.
bool showOver(DataGrid& grid, db::Query* query, QSize size) {
    // The size and the query are in place before the window shows, so the first layout already
    // works with the final height. The grid keeps using the query afterwards; the tests declare
    // the query first, so that it is destroyed after the grid.
    grid.resize(size);
    grid.setQuery(query);
    grid.show();
    return QTest::qWaitForWindowExposed(&grid);
}

// A column slot bound to `field`, with the other settings as they come.
GridColumn boundTo(const char* field) {
    // Leaves caption, check box and the rest at their defaults; a test that needs a tick column
    // sets checkBox on the returned slot before handing it to setColumns.
    GridColumn column;
    column.fieldName = QString::fromLatin1(field);
    return column;
}

// The row counts in the order shown, after sorting and filtering, not in the query's order. The
// point is in viewport coordinates, so clicks go to grid.viewport(), and the row must be scrolled
// into sight and its column visible for a click to reach it.
QPoint cellCenter(DataGrid& grid, int displayRow, int column) {
    return grid.visualRect(grid.model()->index(displayRow, column)).center();
}

} // namespace

// The tests share one SQLite database object and each opens a query of its own on it. Their rows
// come from the select text alone, so edits made by one test cannot be seen by the next.
class tst_Grids : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    // Declared after dir_, so it is destroyed first and the database file is let go before the
    // temporary folder is removed.
    std::unique_ptr<db::Database> database_;

    // The query finds its database by the name "Grid", which initTestCase must have registered by
    // then. Cached updates are switched on before opening, so that ticks set through a grid are
    // held in the query. The caller owns the result, and only its first row has been read on
    // return.
    std::unique_ptr<db::Query> openQuery(const QString& text) {
        auto q = std::make_unique<db::Query>(QStringLiteral("Grid"));
        q->setCachedUpdates(true);
        q->setText(text);
        q->open();
        return q;
    }

private slots:
    // Runs once before the tests. The driver is registered first because both the direct statement
    // and the database object need it. The table t is not queried later; creating it gives the
    // file some content.
    void initTestCase() {
        fixture::registerSqlite();
        const QString path = dir_.filePath(QStringLiteral("grid.db"));
        fixture::runDirect(path, "create table t (x integer)");
        // The settings are global, and the footer tests count on them: 1234 must come out as 1.234
        // and 2.5 as 2,5.
        formatSettings() =
            FormatSettings::fromLocaleName(QStringLiteral("pt_BR"), QStringLiteral("pt_BR"));
        // The name given here is the link to openQuery; a different one on either side would leave
        // the queries without a database.
        database_ = std::make_unique<db::Database>();
        database_->setDatabaseName(QStringLiteral("Grid"));
        database_->driverName = QStringLiteral("SQLITE");
        database_->setParams(fixture::paramsFor(path));
        // Failures reading the query would show a box; here they fail the test.
        module::Application::instance().setOnException(
            [](QObject*, const std::exception& e) { QFAIL(e.what()); });
    }

    // --- the model, without a window

    void modelAnnouncesOnlyFetchedRows() {
        // The result is far larger than a batch, so reading too much shows up at once in the row
        // counts below.
        auto q = openQuery(generated(100000));
        QueryTableModel model;
        model.setFetchBatch(50);
        model.setQuery(q.get());
        QCOMPARE(model.rowCount(), 1); // opening reads the first row only
        QVERIFY(model.canFetchMore());
        model.fetchMore(); // one batch more
        QCOMPARE(model.rowCount(), 51);
        QCOMPARE(q->fetchedRowCount(), 51);
        // Model rows count from 0 and N from 1: row 50 is the 51st row, the last one fetched so
        // far (1 on opening plus a batch of 50).
        QCOMPARE(model.text(50, 1), QStringLiteral("item 51"));
        QCOMPARE(model.text(51, 1), QString()); // not fetched yet: no row for views

        // The cursor moving past the fetched rows makes them known to views.
        QSignalSpy current(&model, &QueryTableModel::currentRowChanged);
        // Record numbers start at 1, so record 120 is model row 119. Fetching stops exactly there:
        // whole batches would have given 101 or 151 rows.
        q->setRecNo(120);
        QCOMPARE(model.rowCount(), 120);
        QCOMPARE(model.currentRow(), 119);
        QCOMPARE(current.last().at(0).toInt(), 119);
        // The vertical header carries the current-row mark, a right-pointing triangle, and stays
        // blank for other rows.
        QCOMPARE(model.headerData(119, Qt::Vertical).toString(), QStringLiteral("\u25B6"));
        QCOMPARE(model.headerData(0, Qt::Vertical).toString(), QString());

        model.fetchAll();
        QCOMPARE(model.rowCount(), 100000);
        QVERIFY(!model.canFetchMore());
    }

    void modelFillsTheViewsScreenFirst() {
        auto q = openQuery(generated(1000));
        QueryTableModel model;
        model.setFetchBatch(50);
        // Stands in for a view that reports how many rows fill it. The number is a total for the
        // first fetch after opening: 12 rows including the one already read, not 1 + 12. Later
        // fetches add batches, 12 + 50 = 62.
        model.screenRows = [] { return 12; };
        model.setQuery(q.get());
        model.fetchMore(); // the screen, not a batch
        QCOMPARE(model.rowCount(), 12);
        model.fetchMore(); // scrolling on: batches
        QCOMPARE(model.rowCount(), 62);
        q->close();
        q->open(); // a new result is read up to the screen again
        model.fetchMore();
        QCOMPARE(model.rowCount(), 12);
    }

    void modelOutlivesItsQuery() {
        // Declared outside the block so that the query dies first. The model has to notice this by
        // itself, as nobody calls setQuery(nullptr).
        QueryTableModel model;
        {
            auto q = openQuery(generated(10));
            model.setQuery(q.get());
            QCOMPARE(model.rowCount(), 1);
        }
        QCOMPARE(model.query(), nullptr); // dropped, so the model's end does not touch it
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.columnCount(), 0);
        QVERIFY(!model.canFetchMore());
    }

    void modelColumnsFollowTheQuery() {
        auto q = openQuery(generated(3));
        QueryTableModel model;
        model.setQuery(q.get());
        // No slots were set, so the model makes one column for each field of the query, in select
        // order: N, NOME, GRUPO, SEL, ATIVO.
        QCOMPARE(model.columnCount(), 5);
        QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("NOME"));

        // Closing takes rows and columns away at once, and the current row becomes -1 rather than
        // staying on a row that is gone.
        q->close();
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.columnCount(), 0);
        QCOMPARE(model.currentRow(), -1);

        // The same query object gets another select. The model must rebuild its columns on opening
        // without a new setQuery, and pass accented field names through unchanged.
        q->setText(QStringLiteral("select 7 as \"Código\", null as \"Vazio\""));
        q->open();
        QCOMPARE(model.columnCount(), 2);
        QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Código"));
        QCOMPARE(model.data(model.index(0, 0)).toString(), QStringLiteral("7"));
        QCOMPARE(model.data(model.index(0, 1)).toString(), QString()); // null shows nothing
    }

    void slotsBindByFieldName() {
        auto q = openQuery(generated(4));
        QueryTableModel model;
        // Slot 0 is a tick column whose caption is set to an empty text, and its header stays
        // blank. Slot 1 leaves its caption alone and shows the name it was bound by, "Nome", not
        // the field's own "NOME". Slot 2 remains unbound.
        GridColumn sel;
        sel.checkBox = true;
        sel.caption = QString();
        model.setColumns({sel, GridColumn{}, GridColumn{}});
        model.setQuery(q.get());
        // Binding ignores case and works after the query is attached: "sel" finds SEL, the fourth
        // field, hence field index 3 although it is column 0 of the model.
        model.bindColumn(0, QStringLiteral("sel"));
        model.bindColumn(1, QStringLiteral("Nome"));
        model.fetchAll();
        QCOMPARE(model.fieldIndex(0), 3);
        QCOMPARE(model.fieldIndex(2), -1); // unbound slot
        QCOMPARE(model.text(2, 1), QStringLiteral("item 3"));
        QCOMPARE(model.data(model.index(2, 2)).toString(), QString());
        QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QString());
        QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Nome"));
        QCOMPARE(model.data(model.index(0, 0), Qt::CheckStateRole).toInt(), int(Qt::Unchecked));

        // A tick goes into the cache of the query, never to the database.
        QVERIFY(model.setData(model.index(1, 0), Qt::Checked, Qt::CheckStateRole));
        // valueAt takes the query's row and field index, not the model's column: the tick in
        // column 0 lands in field 3.
        QCOMPARE(q->valueAt(1, 3).toInt(), 1);
        QVERIFY(q->updatesPending());
        QCOMPARE(model.data(model.index(1, 0), Qt::CheckStateRole).toInt(), int(Qt::Checked));
        // Closing throws the cached edits away, so the reopened result has the 0 that the select
        // produces.
        q->close();
        q->open();
        QCOMPARE(model.data(model.index(1, 0), Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    }

    void sortAndFilterOverFetchedRows() {
        auto q = openQuery(generated(12));
        QueryTableModel model;
        model.setQuery(q.get());
        model.fetchAll();
        GridFilterModel order;
        order.setSourceQueryModel(&model);
        // Descending by N puts 12, 11, 10, 9 on top, so display row 0 is query row 11 and display
        // row 3 is query row 8. Compared as text, 9 would come before 12.
        order.sort(0, Qt::DescendingOrder); // numbers compare as numbers: 12 before 9
        QCOMPARE(order.queryRow(0), 11);
        QCOMPARE(order.queryRow(3), 8);
        // Filters match the shown text. GRUPO 0 keeps N = 3, 6, 9 and 12, and the sorting stays in
        // force, so 12 is still first.
        order.setColumnFilter(2, {QStringLiteral("0")});
        QCOMPARE(order.displayRowCount(), 4);
        QCOMPARE(model.text(order.queryRow(0), 0), QStringLiteral("12"));
        QCOMPARE(order.displayRow(0), -1); // row of N = 1 is filtered out
        // The list of values leaves out the column's own filter: 1 and 2 are offered although only
        // rows with 0 are showing.
        QCOMPARE(order.distinctTexts(2), QStringList({"0", "1", "2"}));
        order.clearFilters();
        QCOMPARE(order.displayRowCount(), 12);
    }

    // Formats are written with a comma for thousands and a point for decimals; the expected texts
    // show them turned into the Brazilian separators. Text in front of the digits, such as
    // "Total:", is kept.
    void footerSummaries_data() {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("text");
        QTest::newRow("count-thousands") << 1234 << int(SummaryKind::Count) << "Total:,0"
                                         << "Total:1.234";
        QTest::newRow("count-small") << 3 << int(SummaryKind::Count) << "Total:,0"
                                     << "Total:3";
        QTest::newRow("count-empty") << 0 << int(SummaryKind::Count) << "Total:,0"
                                     << "Total:0";
        // 1 + 2 + ... + 1000 = 1000 * 1001 / 2 = 500500.
        QTest::newRow("sum") << 1000 << int(SummaryKind::Sum) << "#,0.00"
                             << "500.500,00";
        QTest::newRow("max") << 5 << int(SummaryKind::Max) << ""
                             << "5";
        // (1 + 2 + 3 + 4) / 4 = 2.5, a value that is not whole although its rows are.
        QTest::newRow("average") << 4 << int(SummaryKind::Average) << "0.0"
                                 << "2,5";
    }
    void footerSummaries() {
        QFETCH(int, rows);
        QFETCH(int, kind);
        QFETCH(QString, format);
        QFETCH(QString, text);
        // The generator gives at least one row, so the empty case appends a condition that is
        // false for it. This works because the generated text ends in "from r".
        auto q = openQuery(rows > 0 ? generated(rows) : generated(1) + " where 0");
        GridTableView view;
        view.setColumns({boundTo("N"), boundTo("NOME")});
        // The summary belongs to column 0, and column 1 must stay blank in the footer. The test
        // fetches nothing itself: the sum over 1000 rows comes out right only if the view reads
        // the whole result for its footer.
        view.setSummaries({FooterSummary{0, SummaryKind(kind), format}});
        view.setFooterVisible(true);
        view.setQuery(q.get());
        QCOMPARE(view.footerText(0), text);
        QCOMPARE(view.footerText(1), QString());
    }

    // --- the data grid with mouse and keys

    void gridAndQueryKeepOneCurrentRow() {
        auto q = openQuery(generated(2000));
        DataGrid grid;
        QVERIFY(showOver(grid, q.get(), {400, 300}));
        QVERIFY(grid.queryModel()->rowCount() > 5); // the first screen was fetched
        QVERIFY(grid.queryModel()->rowCount() < 2000);

        // From the grid to the query: a click or a key moves the query's cursor, with record
        // numbers one above the grid's rows.
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cellCenter(grid, 3, 1));
        QCOMPARE(q->recNo(), 4);
        QTest::keyClick(&grid, Qt::Key_Down);
        QCOMPARE(q->recNo(), 5);
        // The row reached depends on how many rows have been fetched by then, so the test asks
        // only that the cursor moved down and that both sides agree.
        QTest::keyClick(&grid, Qt::Key_End, Qt::ControlModifier);
        QVERIFY(q->recNo() > 5);
        QCOMPARE(q->recNo(), grid.currentIndex().row() + 1);

        // From the query to the grid: moving the cursor in code moves the grid's current row.
        q->setRecNo(2);
        QCOMPARE(grid.currentIndex().row(), 1);
        q->last(); // fetches everything; the grid follows to the end
        QCOMPARE(grid.queryModel()->rowCount(), 2000);
        QCOMPARE(grid.currentIndex().row(), 1999);

        grid.hideColumnsNamed(QStringLiteral("GRUPO"));
        QVERIFY(grid.isColumnHidden(2));
        QVERIFY(!grid.isColumnHidden(1));
    }

    void gridReadsItsScreenOnOpening() {
        auto q = openQuery(generated(100000));
        DataGrid grid;
        QVERIFY(showOver(grid, q.get(), {400, 300}));
        for (int opening = 0; opening < 2; ++opening) {
            // Retried because rows may arrive from the event loop after the window shows or the
            // query reopens. The second pass checks that a reopened query is read up to one screen
            // again, not left at its first row.
            QTRY_COMPARE(grid.queryModel()->rowCount(), grid.screenRows());
            QCOMPARE(q->fetchedRowCount(), grid.screenRows());
            // Every row in view is there, and the one fetched last is just out of sight.
            const int last = grid.screenRows() - 1;
            const QRect view = grid.viewport()->rect();
            QVERIFY(grid.visualRect(grid.model()->index(last - 1, 0)).intersects(view));
            QVERIFY(!grid.visualRect(grid.model()->index(last, 0)).intersects(view));
            q->close();
            q->open(); // reopened while shown
        }
    }

    // A grid that grows reads the rows that fill it, also when its first column is hidden (a mark
    // column, ROWID) and when its first screen was read while it was hidden and smaller.
    void gridFillsItsViewAsItGrows_data() {
        QTest::addColumn<bool>("firstColumnHidden");
        QTest::addColumn<bool>("readWhileHidden");
        QTest::newRow("plain") << false << false;
        QTest::newRow("first-column-hidden") << true << false;
        QTest::newRow("read-while-hidden") << false << true;
        QTest::newRow("both") << true << true;
    }
    void gridFillsItsViewAsItGrows() {
        QFETCH(bool, firstColumnHidden);
        QFETCH(bool, readWhileHidden);
        auto q = openQuery(generated(1000));
        DataGrid grid;
        // Low at first, so that the first screen holds far fewer rows than the grid needs after
        // growing to 400.
        grid.resize(400, 80);
        grid.setQuery(q.get());
        // Comes after setQuery, as the grid has no column 0 to hide before the query supplies its
        // fields.
        grid.setColumnHidden(0, firstColumnHidden);
        if (readWhileHidden)
            grid.queryModel()->fetchMore(); // the small screen, read before the grid is shown
        else
            QVERIFY(showOver(grid, q.get(), grid.size()));
        grid.resize(400, 400);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        QTRY_COMPARE(grid.queryModel()->rowCount(), grid.screenRows());
        const int last = grid.screenRows() - 1;
        // Row positions are used here instead of visualRect, which is empty for a cell in a hidden
        // column. Row last - 1 begins inside the viewport and row last at or below its edge:
        // enough rows fill the view, with one to spare.
        QVERIFY(grid.rowViewportPosition(last - 1) < grid.viewport()->height());
        QVERIFY(grid.rowViewportPosition(last) >= grid.viewport()->height());
        QCOMPARE(grid.queryModel()->text(last, 1), QStringLiteral("item %1").arg(last + 1));
    }

    void scrollingFetchesRows() {
        auto q = openQuery(generated(5000));
        DataGrid grid;
        QVERIFY(showOver(grid, q.get(), {300, 200}));
        const int first = grid.queryModel()->rowCount();
        // The maximum covers only the rows fetched so far, so going there asks for more of them,
        // but one jump must not read all 5000.
        grid.verticalScrollBar()->setValue(grid.verticalScrollBar()->maximum());
        QTRY_VERIFY(grid.queryModel()->rowCount() > first);
        QVERIFY(q->fetchedRowCount() < 5000);
    }

    void multiRowSelection() {
        auto q = openQuery(generated(10));
        DataGrid grid;
        grid.setMultiSelect(true);
        QVERIFY(showOver(grid, q.get(), {400, 300}));
        // A plain click selects one row, Ctrl+click adds or removes one. Removing row 5 still
        // makes it the current row, so the query stands on record 6 while 1 and 8 are selected.
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cellCenter(grid, 5, 1));
        QCOMPARE(grid.selectedRows(), QList<int>({5}));
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::ControlModifier,
                          cellCenter(grid, 1, 1));
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::ControlModifier,
                          cellCenter(grid, 8, 1));
        QCOMPARE(grid.selectedRows(), QList<int>({1, 5, 8})); // the result's row order
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::ControlModifier,
                          cellCenter(grid, 5, 1));
        QCOMPARE(grid.selectedRows(), QList<int>({1, 8}));
        QCOMPARE(q->recNo(), 6);

        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cellCenter(grid, 2, 1));
        // Shift extends from the row clicked last: 2, then 3 and 4. The plain Down that follows
        // drops this range and selects one row only.
        QTest::keyClick(&grid, Qt::Key_Down, Qt::ShiftModifier);
        QTest::keyClick(&grid, Qt::Key_Down, Qt::ShiftModifier);
        QCOMPARE(grid.selectedRows(), QList<int>({2, 3, 4}));
        QTest::keyClick(&grid, Qt::Key_Down);
        QCOMPARE(grid.selectedCount(), 1);
        // The selection refers to rows of the result, so it must not survive the closing.
        q->close();
        QCOMPARE(grid.selectedCount(), 0);
    }

    // --- the grid-suite view

    void checkBoxClickWritesTheCache() {
        auto q = openQuery(generated(5));
        GridTableView view;
        view.resize(400, 300);
        GridColumn sel = boundTo("SEL");
        sel.checkBox = true;
        view.setColumns({sel, boundTo("NOME")});
        view.setQuery(q.get());
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTRY_COMPARE(view.displayRowCount(), 5);
        DataGrid& grid = *view.grid();
        // Grid column 0 shows SEL, which is field 3 of the query. One click both toggles the value
        // and moves the cursor to that row, record 3.
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cellCenter(grid, 2, 0));
        QCOMPARE(q->valueAt(2, 3).toInt(), 1);
        QCOMPARE(q->recNo(), 3);
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cellCenter(grid, 2, 0));
        QCOMPARE(q->valueAt(2, 3).toInt(), 0);
        // The second click restored the original 0, yet the row still counts as an edit waiting in
        // the cache.
        QVERIFY(q->updatesPending());
    }

    void headerClicksSort() {
        auto q = openQuery(generated(6));
        GridTableView view;
        view.resize(400, 300);
        view.setColumns({boundTo("N"), boundTo("GRUPO")});
        view.setQuery(q.get());
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QHeaderView* header = view.grid()->horizontalHeader();
        // Ten pixels into the section, away from its border, where a press would start resizing
        // the column instead of sorting.
        const QPoint grupo(header->sectionViewportPosition(1) + 10, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, grupo);
        // The first click sorts upwards and the second downwards: GRUPO runs from 0 to 2 over N =
        // 1..6. text() wants a query row, so the display row goes through queryRowAt first.
        QCOMPARE(view.text(view.queryRowAt(0), 1), QStringLiteral("0"));
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, grupo);
        QCOMPARE(view.text(view.queryRowAt(0), 1), QStringLiteral("2"));
        QCOMPARE(view.sortOrder(), Qt::DescendingOrder);
        // Ctrl+click removes the sorting: no sort column, and display row 0 is query row 0 again.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::ControlModifier, grupo);
        QCOMPARE(view.sortColumn(), -1);
        QCOMPARE(view.queryRowAt(0), 0);

        // The focused row follows the display order into the query.
        view.sortByColumn(0, Qt::DescendingOrder);
        // With N descending the top row is N = 6, so the query must stand on its last record, not
        // its first.
        view.focusDisplayRow(0);
        QCOMPARE(q->field(0).asInteger(), 6);
    }

    void customColoursAreDrawn() {
        auto q = openQuery(generated(4));
        GridTableView view;
        view.resize(300, 200);
        view.setColumns({boundTo("NOME"), boundTo("ATIVO")});
        // A hidden column keeps its binding, so the colour callback can still read ATIVO from it.
        view.setColumnVisible(1, false);
        view.setQuery(q.get());
        view.queryModel()->fetchAll();
        view.setCustomDrawCell([&view](CellDraw& cell) {
            cell.background = view.text(cell.row, 1) == QLatin1String("1") ? Qt::white : Qt::yellow;
        });
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // A selected cell may be painted in the highlight colour, which would cover the colour
        // being tested.
        view.grid()->clearSelection();
        const QImage image = view.grid()->viewport()->grab().toImage();
        const QRect active = view.grid()->visualRect(view.grid()->model()->index(2, 0));
        const QRect inactive = view.grid()->visualRect(view.grid()->model()->index(1, 0));
        // Sampled two pixels from the right edge, clear of the left-hand text. Row 1 is N = 2,
        // ATIVO 0, so yellow; row 2 is N = 3, ATIVO 1, so white.
        QCOMPARE(image.pixelColor(inactive.right() - 2, inactive.center().y()), QColor(Qt::yellow));
        QCOMPARE(image.pixelColor(active.right() - 2, active.center().y()), QColor(Qt::white));
    }

    void localizedTexts() {
        const QString file = dir_.filePath(QStringLiteral("traducao.ini"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Entry 0 of [Languages] names the section that holds the texts of language 0. Only one
        // key is translated, which leaves GridClearSorting for the fallback check at the end.
        f.write("[Languages]\nCount=1\n0=Portugues\n[Portugues]\n"
                "GridNoDataInfoText=<Nenhum dado para exibir>\n");
        f.close();
        // Declared before the view that gets a pointer to it, so it outlives the view. Without a
        // localizer, or for a key the file lacks, localText returns the default passed in.
        lang::TextLocalizer localizer;
        localizer.loadFromFile(file);
        localizer.setLanguageIndex(0);
        localizer.setActive(true);
        GridTableView view;
        QCOMPARE(view.localText(QStringLiteral("GridNoDataInfoText"), QStringLiteral("x")),
                 QStringLiteral("x"));
        view.setLocalizer(&localizer);
        QCOMPARE(view.localText(QStringLiteral("GridNoDataInfoText"), QStringLiteral("x")),
                 QStringLiteral("<Nenhum dado para exibir>"));
        QCOMPARE(
            view.localText(QStringLiteral("GridClearSorting"), QStringLiteral("Clear Sorting")),
            QStringLiteral("Clear Sorting"));
    }
};

// The widgets need a QApplication, which this macro creates. The moc output is included below
// because the test class is declared in this source file.
QTEST_MAIN(tst_Grids)
#include "tst_grids.moc"
