// The grid model over a query. Rows are announced to views in the order the query fetches them;
// the model never reads ahead of what a view shows, except for fetchAll.
#include "controls/QueryTableModel.h"

#include "core/Errors.h"

#include <QDateTime>
#include <climits>

namespace qelta::controls {

namespace {

// Qt counts rows in int, so a longer result is cut to INT_MAX rows here instead of wrapping to a
// negative count.
int clampRows(qint64 rows) {
    return rows > INT_MAX ? INT_MAX : int(rows);
}

} // namespace

QueryTableModel::QueryTableModel(QObject* parent)
    : QAbstractTableModel(parent) {}

QueryTableModel::~QueryTableModel() {
    // A query that was destroyed first has already cleared query_ through its Destroyed event, so
    // a pointer still set here can be called.
    if (query_)
        query_->removeObserver(this);
}

void QueryTableModel::setQuery(db::Query* query) {
    // Setting the same query again must not reset the model, as a reset makes views drop their
    // selection and scroll position.
    if (query_ == query)
        return;
    // Deregister before the pointer is replaced, or the old query would go on sending its events
    // to this model.
    if (query_)
        query_->removeObserver(this);
    query_ = query;
    if (query_)
        query_->addObserver(this);
    rebuild();
}

void QueryTableModel::setGeneratedColumns() {
    generated_ = true;
    rebuild();
}

void QueryTableModel::setColumns(std::vector<GridColumn> columns) {
    beginResetModel();
    generated_ = false;
    columns_ = std::move(columns);
    resolveFields();
    endResetModel();
}

// An out-of-range column throws std::out_of_range from at(), as in the other column setters,
// before anything has changed.
void QueryTableModel::bindColumn(int column, const QString& fieldName) {
    columns_.at(size_t(column)).fieldName = fieldName;
    resolveFields();
    emit headerDataChanged(Qt::Horizontal, column, column);
    if (rows_ > 0)
        emit dataChanged(index(0, column), index(rows_ - 1, column));
}

void QueryTableModel::setColumnCaption(int column, const QString& caption) {
    columns_.at(size_t(column)).caption = caption;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

void QueryTableModel::setColumnCheckBox(int column, bool on) {
    columns_.at(size_t(column)).checkBox = on;
    if (rows_ > 0)
        emit dataChanged(index(0, column), index(rows_ - 1, column));
}

void QueryTableModel::setColumnAlignment(int column, Qt::Alignment header, Qt::Alignment footer) {
    columns_.at(size_t(column)).headerAlignment = header;
    columns_.at(size_t(column)).footerAlignment = footer;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

int QueryTableModel::fieldIndex(int column) const {
    return column >= 0 && size_t(column) < fieldOf_.size() ? fieldOf_[size_t(column)] : -1;
}

// Everything the views hold is dropped: the query opened on a new result or closed.
void QueryTableModel::rebuild() {
    beginResetModel();
    if (generated_) {
        columns_.clear();
        // Without an open query there are no field names, so generated columns vanish on closing,
        // while fixed slots stay and merely lose their field.
        if (query_ && query_->active())
            for (const QString& name : query_->fieldNames()) {
                GridColumn generated;
                generated.fieldName = name;
                columns_.push_back(generated);
            }
    }
    resolveFields();
    // Rows the query had already fetched count as announced by the reset itself; later ones arrive
    // through announceFetched.
    rows_ = query_ && query_->active() ? clampRows(query_->fetchedRowCount()) : 0;
    current_ = currentRow();
    endResetModel();
    // Emitted after the reset has ended, so that a listener reading the model finds the new rows
    // and columns.
    emit currentRowChanged(current_);
}

void QueryTableModel::resolveFields() {
    // Keeps fieldOf_ as long as columns_, with every slot unbound until its name is found; a name
    // the result lacks stays at -1 and its cells read as null.
    fieldOf_.assign(columns_.size(), -1);
    if (!query_ || !query_->active())
        return;
    for (size_t i = 0; i < columns_.size(); ++i) {
        if (columns_[i].fieldName.isEmpty())
            continue;
        if (db::Field* f = query_->findField(columns_[i].fieldName))
            fieldOf_[i] = f->index();
    }
}

void QueryTableModel::announceFetched() {
    const int fetched = clampRows(query_->fetchedRowCount());
    // The announced count only grows here; rows are taken away by rebuild alone.
    if (fetched <= rows_)
        return;
    // Qt wants the first and last new row inclusive: with 256 rows known and 512 fetched, it is
    // told 256 to 511. rows_ may change only between the begin and end calls.
    beginInsertRows({}, rows_, fetched - 1);
    rows_ = fetched;
    endInsertRows();
}

void QueryTableModel::fetchAll() {
    if (!query_ || !query_->active())
        return;
    // The argument is a 0-based last row, so one below the maximum keeps the matching row count
    // within qint64. A failure reaches the caller here, not onError.
    query_->fetchTo(std::numeric_limits<qint64>::max() - 1);
    announceFetched();
}

int QueryTableModel::currentRow() const {
    if (!query_ || !query_->active() || query_->fetchedRowCount() == 0)
        return -1;
    return int(query_->recNo() - 1);
}

void QueryTableModel::dataSetEvent(db::Query&, Event event, qint64 row) {
    switch (event) {
    case Event::Opened:
    case Event::Closed:
        rebuild();
        return;
    case Event::Scrolled:
        // This must come first: with 256 rows known and the cursor moved to row 300, the header
        // signals below would otherwise name a row the views don't have.
        announceFetched(); // the cursor may have fetched past what views know
        if (int(row) != current_) {
            const int before = current_;
            current_ = int(row);
            // The old row is -1 if there was no current row, and then there is no mark to repaint.
            if (before >= 0 && before < rows_)
                emit headerDataChanged(Qt::Vertical, before, before);
            emit headerDataChanged(Qt::Vertical, current_, current_);
            emit currentRowChanged(current_);
        }
        return;
    case Event::RecordChanged:
        // An edit to a row not yet announced needs no signal, since views read it when it is
        // announced. Without columns the last index would be -1.
        if (row >= 0 && row < rows_ && !columns_.empty())
            emit dataChanged(index(int(row), 0), index(int(row), columnCount() - 1));
        return;
    case Event::LayoutChanged:
        if (rows_ > 0 && !columns_.empty())
            emit dataChanged(index(0, 0), index(rows_ - 1, columnCount() - 1));
        return;
    case Event::Destroyed:
        // A window's query may go before the grids over it: the views are left empty.
        query_ = nullptr;
        // With the pointer cleared, rebuild takes the path of a closed query: no rows and current
        // row -1.
        rebuild();
        return;
    }
}

Variant QueryTableModel::value(int row, int column) const {
    const int field = fieldIndex(column);
    // The limit is the announced rows, not the fetched ones, so a cell never shows data from a row
    // the views haven't been told about.
    if (field < 0 || !query_ || !query_->active() || row < 0 || row >= rows_)
        return Variant::null();
    return query_->valueAt(row, field);
}

QString QueryTableModel::displayText(const Variant& value) {
    if (value.isEmptyOrNull())
        return {};
    if (value.type() == VarType::Blob)
        return QStringLiteral("(BLOB)");
    return value.toString();
}

QString QueryTableModel::text(int row, int column) const {
    return displayText(value(row, column));
}

QVariant QueryTableModel::sortValue(const Variant& value) const {
    if (value.isEmptyOrNull())
        return {};
    // As doubles 9 sorts before 10; as texts "10" would come before "9".
    if (value.isNumeric() || value.type() == VarType::Date || value.type() == VarType::Boolean)
        return value.toDouble();
    return displayText(value);
}

int QueryTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_;
}

int QueryTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(columns_.size());
}

QVariant QueryTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    const GridColumn& c = columns_[size_t(index.column())];
    // Reading a value can throw, and an exception must not unwind through the Qt view code that
    // called data().
    try {
        switch (role) {
        case Qt::DisplayRole:
            return c.checkBox ? QVariant() : QVariant(text(index.row(), index.column()));
        case Qt::CheckStateRole:
            if (!c.checkBox)
                return {};
            // The comparison is on the displayed text, so null, which displays as an empty text,
            // is not ticked.
            return text(index.row(), index.column()) == QLatin1String("1") ? Qt::Checked
                                                                           : Qt::Unchecked;
        case Qt::TextAlignmentRole:
            return c.checkBox ? QVariant(Qt::AlignCenter) : QVariant();
        case SortRole:
            return sortValue(value(index.row(), index.column()));
        default:
            return {};
        }
    } catch (...) {
        if (onError)
            onError();
        return {};
    }
}

