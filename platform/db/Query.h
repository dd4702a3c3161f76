// Query: a dataset over one statement text, reached through a database alias. The text is a list
// of lines with ":name" parameters (see ParamScanner.h); fields are read by index or by name in any
// letter case; the cursor moves both ways over the rows fetched so far, fetching on demand, or
// forward only, holding no more than the rows of one fetch (setUniDirectional).
// With cached updates on, field values can be edited and posted into a local cache that is never
// written to the database.
#pragma once

#include "core/Variant.h"
#include "db/Driver.h"

#include <QHash>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace qelta::db {

class Database;
class Query;

class Param {
public:
    explicit Param(QString name) : name_(std::move(name)) {}
    const QString& name() const { return name_; }
    FieldType dataType() const { return type_; }
    const Variant& value() const { return value_; }
    bool isBound() const { return bound_; }
    bool isNull() const { return value_.isEmptyOrNull(); }

    void setAsString(const QString& v) { set(Variant::string(v), FieldType::String); }
    void setAsFloat(double v) { set(Variant::real(v), FieldType::Float); }
    void setAsInteger(qint32 v) { set(Variant::integer(v), FieldType::Integer); }
    void setAsLargeInt(qint64 v) { set(Variant::int64(v), FieldType::LargeInt); }
    void setAsDateTime(DateTime v) { set(Variant::date(v), FieldType::DateTime); }
    void setAsDate(DateTime v) { set(Variant::date(v), FieldType::Date); }
    void setAsBoolean(bool v) { set(Variant::boolean(v), FieldType::Boolean); }
    // The type follows the value's tag; Null binds a NULL.
    void setValue(const Variant& v);
    void clear();

    QString asString() const { return value_.toString(); }

private:
    void set(const Variant& v, FieldType type);

    QString name_;
    Variant value_;
    FieldType type_ = FieldType::Unknown;
    bool bound_ = false;
};

class Field {
public:
    Field(Query& query, int index, ColumnInfo column);

    const QString& fieldName() const { return name_; }
    QString displayLabel() const { return displayLabel_.isEmpty() ? name_ : displayLabel_; }
    void setDisplayLabel(const QString& label) { displayLabel_ = label; }
    FieldType dataType() const { return type_; }
    int index() const { return index_; }
    bool visible = true;

    bool isNull() const;
    // The value with its own type; Null for a null value.
    Variant value() const;
    // Text of the value; a null gives "".
    QString asString() const;
    double asFloat() const;   // null gives 0
    qint32 asInteger() const; // null gives 0
    qint64 asLargeInt() const;
    DateTime asDateTime() const; // null gives 0
    bool asBoolean() const;
    QByteArray asBytes() const;
    // The text a grid shows: dates in the short date format, floats with the decimal separator,
    // blobs as "(BLOB)".
    QString displayText() const;

    // Cached edits; the dataset must be in edit state.
    void setValue(const Variant& v);
    void setAsString(const QString& v);
    void setAsInteger(qint32 v);
    void setAsFloat(double v);
    void clear() { setValue(Variant::null()); }

private:
    Variant fromCell() const;
    std::optional<Cell> plainCell() const;

    Query& query_;
    int index_;
    QString name_;
    QString displayLabel_;
    FieldType type_;
};

// A row position that survives moving the cursor and closing nothing: valid until the query
// is closed.
struct Bookmark {
    qint64 row = -1;
    quint64 generation = 0;
    bool isValid() const { return row >= 0; }
};

enum class DataSetState { Inactive, Browse, Edit };

// Told about changes so that views over a query can follow it. Destroyed is the last event: the
// query is going away, and an observer drops it without calling it again (not even to remove
// itself).
class DataSetObserver {
public:
    enum class Event { Opened, Closed, Scrolled, RecordChanged, LayoutChanged, Destroyed };
    virtual ~DataSetObserver();
    virtual void dataSetEvent(Query& query, Event event, qint64 row) = 0;
};

class Query {
public:
    explicit Query(const QString& databaseName = {});
    ~Query();
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    // --- connection
    const QString& databaseName() const { return databaseName_; }
    void setDatabaseName(const QString& alias);
    Database* database() const; // the component the alias names now, or nullptr

    // --- text. Changing it closes the query and rescans the parameters, keeping the values of
    // the ones still present.
    const QStringList& sql() const { return sql_; }
    void setSql(const QStringList& lines);
    void sqlClear() { setSql({}); }
    void sqlAdd(const QString& line);
    // Lines joined, each followed by CR LF; setText splits at CR LF, LF or CR.
    QString text() const;
    void setText(const QString& text);

    // --- parameters
    int paramCount() const { return int(params_.size()); }
    Param& param(int index);
    Param& paramByName(const QString& name); // "Parameter 'X' not found"
    Param* findParam(const QString& name);

