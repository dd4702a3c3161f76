// The data grid's view side. The query is the source of truth for the current row: the grid moves
// it and follows it, with a flag so that one move does not bounce back.
#include "controls/DataGrid.h"

#include "module/Application.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScopedValueRollback>
#include <QTimerEvent>
#include <algorithm>

namespace qelta::controls {

namespace {

// The row indicator column. Its width is fixed, so its size hint is that width: the plain header's
// hint measures up to 200 row titles again whenever rows arrive, for a width it would not get.
class RowIndicator : public QHeaderView {
public:
    explicit RowIndicator(QWidget* parent)
        : QHeaderView(Qt::Vertical, parent) {
        setHighlightSections(true); // as the table view's own vertical header
    }
    QSize sizeHint() const override { return {minimumWidth(), defaultSectionSize()}; }
};

} // namespace

DataGrid::DataGrid(QWidget* parent)
    : QTableView(parent) {
    setVerticalHeader(new RowIndicator(this));
    setEditTriggers(NoEditTriggers);
    setSelectionBehavior(SelectRows);
    setSelectionMode(SingleSelection);
    setShowGrid(true);
    setTabKeyNavigation(true);
    setWordWrap(false);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    QFont bold = horizontalHeader()->font();
    bold.setBold(true);
    horizontalHeader()->setFont(bold);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    verticalHeader()->setFixedWidth(14);
    verticalHeader()->setSectionsClickable(false);
    setItemDelegate(new CellDrawDelegate(this));
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &DataGrid::titleClick);
}

DataGrid::~DataGrid() = default;

void DataGrid::setQuery(db::Query* query) {
    if (!ownModel_) {
        ownModel_ = new QueryTableModel(this);
        setModels(ownModel_, nullptr);
    }
    ownModel_->setQuery(query);
}

void DataGrid::setModels(QueryTableModel* model, GridFilterModel* order) {
    if (queryModel_)
        disconnect(queryModel_, nullptr, this, nullptr);
    queryModel_ = model;
    order_ = order;
    setModel(order ? static_cast<QAbstractItemModel*>(order) : model);
    // The fitting waits for the check that reads the rows on screen (a reset lays the grid out,
    // which runs that check).
    connect(this->model(), &QAbstractItemModel::modelReset, this,
            [this] { fitPending_ = fitColumns_; });
    routeErrors(model);
    // The model may outlive the grid (another view over it then fetches batches).
    model->screenRows = [grid = QPointer<DataGrid>(this)] {
        return grid ? grid->screenRows() : 0;
    };
    connect(model, &QueryTableModel::currentRowChanged, this, &DataGrid::followQuery);
    followQuery(model->currentRow());
}

void DataGrid::routeErrors(QueryTableModel* model) {
    model->onError = [this] { module::Application::instance().handleCurrentException(this); };
}

int DataGrid::screenRows() const {
    const int rowHeight = std::max(1, verticalHeader()->defaultSectionSize());
    // The rows at least partly in view, and one more: the view asks for rows while its last one
    // is in sight.
    return (viewport()->height() + rowHeight - 1) / rowHeight + 1;
}

// Qt's own fetching is no help here: it asks for more only when the last row's first column is
// in view, which a hidden first column (the mark column, ROWID) never is, and a view that grows
// after its rows were read asks nobody. The grid checks its last row itself instead.
void DataGrid::fillView() {
    if (filling_ || !isVisible() || !queryModel_ || !model())
        return;
    // A read that fails shows a message box, whose own event loop would run the check again.
    const QScopedValueRollback<bool> once(filling_, true);
    while (lastRowInSight() && model()->canFetchMore({})) {
        const int before = queryModel_->rowCount();
        model()->fetchMore({});
        if (queryModel_->rowCount() == before)
            return; // the query could not read on; its error went to the module's hook
    }
}

// The last display row starts above the viewport's bottom edge (or there is no row at all).
bool DataGrid::lastRowInSight() const {
    const int rows = model()->rowCount();
    return rows == 0 || rowViewportPosition(rows - 1) < viewport()->height();
}

void DataGrid::showEvent(QShowEvent* event) {
    QTableView::showEvent(event);
    fillTimer_.start(0, this);
}

// The check waits for the event loop: the scroll bars a new result brings come and go after this,
// and a screen measured before them would read a row too many.
void DataGrid::updateGeometries() {
    QTableView::updateGeometries();
    fillTimer_.start(0, this);
}

void DataGrid::timerEvent(QTimerEvent* event) {
    if (event->timerId() != fillTimer_.timerId()) {
        QTableView::timerEvent(event);
        return;
    }
    fillTimer_.stop();
    fillView();
    if (fitPending_ && isVisible()) {
        fitPending_ = false;
        fitColumns();
    }
}

void DataGrid::setColumnsFitContents(bool on) {
    fitColumns_ = on;
    fitPending_ = on;
    if (!on)
        horizontalHeader()->setStretchLastSection(false);
}

// Measured on the rows on screen only: a long result is not read for it, and what the operator
// sees is what the widths are for.
void DataGrid::fitColumns() {
    verticalHeader()->setResizeContentsPrecision(std::max(1, screenRows()));
    for (int column = 0; column < horizontalHeader()->count(); ++column)
        if (!isColumnHidden(column) && !keptColumns_.contains(column))
            resizeColumnToContents(column);
    horizontalHeader()->setStretchLastSection(true);
}

void DataGrid::setMultiSelect(bool on) {
    setSelectionMode(on ? ExtendedSelection : SingleSelection);
}

