// QueryTableModel: a Qt item model over a db::Query, the data side of the module's grids. It
// follows the query through its observer (open, close, scroll, cached edits), announces rows only
// as they are fetched, so a result of any size opens at the cost of its first screen, and fetches
// more when a view asks (canFetchMore/fetchMore) or the query's cursor moves past what was fetched.
//
// Columns are either generated, one per field of the result and titled with its name, or fixed
// slots bound to fields by name (the grid-suite view's column slots); a slot bound to no field
// shows nothing. A check-box column shows "1" as ticked and anything else as not ticked, and a
// tick is written into the query's cached updates (edit, assign, post), never to the database.
//
// Needs QtCore only, so its behaviour is tested without a window.
#pragma once

#include "core/Variant.h"
#include "db/Query.h"

#include <QAbstractTableModel>
#include <functional>
#include <optional>
#include <vector>

namespace qelta::controls {

struct GridColumn {
    QString fieldName; // the bound field (any letter case); empty leaves the slot unbound
    std::optional<QString> caption; // header text; unset shows the field name
    bool checkBox = false;          // the value "1" is ticked, any other value not
    Qt::Alignment headerAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    Qt::Alignment footerAlignment = Qt::AlignLeft | Qt::AlignVCenter;
};

class QueryTableModel : public QAbstractTableModel, private db::DataSetObserver {
    Q_OBJECT

public:
    // The value with its own type, for sorting: numbers as double, dates as day numbers, texts as
    // strings, null as an invalid QVariant.
    static constexpr int SortRole = Qt::UserRole + 1;

    explicit QueryTableModel(QObject* parent = nullptr);
    ~QueryTableModel() override;

    void setQuery(db::Query* query);
    db::Query* query() const { return query_; }

    // Generated columns (the default): one per field, rebuilt at every opening.
    void setGeneratedColumns();
    // Fixed slots; they stay as set across openings and are bound by field name.
    void setColumns(std::vector<GridColumn> columns);
    bool generatedColumns() const { return generated_; }
    const GridColumn& column(int column) const { return columns_.at(size_t(column)); }
    void bindColumn(int column, const QString& fieldName);
    void setColumnCaption(int column, const QString& caption);
    void setColumnCheckBox(int column, bool on);
    void setColumnAlignment(int column, Qt::Alignment header, Qt::Alignment footer);
    // The query's field index shown in a column, or -1 when it is unbound or the field is absent.
    int fieldIndex(int column) const;

    // Rows fetched per request of a view.
    void setFetchBatch(int rows) { batch_ = qMax(1, rows); }
    // The rows a view needs to fill its screen, its last row out of sight; set by the view. While
    // fewer rows are known, a request fetches only up to them, so that an opening reads what the
    // view shows and no more; later requests (scrolling) fetch a batch. Unset, every request
    // fetches a batch.
    std::function<int()> screenRows;
    // Reads the rest of the result (summaries over the whole result need it).
    void fetchAll();

    // The query's value (with its type) and the text a grid shows for it: "" for null.
    Variant value(int row, int column) const;
    QString text(int row, int column) const;
    static QString displayText(const Variant& value);

    // The query's current row, or -1 when it is closed or empty.
    int currentRow() const;

    // Called inside a catch block when reading the query fails while a view asks for data; a
    // view routes it to the module's exception hook. Without one the failure is dropped and the
    // cell shows nothing.
    std::function<void()> onError;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool canFetchMore(const QModelIndex& parent = {}) const override;
    void fetchMore(const QModelIndex& parent = {}) override;

signals:
    // The query's cursor moved to another row (or the query opened or closed: -1 when closed).
    void currentRowChanged(int row);

private:
    void dataSetEvent(db::Query& query, Event event, qint64 row) override;
    void rebuild();
    void resolveFields();
    void announceFetched();
    qint64 fetchTarget() const;
    void writeCheck(int row, int column, bool ticked);
    QVariant sortValue(const Variant& value) const;

    db::Query* query_ = nullptr;
    std::vector<GridColumn> columns_;
    std::vector<int> fieldOf_; // column -> field index, -1 unbound
    bool generated_ = true;
    int rows_ = 0; // rows announced to views
    int batch_ = 256;
    int current_ = -1;
};

} // namespace qelta::controls
