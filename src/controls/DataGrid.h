// DataGrid: the module's read-only data grid over a db::Query. Columns come from a
// QueryTableModel (generated from the result's fields, titled with their names, or fixed slots);
// an optional GridFilterModel between them gives an in-memory display order. The grid shows a
// row indicator, column and row lines and resizable columns; rows are fetched as they scroll into
// view, so any result opens at once, and whenever the grid grows it reads the rows that fill it.
// The grid's current row and the query's current record are one: moving in the grid moves the
// query, and moving the query moves the grid.
//
// A title click is signalled (titleClick) for the form to act on. Enter is left to the window
// (its pop-up menu's shortcuts), as are Esc and F3. Errors the query raises while the grid reads
// it reach the module's exception hook.
//
// Columns fitted to their contents, when on, are sized to their titles and the rows on screen
// each time the grid's rows are replaced (a new search), the last visible column taking the rest
// of the width; the operator can still drag any column, and the widths dragged hold until the
// next search.
//
// Multi-row selection, when on, follows the data grid's rules: a click selects the clicked row
// alone, Ctrl+click adds or removes a row, Shift with the arrow keys extends the selection and the
// arrow keys without Shift empty it. The selection is kept in the result's row order.
#pragma once

#include "controls/GridFilterModel.h"
#include "controls/QueryTableModel.h"

#include <QBasicTimer>
#include <QSet>
#include <QStyledItemDelegate>
#include <QTableView>
#include <functional>

namespace qelta::controls {

// What a custom cell drawing hook is told and may change.
struct CellDraw {
    int row = -1;    // the query's row (0-based)
    int column = -1; // the model column (the view's slot)
    bool selected = false;
    QColor textColor; // preset to the style's colours; the hook may replace both
    QColor background;
};

class DataGrid : public QTableView {
    Q_OBJECT

public:
    explicit DataGrid(QWidget* parent = nullptr);
    ~DataGrid() override;

    // A grid over its own generated-columns model (the data grid of the lookup dialogs).
    void setQuery(db::Query* query);
    db::Query* query() const { return queryModel_ ? queryModel_->query() : nullptr; }
    QueryTableModel* queryModel() const { return queryModel_; }
    // A grid over a given model, optionally through a display-order model.
    void setModels(QueryTableModel* model, GridFilterModel* order);
    GridFilterModel* orderModel() const { return order_; }

    void setColumnsFitContents(bool on);
    bool columnsFitContents() const { return fitColumns_; }
    // A column the fitting leaves at the width it is given (a check-mark column, say).
    void keepColumnWidth(int column) { keptColumns_.insert(column); }

    void setMultiSelect(bool on);
    bool multiSelect() const { return selectionMode() == ExtendedSelection; }
    // Selected rows of the query (0-based), in the result's row order.
    QList<int> selectedRows() const;
    int selectedCount() const { return int(selectedRows().size()); }
    void selectRow(int queryRow, bool add);
    void clearRowSelection();

    // Hides every column whose field name, upper-cased, is `name` (used for ROWID).
    void hideColumnsNamed(const QString& upperName);

    // The display row <-> query row mapping (identity without an order model).
    int displayRowCount() const;
    int queryRowAt(int displayRow) const;
    int displayRowOf(int queryRow) const;
    // The rows that fill the grid's screen, the last one just out of sight; the model's first
    // fetch after an opening reads this many.
    int screenRows() const;

    // The text painted across an empty grid.
    void setEmptyText(const QString& text) {
        emptyText_ = text;
        viewport()->update();
    }

    std::function<void(CellDraw&)> customDrawCell;

signals:
    void titleClick(int column);

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void updateGeometries() override;
    void timerEvent(QTimerEvent* event) override;

private:
    void followQuery(int queryRow);
    void routeErrors(QueryTableModel* model);
    // Fetches while the last row is in sight and the result has more: run whenever the grid's
    // geometry changes (shown, resized, laid out, rows arriving), so a grid that grew, or whose
    // first screen was read before it had its final height, shows every row that fits.
    void fillView();
    bool lastRowInSight() const;
    void fitColumns();

    QueryTableModel* queryModel_ = nullptr;
    GridFilterModel* order_ = nullptr;
    QueryTableModel* ownModel_ = nullptr;
    QString emptyText_;
    bool following_ = false;
    bool filling_ = false;
    bool fitColumns_ = false;
    bool fitPending_ = false;
    QSet<int> keptColumns_;
    QBasicTimer fillTimer_;
};

// Draws a cell in the colours a grid's customDrawCell hook chose: the rectangle filled with the
// background, then the normal content in the text colour. A check-box column's box sits in the
// middle of its cell and a click on it ticks or unticks it.
class CellDrawDelegate : public QStyledItemDelegate {
public:
    explicit CellDrawDelegate(DataGrid* grid);
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

private:
    static bool isCheckCell(const QModelIndex& index);
    QRect checkRect(const QStyleOptionViewItem& option) const;
    void paintCheck(QPainter* painter, const QStyleOptionViewItem& option,
                    const QModelIndex& index) const;

    DataGrid* grid_;
};

} // namespace qelta::controls