bool QueryTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::CheckStateRole ||
        !columns_[size_t(index.column())].checkBox)
        return false;
    try {
        // Qt::Checked is 2, so a partially checked state (1) is written as 0. No dataChanged is
        // emitted here; views repaint when the query reports RecordChanged.
        writeCheck(index.row(), index.column(), value.toInt() == Qt::Checked);
        return true;
    } catch (...) {
        if (onError)
            onError();
        return false;
    }
}

void QueryTableModel::writeCheck(int row, int column, bool ticked) {
    const int field = fieldIndex(column);
    // A bound field also implies a query, since resolveFields leaves -1 without an open one;
    // query_ is therefore used unchecked below.
    if (field < 0)
        throw ComponentError(QStringLiteral("Column '%1' is not bound to a field")
                                 .arg(columns_[size_t(column)].fieldName));
    // edit() works on the current record, so the cursor moves first; recNo counts from 1, rows
    // from 0. Ticking a box thus also changes the query's current row.
    query_->setRecNo(row + 1);
    query_->edit();
    query_->field(field).setAsInteger(ticked ? 1 : 0);
    query_->post();
}

QVariant QueryTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Vertical) {
        // The row indicator: a mark on the query's current row.
        if (role == Qt::DisplayRole)
            return section == current_ ? QStringLiteral("\u25B6") : QString();
        return {};
    }
    if (section < 0 || size_t(section) >= columns_.size())
        return {};
    const GridColumn& c = columns_[size_t(section)];
    switch (role) {
    case Qt::DisplayRole:
        // A caption set to an empty text is shown as such; only an unset one falls back to the
        // field name.
        return c.caption.value_or(c.fieldName);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(c.headerAlignment);
    default:
        return {};
    }
}

