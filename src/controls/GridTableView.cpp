// The grid-suite table view: a DataGrid through a display-order model, with its footer line under
// the columns and the header's sort and filter menu.
#include "controls/GridTableView.h"

#include "lang/TextLocalizer.h"

#include <QApplication>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

namespace qelta::controls {

// The footer line: each visible column's summary text, placed under the column as the header
// places it, and kept in step with resizing and horizontal scrolling.
class GridFooter : public QWidget {
public:
    // The footer keeps no positions of its own: paintEvent reads them from the header, so each
    // change in layout, scrolling or summaries needs only a repaint.
    GridFooter(DataGrid* grid, GridFilterModel* order, QWidget* parent)
        : QWidget(parent)
        , grid_(grid)
        , order_(order) {
        setFixedHeight(fontMetrics().height() + 6);
        QHeaderView* header = grid->horizontalHeader();
        connect(header, &QHeaderView::sectionResized, this, [this] { update(); });
        connect(header, &QHeaderView::sectionMoved, this, [this] { update(); });
        connect(header, &QHeaderView::geometriesChanged, this, [this] { update(); });
        connect(grid->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { update(); });
        connect(order, &GridFilterModel::summariesChanged, this, [this] { update(); });
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(QPalette::Button));
        painter.setPen(palette().color(QPalette::Mid));
        painter.drawLine(0, 0, width(), 0);
        painter.setPen(palette().color(QPalette::ButtonText));
        QHeaderView* header = grid_->horizontalHeader();
        // Section positions count from the header's viewport, which starts right of the row
        // indicator and inside the frame. With an indicator 12 wide and a frame of 1, a section at
        // 100 is drawn at 113; scrolled left to -40, it is drawn at -27.
        const int left = grid_->verticalHeader()->width() + grid_->frameWidth();
        // Slots are logical indexes, so a column dragged elsewhere keeps its own summary and only
        // its position changes.
        for (int slot = 0; slot < header->count(); ++slot) {
            if (header->isSectionHidden(slot))
                continue;
            const QString text = order_->footerText(slot);
            if (text.isEmpty())
                continue;
            // The cell starts one pixel down to leave the separator line at the top uncovered.
            const QRect cell(left + header->sectionViewportPosition(slot), 1,
                             header->sectionSize(slot), height() - 1);
            const Qt::Alignment align = order_->queryModel()->column(slot).footerAlignment;
            painter.drawText(cell.adjusted(3, 0, -3, 0), int(align | Qt::AlignVCenter), text);
        }
    }

private:
    DataGrid* grid_;
    GridFilterModel* order_;
};

// The order model gets its source before the grid gets both models. At this point localizer_ is
// null, so the empty text is the built-in English one until setLocalizer replaces it.
GridTableView::GridTableView(QWidget* parent)
    : QWidget(parent)
    , model_(new QueryTableModel(this))
    , order_(new GridFilterModel(this))
    , grid_(new DataGrid(this)) {
    model_->setColumns({});
    order_->setSourceQueryModel(model_);
    grid_->setModels(model_, order_);
    grid_->setEmptyText(
        localText(QStringLiteral("GridNoDataInfoText"), QStringLiteral("<No data to display>")));
    footer_ = new GridFooter(grid_, order_, this);
    footer_->hide();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(grid_, 1);
    layout->addWidget(footer_);
    setFocusProxy(grid_);

    QHeaderView* header = grid_->horizontalHeader();
    header->setSortIndicatorShown(false);
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid_, &DataGrid::titleClick, this, &GridTableView::headerClicked);
    connect(header, &QWidget::customContextMenuRequested, this, &GridTableView::headerMenu);
    connect(grid_, &QAbstractItemView::doubleClicked, this, &GridTableView::doubleClicked);
    // Connected after the order model has attached itself to model_. Qt calls slots in the order
    // of connection, so the order model has handled the reset before queryReset fetches further
    // rows.
    connect(model_, &QAbstractItemModel::modelReset, this, &GridTableView::queryReset);
}

GridTableView::~GridTableView() = default;

void GridTableView::setQuery(db::Query* query) {
    model_->setQuery(query);
}

void GridTableView::setColumns(std::vector<GridColumn> columns) {
    model_->setColumns(std::move(columns));
    applyAutoWidth();
}

void GridTableView::setColumnCaption(int slot, const QString& caption) {
    model_->setColumnCaption(slot, caption);
}

// The footer reads its alignment from the model while painting, so it is asked to repaint here.
void GridTableView::setColumnAlignment(int slot, Qt::Alignment header, Qt::Alignment footer) {
    model_->setColumnAlignment(slot, header, footer);
    footer_->update();
}

void GridTableView::setColumnVisible(int slot, bool visible) {
    grid_->setColumnHidden(slot, !visible);
    applyAutoWidth();
}

// A slot 50 wide with a minimum of 80 is widened to 80; one already 120 wide is left alone.
void GridTableView::setColumnMinWidth(int slot, int width) {
    // The header has one minimum for all sections; a wider slot is kept at least this wide.
    if (grid_->columnWidth(slot) < width)
        grid_->setColumnWidth(slot, width);
}

void GridTableView::setColumnAutoWidth(bool on) {
    autoWidth_ = on;
    applyAutoWidth();
}

// Stretch shares out the width and takes no width from the operator or from code; Interactive
// allows both. Callers that set widths themselves must therefore switch automatic width off first.
void GridTableView::applyAutoWidth() {
    grid_->horizontalHeader()->setSectionResizeMode(autoWidth_ ? QHeaderView::Stretch
                                                               : QHeaderView::Interactive);
}

// Turning the fitting off leaves automatic width as it is; only turning it on changes both.
void GridTableView::setColumnsFitContents(bool on) {
    if (on)
        setColumnAutoWidth(false);
    grid_->setColumnsFitContents(on);
}