    // --- running
    void open();
    void close();
    void execSql(); // runs the text to completion; rows of a select are discarded
    bool active() const { return state_ != DataSetState::Inactive; }
    // Reading forward only: moving past the last row held lets go of every row before it, so a
    // result of any length is read in the memory of one fetch. Moving back (prior(), first()
    // once a row was let go of, a bookmark of such a row) then fails, and past the last row the
    // fields read as null. Set while the query is closed; no cached updates with it.
    bool uniDirectional() const { return uniDirectional_; }
    void setUniDirectional(bool on);
    void setActive(bool on) { on ? open() : close(); }
    qint64 rowsAffected() const { return rowsAffected_; }

    std::function<void(Query&)> beforeOpen; // may rewrite the text
    std::function<void(Query&)> afterOpen;
    std::function<void(Query&)> beforeClose;

    // --- fields of the current row
    int fieldCount() const { return int(fields_.size()); }
    Field& field(int index);
    Field& fieldByName(const QString& name); // "Field 'X' not found"
    Field* findField(const QString& name);
    QStringList fieldNames() const;

    // --- navigation
    void first();
    void next();
    void prior();
    void last();
    int moveBy(int distance); // returns how far it moved
    bool eof() const { return eof_; }
    bool bof() const { return bof_; }
    bool isEmpty() const;
    qint64 recordCount(); // fetches every row
    qint64 recNo() const { return active() && !isEmptyNoFetch() ? current_ + 1 : 0; }
    void setRecNo(qint64 recNo);

    // Reads a value without moving the cursor (for views); fetches up to that row.
    Variant valueAt(qint64 row, int column);
    bool fetchTo(qint64 row); // true when that row exists
    // Rows read from the database so far, and whether that is all of them; views grow with it.
    qint64 fetchedRowCount() const { return heldEnd(); }
    // The memory those rows hold, in bytes.
    size_t fetchedBytes() const { return rows_.bytesHeld(); }
    bool allFetched() const { return !active() || exhausted_; }

    // --- bookmarks
    Bookmark bookmark() const;
    void gotoBookmark(const Bookmark& bookmark);
    bool bookmarkValid(const Bookmark& bookmark) const;
    static int compareBookmarks(const Bookmark& a, const Bookmark& b); // -1, 0, 1

    // --- cached updates
    bool cachedUpdates() const { return cachedUpdates_; }
    void setCachedUpdates(bool on);
    DataSetState state() const { return state_; }
    void edit();
    void post();
    void cancel();
    bool updatesPending() const { return !cache_.empty(); }
    void cancelUpdates(); // drops every cached edit

    void addObserver(DataSetObserver* observer);
    void removeObserver(DataSetObserver* observer);

private:
    friend class Field;
    friend class Database;

    void requireActive(const char* operation) const;
    bool isEmptyNoFetch() const;
    bool holdsCurrentRow() const;
    qint64 heldEnd() const { return dropped_ + rows_.rowCount(); }
    void requireHeld(qint64 row, const char* operation) const;
    void rescan();
    void moveTo(qint64 row);
    void notify(DataSetObserver::Event event, qint64 row = -1);
    Database& resolveDatabase() const;
    void prepareAndRun(Database& database);
    void prepareAndExecute(Database& database);
    void bindParameters();
    void buildFields();
    void closeCursor();
    Variant cellValue(qint64 row, int column) const;
    // The fetched cell of the current row, or none when there is none or an edit overrides it.
    std::optional<Cell> plainCell(int column) const;
    Variant storedValue(qint64 row, int column) const;

    QString databaseName_;
    QStringList sql_;
    QString scannedText_;
    QList<int> occurrenceParams_; // for each occurrence, its index in params_
    std::vector<std::unique_ptr<Param>> params_;

    Database* attachedTo_ = nullptr;
    std::unique_ptr<Statement> statement_;
    QString preparedText_;
    Connection* preparedOn_ = nullptr;
    bool exhausted_ = false;
    RowStore rows_;
    bool uniDirectional_ = false;
    qint64 dropped_ = 0; // rows let go of before the first one rows_ holds (forward only)
    std::vector<ColumnInfo> columns_;
    std::vector<std::unique_ptr<Field>> fields_;
    QHash<QString, int> fieldIndex_; // upper-cased name -> index

    DataSetState state_ = DataSetState::Inactive;
    qint64 current_ = 0;
    bool eof_ = true;
    bool bof_ = true;
    quint64 generation_ = 0;
    qint64 rowsAffected_ = 0;

    bool cachedUpdates_ = false;
    std::map<std::pair<qint64, int>, Variant> cache_; // posted edits
    std::map<int, Variant> editBuffer_;              // edits of the current row before post

    std::vector<DataSetObserver*> observers_;
};

} // namespace qelta::db