Qt::ItemFlags QueryTableModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (columns_[size_t(index.column())].checkBox)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

bool QueryTableModel::canFetchMore(const QModelIndex& parent) const {
    if (parent.isValid() || !query_ || !query_->active())
        return false;
    // The second test covers rows fetched by other users of the query: with everything fetched but
    // only 256 of 300 rows announced, a view must still ask for the rest.
    return !query_->allFetched() || query_->fetchedRowCount() > rows_;
}

// The last row (0-based) a view's request reads up to: the view's screen first, then batches.
qint64 QueryTableModel::fetchTarget() const {
    // With a screen of 30 rows and a batch of 256, the first request reads up to row 29 and the
    // next, with 30 known, up to row 285. The sum is made in qint64 so that it can't overflow near
    // INT_MAX.
    const int screen = screenRows ? screenRows() : 0;
    return rows_ < screen ? qint64(screen) - 1 : qint64(rows_) + batch_ - 1;
}

void QueryTableModel::fetchMore(const QModelIndex& parent) {
    if (!canFetchMore(parent))
        return;
    try {
        query_->fetchTo(fetchTarget());
    } catch (...) {
        if (onError)
            onError();
    }
    // Runs after a failure too, so rows read before the error still reach the views.
    announceFetched();
}

} // namespace qelta::controls