// Automatic width goes off first, since stretched sections would not take the widths computed
// here.
void GridTableView::applyBestFit() {
    setColumnAutoWidth(false);
    grid_->resizeColumnsToContents();
}

// The order model does the sorting; the header's indicator only shows it, so the two are set
// together.
void GridTableView::sortByColumn(int slot, Qt::SortOrder order) {
    order_->sort(slot, order);
    grid_->horizontalHeader()->setSortIndicatorShown(true);
    grid_->horizontalHeader()->setSortIndicator(slot, order);
}

// Sorting by column -1 puts the rows back in the query's order and makes sortColumn() return -1,
// so the next plain click on any header sorts ascending.
void GridTableView::clearSorting() {
    order_->sort(-1);
    grid_->horizontalHeader()->setSortIndicatorShown(false);
}

int GridTableView::sortColumn() const {
    return order_->sortColumn();
}

Qt::SortOrder GridTableView::sortOrder() const {
    return order_->sortOrder();
}

// Repeated clicks on slot 2 give ascending, descending, then ascending again. A click on slot 4 in
// between starts at ascending, because the direction is reversed only for the column already
// sorted.
void GridTableView::headerClicked(int slot) {
    if (QApplication::keyboardModifiers() & Qt::ControlModifier) {
        clearSorting();
        return;
    }
    const bool ascendingNow = sortColumn() == slot && sortOrder() == Qt::AscendingOrder;
    sortByColumn(slot, ascendingNow ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void GridTableView::headerMenu(const QPoint& at) {
    QHeaderView* header = grid_->horizontalHeader();
    const int slot = header->logicalIndexAt(at);
    // A click beyond the last column belongs to no slot and opens no menu.
    if (slot < 0)
        return;
    QMenu menu(this);
    menu.addAction(localText(QStringLiteral("GridSortAscending"), QStringLiteral("Sort Ascending")),
                   this, [this, slot] { sortByColumn(slot, Qt::AscendingOrder); });
    menu.addAction(
        localText(QStringLiteral("GridSortDescending"), QStringLiteral("Sort Descending")), this,
        [this, slot] { sortByColumn(slot, Qt::DescendingOrder); });
    menu.addAction(localText(QStringLiteral("GridClearSorting"), QStringLiteral("Clear Sorting")),
                   this, [this] { clearSorting(); });
    menu.addSeparator();
    QMenu* filter = menu.addMenu(localText(QStringLiteral("GridFilter"), QStringLiteral("Filter")));
    // An empty list drops this column's filter alone; Clear Filter below drops those of all
    // columns.
    filter->addAction(localText(QStringLiteral("GridFilterAll"), QStringLiteral("(All)")), this,
                      [this, slot] { order_->setColumnFilter(slot, {}); });
    const QStringList current = order_->columnFilter(slot);
    for (const QString& text : order_->distinctTexts(slot)) {
        // Choosing a value replaces the column's filter with that single text. Several values can
        // be ticked only when setColumnFilter was called with more than one.
        QAction* value = filter->addAction(
            text, this, [this, slot, text] { order_->setColumnFilter(slot, {text}); });
        value->setCheckable(true);
        value->setChecked(current.contains(text));
    }
    menu.addAction(localText(QStringLiteral("GridClearFilter"), QStringLiteral("Clear Filter")),
                   this, [this] { order_->clearFilters(); });
    menu.exec(header->mapToGlobal(at));
}

// Rows out of range are ignored. The current column is kept so the view does not jump sideways;
// with no current cell its column is -1, and 0 is used.
void GridTableView::focusDisplayRow(int displayRow) {
    if (displayRow < 0 || displayRow >= displayRowCount())
        return;
    const int column = std::max(0, grid_->currentIndex().column());
    grid_->setCurrentIndex(order_->index(displayRow, column));
}

void GridTableView::setFooterVisible(bool on) {
    footer_->setVisible(on);
}

// isHidden() tells whether the footer itself was hidden. isVisible() would also be false while the
// window has not yet been shown.
bool GridTableView::footerVisible() const {
    return !footer_->isHidden();
}

// The query may already be open, with no reset to come, so the rest of the result is read at once.
// The summaries must be stored first, as queryReset does nothing without them.
void GridTableView::setSummaries(std::vector<FooterSummary> summaries) {
    order_->setSummaries(std::move(summaries));
    queryReset();
}

// Runs at each model reset, and without summaries leaves fetching to the scrolling.
void GridTableView::queryReset() {
    if (order_->summaries().empty())
        return;
    try {
        model_->fetchAll(); // a summary is of the whole result
    } catch (...) {
        // This runs as a slot, and an exception must not travel out through Qt's signal delivery.
        // The hook is called inside the handler, so it can still get at the current exception.
        if (model_->onError)
            model_->onError();
    }
}

// The pointer is kept, not owned, so the localizer must outlive its use here. The grid stores its
// empty text and needs it set again; the menu looks its texts up at each opening.
void GridTableView::setLocalizer(const lang::TextLocalizer* localizer) {
    localizer_ = localizer;
    grid_->setEmptyText(
        localText(QStringLiteral("GridNoDataInfoText"), QStringLiteral("<No data to display>")));
}

QString GridTableView::localText(const QString& resource, const QString& builtIn) const {
    return localizer_ ? localizer_->text(resource, builtIn) : builtIn;
}

// A new hook changes no data, so nothing else would make the cells repaint in its colours.
void GridTableView::setCustomDrawCell(std::function<void(CellDraw&)> hook) {
    grid_->customDrawCell = std::move(hook);
    grid_->viewport()->update();
}

} // namespace qelta::controls