int DataGrid::displayRowCount() const {
    return order_ ? order_->rowCount() : (queryModel_ ? queryModel_->rowCount() : 0);
}

int DataGrid::queryRowAt(int displayRow) const {
    return order_ ? order_->queryRow(displayRow) : displayRow;
}

int DataGrid::displayRowOf(int queryRow) const {
    if (order_)
        return order_->displayRow(queryRow);
    return queryModel_ && queryRow >= 0 && queryRow < queryModel_->rowCount() ? queryRow : -1;
}

QList<int> DataGrid::selectedRows() const {
    QList<int> rows;
    if (!selectionModel())
        return rows;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        rows << queryRowAt(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

void DataGrid::selectRow(int queryRow, bool add) {
    const int display = displayRowOf(queryRow);
    if (display < 0 || !selectionModel())
        return;
    const auto flags = (add ? QItemSelectionModel::Select : QItemSelectionModel::ClearAndSelect) |
                       QItemSelectionModel::Rows;
    selectionModel()->select(model()->index(display, 0), flags);
}

void DataGrid::clearRowSelection() {
    if (selectionModel())
        selectionModel()->clearSelection();
}

void DataGrid::hideColumnsNamed(const QString& upperName) {
    if (!queryModel_)
        return;
    for (int c = 0; c < queryModel_->columnCount(); ++c)
        if (queryModel_->column(c).fieldName.toUpper() == upperName)
            setColumnHidden(c, true);
}

void DataGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    if (following_ || !current.isValid() || !query() || !query()->active())
        return;
    const int row = queryRowAt(current.row());
    if (row < 0 || row == queryModel_->currentRow())
        return;
    following_ = true;
    module::Application::instance().guard(this, [&] { query()->setRecNo(row + 1); });
    following_ = false;
}

void DataGrid::followQuery(int queryRow) {
    if (following_ || !selectionModel())
        return;
    const int display = displayRowOf(queryRow);
    following_ = true;
    if (display < 0) {
        selectionModel()->setCurrentIndex({}, QItemSelectionModel::NoUpdate);
    } else {
        const int column = std::max(0, currentIndex().column());
        // Moving the query is not a selection gesture: the multi-row selection stays as it is.
        const auto flags = multiSelect()
                               ? QItemSelectionModel::NoUpdate
                               : QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
        selectionModel()->setCurrentIndex(model()->index(display, column), flags);
    }
    following_ = false;
}

void DataGrid::paintEvent(QPaintEvent* event) {
    QTableView::paintEvent(event);
    if (emptyText_.isEmpty() || displayRowCount() > 0)
        return;
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::PlaceholderText));
    painter.drawText(viewport()->rect().adjusted(0, 4, 0, 0), Qt::AlignHCenter | Qt::AlignTop,
                     emptyText_);
}

CellDrawDelegate::CellDrawDelegate(DataGrid* grid)
    : QStyledItemDelegate(grid)
    , grid_(grid) {}

bool CellDrawDelegate::isCheckCell(const QModelIndex& index) {
    return index.flags().testFlag(Qt::ItemIsUserCheckable);
}

QRect CellDrawDelegate::checkRect(const QStyleOptionViewItem& option) const {
    QStyleOptionButton box;
    const QRect indicator =
        grid_->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &box, grid_);
    return QStyle::alignedRect(option.direction, Qt::AlignCenter, indicator.size(), option.rect);
}

void CellDrawDelegate::paintCheck(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
    QStyleOptionViewItem box(option);
    box.rect = checkRect(option);
    box.state &= ~QStyle::State_HasFocus;
    const auto state = Qt::CheckState(index.data(Qt::CheckStateRole).toInt());
    box.state |= state == Qt::Checked ? QStyle::State_On : QStyle::State_Off;
    grid_->style()->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &box, painter, grid_);
}

bool CellDrawDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                   const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (!isCheckCell(index))
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        return checkRect(option).contains(static_cast<QMouseEvent*>(event)->position().toPoint());
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton ||
            !checkRect(option).contains(mouse->position().toPoint()))
            return false;
        return model->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    }
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Space && key != Qt::Key_Select)
            return false;
        return model->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    }
    default:
        return false;
    }
}

void CellDrawDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    if (!grid_->customDrawCell) {
        if (isCheckCell(index)) {
            QStyledItemDelegate::paint(painter, option, QModelIndex()); // background only
            paintCheck(painter, option, index);
            return;
        }
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    CellDraw cell;
    cell.row = grid_->queryRowAt(index.row());
    cell.column = index.column();
    cell.selected = option.state & QStyle::State_Selected;
    cell.textColor =
        option.palette.color(cell.selected ? QPalette::HighlightedText : QPalette::Text);
    cell.background = cell.selected ? option.palette.color(QPalette::Highlight)
                                    : option.palette.color(QPalette::Base);
    try {
        grid_->customDrawCell(cell);
    } catch (...) {
        // A value that cannot be read is drawn in the plain colours; the grid's reading of the
        // same cell reports the fault.
    }
    painter->fillRect(option.rect, cell.background);
    QStyleOptionViewItem plain(option);
    plain.state &= ~QStyle::State_Selected;
    plain.palette.setColor(QPalette::Text, cell.textColor);
    plain.palette.setColor(QPalette::WindowText, cell.textColor);
    if (isCheckCell(index))
        paintCheck(painter, plain, index);
    else
        QStyledItemDelegate::paint(painter, plain, index);
}

} // namespace qelta::controls
