// GridTableView: the grid-suite table view over a db::Query. Column slots bound to fields by
// name (a slot may be hidden, a check-box column writes its ticks into the query's cached
// updates), header and footer alignment per slot, in-memory sorting by header click and filtering
// by column values over the rows already fetched, custom cell colours, automatic column width or
// size-to-content, and a footer with summaries in a display format ("Total:,0").
//
// Header clicks sort: a click sorts ascending by the column, a second click descending, Ctrl+click
// clears the sorting. A right click on a header offers sorting and a filter by the column's values.
// The view's built-in texts come from a text localizer (the data module's cxLocalizer) by resource
// name, with English built-in texts:
//   GridNoDataInfoText "<No data to display>", GridSortAscending "Sort Ascending",
//   GridSortDescending "Sort Descending", GridClearSorting "Clear Sorting",
//   GridFilter "Filter", GridFilterAll "(All)", GridClearFilter "Clear Filter".
//
// A view with footer summaries reads the whole result when the query opens, since a summary is of
// every row; without summaries rows are fetched as they scroll into view.
#pragma once

#include "controls/DataGrid.h"
#include "controls/GridFilterModel.h"
#include "controls/QueryTableModel.h"

#include <QWidget>

namespace qelta::lang {
class TextLocalizer;
}

namespace qelta::controls {

class GridFooter;

class GridTableView : public QWidget {
    Q_OBJECT

public:
    explicit GridTableView(QWidget* parent = nullptr);
    ~GridTableView() override;

    void setQuery(db::Query* query);
    db::Query* query() const { return model_->query(); }

    // --- column slots
    void setColumns(std::vector<GridColumn> columns);
    int columnCount() const { return model_->columnCount(); }
    const GridColumn& column(int slot) const { return model_->column(slot); }
    void bindColumn(int slot, const QString& fieldName) { model_->bindColumn(slot, fieldName); }
    void setColumnCaption(int slot, const QString& caption);
    void setColumnCheckBox(int slot, bool on) { model_->setColumnCheckBox(slot, on); }
    void setColumnAlignment(int slot, Qt::Alignment header, Qt::Alignment footer);
    void setColumnVisible(int slot, bool visible);
    bool columnVisible(int slot) const { return !grid_->isColumnHidden(slot); }
    void setColumnWidth(int slot, int width) { grid_->setColumnWidth(slot, width); }
    int columnWidth(int slot) const { return grid_->columnWidth(slot); }
    void setColumnMinWidth(int slot, int width);
    // Automatic width stretches the visible columns over the view's width; off, the columns keep
    // their own widths.
    void setColumnAutoWidth(bool on);
    bool columnAutoWidth() const { return autoWidth_; }
    // Sizes every column to its caption and the rows fetched so far.
    void applyBestFit();
    // Sizes the columns to their captions and the rows on screen at every new result, the last
    // one taking the rest of the width (DataGrid::setColumnsFitContents); turns automatic width
    // off.
    void setColumnsFitContents(bool on);

    // --- order and filter
    void sortByColumn(int slot, Qt::SortOrder order);
    void clearSorting();
    int sortColumn() const;
    Qt::SortOrder sortOrder() const;
    void setColumnFilter(int slot, const QStringList& texts) {
        order_->setColumnFilter(slot, texts);
    }
    void clearFilters() { order_->clearFilters(); }

    // --- rows in display order
    int displayRowCount() const { return grid_->displayRowCount(); }
    int queryRowAt(int displayRow) const { return grid_->queryRowAt(displayRow); }
    // Moves the focused row (and the query) to a display row.
    void focusDisplayRow(int displayRow);
    QString text(int queryRow, int slot) const { return model_->text(queryRow, slot); }

    // --- footer
    void setFooterVisible(bool on);
    bool footerVisible() const;
    void setSummaries(std::vector<FooterSummary> summaries);
    QString footerText(int slot) const { return order_->footerText(slot); }

    // --- look
    void setLocalizer(const lang::TextLocalizer* localizer);
    QString localText(const QString& resource, const QString& builtIn) const;
    void setCustomDrawCell(std::function<void(CellDraw&)> hook);

    DataGrid* grid() const { return grid_; }
    QueryTableModel* queryModel() const { return model_; }
    GridFilterModel* orderModel() const { return order_; }

signals:
    void doubleClicked();

private:
    void headerClicked(int slot);
    void headerMenu(const QPoint& at);
    void queryReset();
    void applyAutoWidth();

    QueryTableModel* model_;
    GridFilterModel* order_;
    DataGrid* grid_;
    GridFooter* footer_;
    const lang::TextLocalizer* localizer_ = nullptr;
    bool autoWidth_ = false;
};

} // namespace qelta::controls
