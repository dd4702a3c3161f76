// Query: text and parameters, running through the database its alias names, fetching rows on
// demand into a RowStore, and reading them through typed fields. Posted edits of cached updates
// live in a map beside the fetched rows and are consulted before them; nothing is written back.
#include "db/Query.h"

#include "core/DateText.h"
#include "core/Errors.h"
#include "core/FormatSettings.h"
#include "db/Database.h"
#include "db/ParamScanner.h"

#include <QHash>
#include <QRegularExpression>
#include <algorithm>

namespace qelta::db {

DataSetObserver::~DataSetObserver() = default;

// ---------------------------------------------------------------- parameters

void Param::set(const Variant& v, FieldType type)
{
    value_ = v;
    type_ = type;
    bound_ = true;
}

void Param::setValue(const Variant& v)
{
    FieldType type = FieldType::Unknown;
    switch (v.type()) {
    case VarType::Empty: case VarType::Null: type = type_; break;
    case VarType::Date: type = FieldType::DateTime; break;
    case VarType::Boolean: type = FieldType::Boolean; break;
    case VarType::Blob: type = FieldType::Blob; break;
    case VarType::Single: case VarType::Double: case VarType::Currency: type = FieldType::Float; break;
    case VarType::String: case VarType::UString: case VarType::OleStr: type = FieldType::String; break;
    default: type = v.isNumeric() ? FieldType::LargeInt : FieldType::Unknown;
    }
    set(v, type);
}

void Param::clear()
{
    value_ = Variant();
    bound_ = false;
}

// ---------------------------------------------------------------- fields

Field::Field(Query& query, int index, ColumnInfo column)
    : query_(query), index_(index), name_(std::move(column.name)), type_(column.type)
{
}

Variant Field::fromCell() const
{
    query_.requireActive("read a field");
    if (!query_.holdsCurrentRow())
        return Variant::null();
    return query_.cellValue(query_.current_, index_);
}

// Reading a fetched cell directly skips building a Variant: most reads are of plain numbers and
// texts, and this is the loop every report and export runs over every row.
std::optional<Cell> Field::plainCell() const
{
    query_.requireActive("read a field");
    return query_.plainCell(index_);
}

bool Field::isNull() const
{
    if (const std::optional<Cell> c = plainCell())
        return c->kind == Cell::Null;
    return fromCell().isEmptyOrNull();
}
Variant Field::value() const { return fromCell(); }

QString Field::asString() const
{
    if (const std::optional<Cell> c = plainCell()) {
        if (c->kind == Cell::Null)
            return {};
        if (c->kind == Cell::Text && (type_ == FieldType::String || type_ == FieldType::Memo))
            return query_.rows_.text(*c);
    }
    const Variant v = fromCell();
    if (v.isEmptyOrNull())
        return {};
    switch (type_) {
    case FieldType::Date: return dateToStr(v.toDateTime());
    case FieldType::Time: return timeToStr(v.toDateTime());
    case FieldType::Blob: return QString::fromLatin1(v.toBytes());
    default: return v.toString();
    }
}

double Field::asFloat() const
{
    if (const std::optional<Cell> c = plainCell()) {
        if (c->kind == Cell::Null)
            return 0.0;
        if (c->kind == Cell::Real)
            return c->d;
        if (c->kind == Cell::Int)
            return double(c->i);
    }
    const Variant v = fromCell();
    return v.isEmptyOrNull() ? 0.0 : v.toDouble();
}

qint32 Field::asInteger() const
{
    const Variant v = fromCell();
    return v.isEmptyOrNull() ? 0 : v.toInt();
}

qint64 Field::asLargeInt() const
{
    const Variant v = fromCell();
    return v.isEmptyOrNull() ? 0 : v.toInt64();
}

DateTime Field::asDateTime() const
{
    const Variant v = fromCell();
    return v.isEmptyOrNull() ? 0.0 : v.toDateTime();
}

bool Field::asBoolean() const
{
    const Variant v = fromCell();
    return v.isEmptyOrNull() ? false : v.toBool();
}

QByteArray Field::asBytes() const
{
    const Variant v = fromCell();
    return v.isEmptyOrNull() ? QByteArray() : v.toBytes();
}

QString Field::displayText() const
{
    if (type_ == FieldType::Blob)
        return isNull() ? QString() : QStringLiteral("(BLOB)");
    return asString();
}

namespace {
// A value converted to the type of the field it is written into, so that readers see the type
// they would see in a fetched row.
Variant toFieldType(const Variant& v, FieldType type)
{
    if (v.isEmptyOrNull())
        return Variant::null();
    switch (type) {
    case FieldType::String: case FieldType::Memo: return Variant::string(v.toString());
    case FieldType::SmallInt: case FieldType::Integer: return Variant::integer(v.toInt());
    case FieldType::LargeInt: return Variant::int64(v.toInt64());
    case FieldType::Float: return Variant::real(v.toDouble());
    case FieldType::Currency: return Variant::currency(v.toDouble());
    case FieldType::Date: case FieldType::DateTime: case FieldType::Time:
        return Variant::date(v.toDateTime());
    case FieldType::Boolean: return Variant::boolean(v.toBool());
    case FieldType::Blob: return Variant::blob(v.toBytes());
    default: return v;
    }
}
} // namespace

void Field::setValue(const Variant& v)
{
    if (query_.state() != DataSetState::Edit)
        throw ComponentError(QStringLiteral("Dataset not in edit or insert mode"));
    query_.editBuffer_[index_] = toFieldType(v, type_);
}

void Field::setAsString(const QString& v) { setValue(Variant::string(v)); }
void Field::setAsInteger(qint32 v) { setValue(Variant::integer(v)); }
void Field::setAsFloat(double v) { setValue(Variant::real(v)); }

// ---------------------------------------------------------------- query: text and parameters

Query::Query(const QString& databaseName) : databaseName_(databaseName) {}

Query::~Query()
{
    closeCursor();
    notify(DataSetObserver::Event::Destroyed);
}

void Query::setDatabaseName(const QString& alias)
{
    closeCursor();
    databaseName_ = alias;
}

Database* Query::database() const { return Database::findByAlias(databaseName_); }

void Query::setSql(const QStringList& lines)
{
    close();
    sql_ = lines;
    rescan();
}

void Query::sqlAdd(const QString& line)
{
    QStringList lines = sql_;
    lines << line;
    setSql(lines);
}

QString Query::text() const
{
    QString out;
    for (const QString& line : sql_)
        out += line + QStringLiteral("\r\n");
    return out;
}

void Query::setText(const QString& text)
{
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
    QStringList lines = text.split(lineBreak);
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    setSql(lines);
}

void Query::rescan()
{
    const ScannedSql scanned = scanParameters(text());
    scannedText_ = scanned.text;
    occurrenceParams_ = scanned.indexes;
    QHash<QString, size_t> old; // the case-folded names of the parameters so far
    for (size_t i = 0; i < params_.size(); ++i)
        old.insert(params_[i]->name().toCaseFolded(), i);
    std::vector<std::unique_ptr<Param>> kept;
    for (const QString& name : scanned.names) {
        const auto it = old.constFind(name.toCaseFolded());
        kept.push_back(it != old.cend() ? std::move(params_[*it]) : std::make_unique<Param>(name));
    }
    params_ = std::move(kept);
}

Param& Query::param(int index)
{
    if (index < 0 || index >= paramCount())
        throw ComponentError(QStringLiteral("Parameter index %1 out of range (0 to %2)")
                                 .arg(index)
                                 .arg(paramCount() - 1));
    return *params_[size_t(index)];
}

Param* Query::findParam(const QString& name)
{
    for (auto& p : params_)
        if (p->name().compare(name, Qt::CaseInsensitive) == 0)
            return p.get();
    return nullptr;
}

Param& Query::paramByName(const QString& name)
{
    if (Param* p = findParam(name))
        return *p;
    throw ComponentError(QStringLiteral("Parameter '%1' not found").arg(name));
}

// ---------------------------------------------------------------- query: running

Database& Query::resolveDatabase() const
{
    Database* db = database();
    if (!db)
        throw ComponentError(QStringLiteral("Unknown database alias '%1'").arg(databaseName_));
    return *db;
}

// A lost connection closes the component: its datasets and the dead connection go, and its
// next use connects again by itself when it has a parameter list.
void Query::prepareAndRun(Database& database)
{
    try {
        prepareAndExecute(database);
    } catch (const ConnectionLostError&) {
        database.close();
        throw;
    }
}

void Query::prepareAndExecute(Database& database)
{
    Connection& connection = database.connection();
    if (attachedTo_ != &database || preparedOn_ != &connection || preparedText_ != scannedText_ ||
        !statement_) {
        closeCursor();
        statement_ = connection.prepare(scannedText_);
        preparedText_ = scannedText_;
        preparedOn_ = &connection;
        attachedTo_ = &database;
        database.attach(this);
    }
    bindParameters();
    exhausted_ = false;
    statement_->execute();
}

void Query::bindParameters()
{
    for (int i = 0; i < int(occurrenceParams_.size()); ++i) {
        const Param& p = *params_[size_t(occurrenceParams_[i])];
        if (!p.isBound())
            throw ComponentError(QStringLiteral("No value for parameter '%1'").arg(p.name()));
        statement_->bind(i, p.value(), p.dataType());
    }
}

void Query::buildFields()
{
    columns_ = statement_->columns();
    rows_.reset(int(columns_.size()));
    dropped_ = 0;
    fields_.clear();
    fieldIndex_.clear();
    for (int i = 0; i < int(columns_.size()); ++i) {
        fields_.push_back(std::make_unique<Field>(*this, i, columns_[size_t(i)]));
        const QString key = columns_[size_t(i)].name.toUpper();
        if (!fieldIndex_.contains(key))
            fieldIndex_.insert(key, i);
    }
}

void Query::open()
{
    if (active())
        return;
    if (beforeOpen)
        beforeOpen(*this);
    Database& database = resolveDatabase();
    try {
        prepareAndRun(database);
        buildFields();
        state_ = DataSetState::Browse;
        current_ = 0;
        bof_ = true;
        eof_ = !fetchTo(0);
    } catch (...) {
        state_ = DataSetState::Inactive;
        if (statement_)
            statement_->reset();
        fields_.clear();
        throw;
    }
    notify(DataSetObserver::Event::Opened);
    if (afterOpen)
        afterOpen(*this);
}

void Query::execSql()
{
    close();
    Database& database = resolveDatabase();
    prepareAndRun(database);
    rowsAffected_ = statement_->rowsAffected();
    statement_->reset();
}

void Query::close()
{
    if (!active())
        return;
    if (state_ == DataSetState::Edit)
        cancel();
    if (beforeClose)
        beforeClose(*this);
    state_ = DataSetState::Inactive;
    if (statement_)
        statement_->reset();
    rows_.reset(0);
    dropped_ = 0;
    fields_.clear();
    fieldIndex_.clear();
    cache_.clear();
    editBuffer_.clear();
    current_ = 0;
    eof_ = bof_ = true;
    ++generation_;
    notify(DataSetObserver::Event::Closed);
}

void Query::closeCursor()
{
    close();
    statement_.reset();
    preparedOn_ = nullptr;
    preparedText_.clear();
    if (attachedTo_)
        attachedTo_->detach(this);
    attachedTo_ = nullptr;
}

void Query::requireActive(const char* operation) const
{
    if (!active())
        throw ComponentError(QStringLiteral("Cannot %1: the query is closed")
                                 .arg(QString::fromLatin1(operation)));
}

// ---------------------------------------------------------------- fields and values

Field& Query::field(int index)
{
    if (index < 0 || index >= fieldCount())
        throw ComponentError(QStringLiteral("Field index %1 out of range (the query has %2 fields)")
                                 .arg(index)
                                 .arg(fieldCount()));
    return *fields_[size_t(index)];
}

Field* Query::findField(const QString& name)
{
    auto it = fieldIndex_.constFind(name.toUpper());
    return it == fieldIndex_.constEnd() ? nullptr : fields_[size_t(*it)].get();
}

Field& Query::fieldByName(const QString& name)
{
    if (Field* f = findField(name))
        return *f;
    throw ComponentError(QStringLiteral("Field '%1' not found").arg(name));
}

QStringList Query::fieldNames() const
{
    QStringList names;
    for (const auto& f : fields_)
        names << f->fieldName();
    return names;
}

bool Query::fetchTo(qint64 row)
{
    while (!exhausted_ && heldEnd() <= row) {
        bool more = false;
        try {
            more = statement_->fetch(rows_);
        } catch (const ConnectionLostError&) {
            if (attachedTo_)
                attachedTo_->close();
            else
                closeCursor();
            throw;
        }
        if (!more) {
            exhausted_ = true;
            statement_->reset(); // ends SQLite's read as soon as the last row is in
        }
    }
    return row >= dropped_ && row < heldEnd();
}

Variant Query::storedValue(qint64 row, int column) const
{
    const Cell cell = rows_.cell(row - dropped_, column);
    const FieldType type = columns_[size_t(column)].type;
    switch (cell.kind) {
    case Cell::Null: return Variant::null();
    case Cell::Blob: return Variant::blob(rows_.bytes(cell));
    case Cell::Text: {
        const QString text = rows_.text(cell);
        if (type == FieldType::Date || type == FieldType::DateTime || type == FieldType::Time) {
            // Date-times stored as ISO text by other tools still read as dates.
            if (const std::optional<DateTime> iso = readIsoDateTime(text))
                return Variant::date(*iso);
        }
        return Variant::string(text);
    }
    case Cell::Int:
        switch (type) {
        case FieldType::String: case FieldType::Memo: return Variant::string(QString::number(cell.i));
        case FieldType::SmallInt: case FieldType::Integer:
            if (cell.i >= INT32_MIN && cell.i <= INT32_MAX)
                return Variant::integer(qint32(cell.i));
            return Variant::int64(cell.i);
        case FieldType::Float: return Variant::real(double(cell.i));
        case FieldType::Currency: return Variant::currency(double(cell.i));
        case FieldType::Date: case FieldType::DateTime: case FieldType::Time:
            return Variant::date(double(cell.i));
        case FieldType::Boolean: return Variant::boolean(cell.i != 0);
        default: return Variant::int64(cell.i);
        }
    case Cell::Real:
        switch (type) {
        case FieldType::String: case FieldType::Memo:
            return Variant::string(QString::number(cell.d, 'g', 15));
        case FieldType::Currency: return Variant::currency(cell.d);
        case FieldType::Date: case FieldType::DateTime: case FieldType::Time:
            return Variant::date(cell.d);
        case FieldType::Boolean: return Variant::boolean(cell.d != 0);
        default: return Variant::real(cell.d);
        }
    }
    return Variant::null();
}

Variant Query::cellValue(qint64 row, int column) const
{
    if (state_ == DataSetState::Edit && row == current_) {
        auto edited = editBuffer_.find(column);
        if (edited != editBuffer_.end())
            return edited->second;
    }
    if (!cache_.empty()) {
        auto cached = cache_.find({row, column});
        if (cached != cache_.end())
            return cached->second;
    }
    return storedValue(row, column);
}

std::optional<Cell> Query::plainCell(int column) const
{
    if (!holdsCurrentRow() || (state_ == DataSetState::Edit && editBuffer_.count(column)) ||
        (!cache_.empty() && cache_.count({current_, column})))
        return std::nullopt;
    return rows_.cell(current_ - dropped_, column);
}

Variant Query::valueAt(qint64 row, int column)
{
    requireActive("read a value");
    if (column < 0 || column >= fieldCount())
        field(column); // throws the out-of-range error
    if (!fetchTo(row))
        throw ComponentError(QStringLiteral("Row %1 does not exist").arg(row + 1));
    return cellValue(row, column);
}

// ---------------------------------------------------------------- navigation

bool Query::isEmptyNoFetch() const {
    return heldEnd() == 0;
}

bool Query::holdsCurrentRow() const {
    return current_ >= dropped_ && current_ < heldEnd();
}

void Query::setUniDirectional(bool on) {
    if (active() || (on && cachedUpdates_))
        throw ComponentError(QStringLiteral(
            "Cannot switch reading forward only on an open query or one with cached updates"));
    uniDirectional_ = on;
}

void Query::requireHeld(qint64 row, const char* operation) const {
    if (row < dropped_)
        throw ComponentError(QStringLiteral("Cannot %1: the query reads forward only")
                                 .arg(QString::fromLatin1(operation)));
}

bool Query::isEmpty() const { return !active() || isEmptyNoFetch(); }

void Query::moveTo(qint64 row)
{
    if (state_ == DataSetState::Edit)
        post(); // leaving an edited row posts it, as a grid expects
    current_ = row;
    notify(DataSetObserver::Event::Scrolled, row);
}

void Query::first()
{
    requireActive("move to the first row");
    requireHeld(0, "move to the first row");
    moveTo(0);
    bof_ = true;
    eof_ = isEmptyNoFetch();
}

void Query::next()
{
    requireActive("move to the next row");
    if (eof_)
        return;
    // Forward only, the rows held go just before the next fetch: the store then holds that
    // fetch's rows alone, or none when the result has ended.
    if (uniDirectional_ && !exhausted_ && current_ + 1 == heldEnd()) {
        dropped_ = heldEnd();
        rows_.reset(int(columns_.size()));
    }
    if (fetchTo(current_ + 1)) {
        moveTo(current_ + 1);
        bof_ = false;
    } else {
        eof_ = true;
    }
}

void Query::prior()
{
    requireActive("move to the prior row");
    if (current_ > 0) {
        requireHeld(current_ - 1, "move to the prior row");
        moveTo(current_ - 1);
        eof_ = false;
    } else {
        bof_ = true;
    }
}

void Query::last()
{
    requireActive("move to the last row");
    fetchTo(std::numeric_limits<qint64>::max() - 1);
    const qint64 count = heldEnd();
    moveTo(count > 0 ? count - 1 : 0);
    eof_ = true;
    bof_ = count == 0;
}

int Query::moveBy(int distance)
{
    requireActive("move");
    int moved = 0;
    while (distance > 0 && !eof_) {
        next();
        if (!eof_)
            ++moved;
        --distance;
    }
    while (distance < 0 && !bof_) {
        prior();
        if (!bof_)
            --moved;
        ++distance;
    }
    return moved;
}

qint64 Query::recordCount()
{
    requireActive("count the rows");
    fetchTo(std::numeric_limits<qint64>::max() - 1);
    return heldEnd();
}

void Query::setRecNo(qint64 recNo)
{
    requireActive("move to a row");
    if (!fetchTo(recNo - 1))
        throw ComponentError(QStringLiteral("Row %1 does not exist").arg(recNo));
    moveTo(recNo - 1);
    bof_ = eof_ = false;
}

// ---------------------------------------------------------------- bookmarks

Bookmark Query::bookmark() const
{
    if (!active() || isEmptyNoFetch())
        return {};
    return Bookmark{current_, generation_};
}

bool Query::bookmarkValid(const Bookmark& b) const
{
    return active() && b.isValid() && b.generation == generation_ && b.row >= dropped_ &&
           b.row < heldEnd();
}

void Query::gotoBookmark(const Bookmark& b)
{
    if (!bookmarkValid(b))
        throw ComponentError(QStringLiteral("Record not found: the bookmark is not valid"));
    moveTo(b.row);
    bof_ = eof_ = false;
}

int Query::compareBookmarks(const Bookmark& a, const Bookmark& b)
{
    if (!a.isValid() || !b.isValid())
        return a.isValid() == b.isValid() ? 0 : (a.isValid() ? 1 : -1);
    return a.row < b.row ? -1 : (a.row > b.row ? 1 : 0);
}

// ---------------------------------------------------------------- cached updates

void Query::setCachedUpdates(bool on)
{
    if (on == cachedUpdates_)
        return;
    if (active())
        throw ComponentError(QStringLiteral("Cannot change cached updates of an open query"));
    if (on && uniDirectional_)
        throw ComponentError(
            QStringLiteral("Cannot cache updates of a query reading forward only"));
    cachedUpdates_ = on;
}

void Query::edit()
{
    requireActive("edit");
    if (state_ == DataSetState::Edit)
        return;
    if (!cachedUpdates_)
        throw ComponentError(QStringLiteral("Cannot modify a read-only dataset"));
    if (isEmptyNoFetch())
        throw ComponentError(QStringLiteral("Cannot perform this operation on an empty dataset"));
    state_ = DataSetState::Edit;
}

void Query::post()
{
    if (state_ != DataSetState::Edit)
        return;
    for (const auto& [column, value] : editBuffer_)
        cache_[{current_, column}] = value;
    editBuffer_.clear();
    state_ = DataSetState::Browse;
    notify(DataSetObserver::Event::RecordChanged, current_);
}

void Query::cancel()
{
    if (state_ != DataSetState::Edit)
        return;
    editBuffer_.clear();
    state_ = DataSetState::Browse;
    notify(DataSetObserver::Event::RecordChanged, current_);
}

void Query::cancelUpdates()
{
    cancel();
    cache_.clear();
    if (active())
        notify(DataSetObserver::Event::LayoutChanged);
}

// ---------------------------------------------------------------- observers

void Query::addObserver(DataSetObserver* observer)
{
    if (std::find(observers_.begin(), observers_.end(), observer) == observers_.end())
        observers_.push_back(observer);
}

void Query::removeObserver(DataSetObserver* observer)
{
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

void Query::notify(DataSetObserver::Event event, qint64 row)
{
    const std::vector<DataSetObserver*> current = observers_;
    for (DataSetObserver* observer : current)
        observer->dataSetEvent(*this, event, row);
}

} // namespace qelta::db
