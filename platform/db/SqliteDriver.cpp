// The SQLite driver: connections over sqlite3 handles, statements compiled by the connection's
// dialect into one or more prepared SQLite statements, rows copied straight from SQLite's column
// buffers into the caller's RowStore.
#include "db/SqliteDriver.h"

#include "core/Cancelled.h"
#include "core/Errors.h"
#include "db/Cancel.h"

#include <QRegularExpression>
#include <atomic>
#include <sqlite3.h>

namespace qelta::db {

SqliteDialect::~SqliteDialect() = default;

QString SqliteDialect::errorMessage(int, const QString& text) const
{
    return text;
}

namespace {

[[noreturn]] void fail(sqlite3* db, const SqliteDialect& dialect, const QString& what,
                       const QString& sql)
{
    const int code = sqlite3_extended_errcode(db);
    throw DatabaseError(dialect.errorMessage(code, QString::fromUtf8(sqlite3_errmsg(db))),
                        QStringLiteral("%1: %2").arg(what, contextLine(sql)), code);
}

// The kind of a bound value as a dialect types it: the value's own kind, or for a NULL the type
// the caller gave it (a NULL date is still a date).
FieldType bindKind(const Variant& v, FieldType declared)
{
    switch (v.type()) {
    case VarType::Empty:
    case VarType::Null:
        switch (declared) {
        case FieldType::Date: case FieldType::DateTime: case FieldType::Time:
            return FieldType::DateTime;
        case FieldType::String: case FieldType::Memo:
            return FieldType::String;
        default:
            return FieldType::Unknown;
        }
    case VarType::Date: return FieldType::DateTime;
    case VarType::Blob: return FieldType::Blob;
    case VarType::String: case VarType::UString: case VarType::OleStr: return FieldType::String;
    default: return v.isNumeric() || v.type() == VarType::Boolean ? FieldType::Float
                                                                  : FieldType::Unknown;
    }
}

// Field type of a column SQLite declared, by the affinity rules plus the date names.
FieldType typeFromDeclaration(const char* declared)
{
    if (!declared)
        return FieldType::Unknown;
    const QByteArray d = QByteArray(declared).toUpper();
    if (d.contains("DATE") || d.contains("TIMESTAMP"))
        return FieldType::DateTime;
    if (d == "TIME")
        return FieldType::Time;
    if (d.contains("BOOL"))
        return FieldType::Boolean;
    if (d.contains("INT"))
        return FieldType::LargeInt;
    if (d.contains("CHAR") || d.contains("TEXT"))
        return FieldType::String;
    if (d.contains("CLOB"))
        return FieldType::Memo;
    if (d.contains("BLOB"))
        return FieldType::Blob;
    return FieldType::Float; // REAL, NUMERIC, NUMBER, DECIMAL, ...
}

FieldType typeFromStorage(int storage)
{
    switch (storage) {
    case SQLITE_INTEGER: return FieldType::LargeInt;
    case SQLITE_FLOAT: return FieldType::Float;
    case SQLITE_BLOB: return FieldType::Blob;
    default: return FieldType::String;
    }
}

void bindValue(sqlite3_stmt* stmt, int index, const Variant& v, bool emptyTextIsNull)
{
    switch (v.type()) {
    case VarType::Empty:
    case VarType::Null: sqlite3_bind_null(stmt, index); break;
    case VarType::ShortInt: case VarType::SmallInt: case VarType::Integer: case VarType::Int64:
    case VarType::Byte: case VarType::Word: case VarType::LongWord: case VarType::UInt64:
        sqlite3_bind_int64(stmt, index, v.toInt64());
        break;
    case VarType::Boolean: sqlite3_bind_int(stmt, index, v.toBool() ? 1 : 0); break;
    case VarType::Single: case VarType::Double: case VarType::Currency: case VarType::Date:
        sqlite3_bind_double(stmt, index, v.toDouble());
        break;
    case VarType::Blob: {
        const QByteArray bytes = v.toBytes();
        sqlite3_bind_blob64(stmt, index, bytes.constData(), sqlite3_uint64(bytes.size()),
                            SQLITE_TRANSIENT);
        break;
    }
    default: {
        const QByteArray utf8 = v.toString().toUtf8();
        if (utf8.isEmpty() && emptyTextIsNull) {
            sqlite3_bind_null(stmt, index);
            break;
        }
        sqlite3_bind_text64(stmt, index, utf8.constData(), sqlite3_uint64(utf8.size()),
                            SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    }
}

class SqliteStatement final : public Statement {
public:
    SqliteStatement(sqlite3* db, std::shared_ptr<SqliteDialect> dialect, const QString& text,
                    int placeholders, std::atomic<bool>& cancelled)
        : db_(db), dialect_(std::move(dialect)), text_(text), inputs_(size_t(placeholders)),
          kinds_(size_t(placeholders), FieldType::Unknown), cancelled_(cancelled)
    {
        // A dialect that types binds compiles when the values are known (the first run), as a
        // text may compile only with them (a bound date in date arithmetic).
        if (!dialect_->typesBinds() || placeholders == 0) {
            compiledFor_ = kinds_;
            compile();
        }
    }
    ~SqliteStatement() override { finalizeAll(); }

    int parameterCount() const override { return int(inputs_.size()); }

    void bind(int position, const Variant& value, FieldType type) override
    {
        if (position < 0 || size_t(position) >= inputs_.size())
            throw ComponentError(QStringLiteral("Parameter position %1 out of range").arg(position));
        inputs_[size_t(position)] = value;
        kinds_[size_t(position)] = bindKind(value, type);
    }

    void execute() override
    {
        if (dialect_->typesBinds() && (kinds_ != compiledFor_ || stmts_.empty())) {
            finalizeAll();
            compiledFor_ = kinds_;
            compile(); // on failure nothing is prepared, and the next run compiles again
        }
        reset();
        cancelled_.store(false); // a cancel is meant for the work under way, not for this run
        for (size_t s = 0; s < stmts_.size(); ++s) {
            bindStep(s);
            const bool last = s + 1 == stmts_.size();
            int rc = sqlite3_step(stmts_[s]);
            while (!last && rc == SQLITE_ROW)
                rc = sqlite3_step(stmts_[s]);
            if (rc != SQLITE_ROW && rc != SQLITE_DONE)
                failStep(QStringLiteral("executing"));
            if (last) {
                pending_ = rc == SQLITE_ROW;
                if (!pending_)
                    affected_ = sqlite3_changes64(db_);
            }
        }
        describeColumns();
    }

    const std::vector<ColumnInfo>& columns() const override { return columns_; }

    bool fetch(RowStore& into) override
    {
        if (!pending_)
            return false;
        if (cancelled_.load()) {
            pending_ = false;
            throw Cancelled();
        }
        sqlite3_stmt* stmt = stmts_.back();
        const int n = int(columns_.size());
        for (int c = 0; c < n; ++c) {
            switch (sqlite3_column_type(stmt, c)) {
            case SQLITE_INTEGER: into.appendInt(sqlite3_column_int64(stmt, c)); break;
            case SQLITE_FLOAT: into.appendReal(sqlite3_column_double(stmt, c)); break;
            case SQLITE_TEXT: {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
                into.appendText(text, size_t(sqlite3_column_bytes(stmt, c)));
                break;
            }
            case SQLITE_BLOB: {
                const void* blob = sqlite3_column_blob(stmt, c);
                into.appendBlob(blob, size_t(sqlite3_column_bytes(stmt, c)));
                break;
            }
            default: into.appendNull();
            }
        }
        into.commit();
        const int rc = sqlite3_step(stmt);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
            pending_ = false;
            failStep(QStringLiteral("fetching"));
        }
        pending_ = rc == SQLITE_ROW;
        return true;
    }

    void reset() override
    {
        for (sqlite3_stmt* stmt : stmts_)
            sqlite3_reset(stmt);
        pending_ = false;
        affected_ = 0;
    }

    qint64 rowsAffected() const override { return affected_; }

private:
    // An interruption the connection's cancel asked for is a cancel; any other (a caller's own
    // progress handler giving up) stays the database's error.
    [[noreturn]] void failStep(const QString& what)
    {
        if (sqlite3_errcode(db_) == SQLITE_INTERRUPT && cancelled_.load())
            throw Cancelled();
        fail(db_, *dialect_, what, text_);
    }

    void compile()
    {
        compiled_ = dialect_->compile(db_, text_, int(inputs_.size()), compiledFor_);
        if (compiled_.steps.empty())
            throw DatabaseError(QStringLiteral("Empty statement"), contextLine(text_));
        for (const CompiledStep& step : compiled_.steps) {
            sqlite3_stmt* stmt = nullptr;
            if (sqlite3_prepare_v3(db_, step.sql.constData(), int(step.sql.size()),
                                   SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK) {
                finalizeAll();
                fail(db_, *dialect_, QStringLiteral("preparing"), text_);
            }
            stmts_.push_back(stmt);
        }
    }

    void bindStep(size_t s)
    {
        const CompiledStep& step = compiled_.steps[s];
        sqlite3_stmt* stmt = stmts_[s];
        const int count = sqlite3_bind_parameter_count(stmt);
        for (int k = 0; k < count && size_t(k) < step.parameters.size(); ++k) {
            const int source = step.parameters[size_t(k)];
            const Variant& value = source >= 0 ? inputs_.at(size_t(source))
                                               : step.constants.at(size_t(-source - 1));
            bindValue(stmt, k + 1, value, compiled_.emptyTextIsNull);
        }
    }

    void describeColumns()
    {
        sqlite3_stmt* stmt = stmts_.back();
        const int n = sqlite3_column_count(stmt);
        if (!compiled_.columns.empty() && int(compiled_.columns.size()) == n) {
            columns_ = compiled_.columns;
            return;
        }
        columns_.clear();
        for (int c = 0; c < n; ++c) {
            ColumnInfo info;
            info.name = QString::fromUtf8(sqlite3_column_name(stmt, c));
            info.type = typeFromDeclaration(sqlite3_column_decltype(stmt, c));
            if (info.type == FieldType::Unknown)
                info.type = pending_ ? typeFromStorage(sqlite3_column_type(stmt, c))
                                     : FieldType::String;
            columns_.push_back(info);
        }
    }

    void finalizeAll()
    {
        for (sqlite3_stmt* stmt : stmts_)
            sqlite3_finalize(stmt);
        stmts_.clear();
    }

    sqlite3* db_;
    std::shared_ptr<SqliteDialect> dialect_;
    QString text_;
    std::vector<Variant> inputs_;
    std::vector<FieldType> kinds_;       // of the values bound now
    std::vector<FieldType> compiledFor_; // the kinds compiled_ was compiled for
    CompiledStatement compiled_;
    std::vector<sqlite3_stmt*> stmts_;
    std::vector<ColumnInfo> columns_;
    bool pending_ = false;
    qint64 affected_ = 0;
    std::atomic<bool>& cancelled_; // the connection's cancel mark
};

// Positions of the "?" markers outside quoted text, as the parameter scanner left them.
std::vector<qsizetype> placeholderPositions(const QString& sql)
{
    std::vector<qsizetype> positions;
    QChar quote;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u'?') {
            positions.push_back(i);
        }
    }
    return positions;
}

class SqliteConnection final : public Connection, public CancellableConnection {
public:
    SqliteConnection(QString driverName, sqlite3* db, std::shared_ptr<SqliteDialect> dialect)
        : driverName_(std::move(driverName)), db_(db), dialect_(std::move(dialect)) {}
    ~SqliteConnection() override
    {
        dialect_->uninstall(db_);
        sqlite3_close_v2(db_);
    }

    std::unique_ptr<Statement> prepare(const QString& sql) override
    {
        const int placeholders = int(placeholderPositions(sql).size());
        return std::make_unique<SqliteStatement>(db_, dialect_, sql, placeholders, cancelled_);
    }

    QString driverName() const override { return driverName_; }
    sqlite3* native() const { return db_; }

    // SQLite allows the interrupt from any thread, even on a connection opened without its
    // mutex; the mark makes a fetch between two steps stop too.
    void cancel() override
    {
        cancelled_.store(true);
        sqlite3_interrupt(db_);
    }

private:
    QString driverName_;
    sqlite3* db_;
    std::shared_ptr<SqliteDialect> dialect_;
    std::atomic<bool> cancelled_{false};
};

} // namespace

void PlainSqliteDialect::install(sqlite3*, const ParamList&) {}

CompiledStatement PlainSqliteDialect::compile(sqlite3*, const QString& sql, int placeholders,
                                              const std::vector<FieldType>&)
{
    // Number the markers, so that a "?" SQLite skips (inside a comment) keeps the later ones in
    // step with the values bound by position.
    CompiledStep step;
    QString text = sql;
    const std::vector<qsizetype> positions = placeholderPositions(sql);
    for (size_t k = positions.size(); k-- > 0;)
        text.insert(positions[k] + 1, QString::number(k + 1));
    for (int k = 0; k < placeholders; ++k)
        step.parameters.push_back(k);
    step.sql = text.toUtf8();
    CompiledStatement out;
    out.steps.push_back(std::move(step));
    return out;
}

SqliteDriver::SqliteDriver(QString name, std::shared_ptr<SqliteDialect> dialect)
    : name_(std::move(name)), dialect_(std::move(dialect))
{
}

std::unique_ptr<Connection> SqliteDriver::connect(const ParamList& params)
{
    QString path = params.value(QStringLiteral("SERVER NAME"));
    if (path.isEmpty())
        path = params.value(QStringLiteral("DATABASE NAME"));
    if (path.isEmpty())
        throw DatabaseError(QStringLiteral("No database file given (parameter SERVER NAME)"),
                            QStringLiteral("connecting"));
    // The layer is used from one thread only; SQLite's per-call locking would be pure cost.
    int flags = SQLITE_OPEN_NOMUTEX;
    if (params.value(QStringLiteral("OPEN MODE")).compare(u"READ ONLY", Qt::CaseInsensitive) == 0)
        flags |= SQLITE_OPEN_READONLY;
    else
        flags |= SQLITE_OPEN_READWRITE;
    if (path == u":memory:" ||
        params.value(QStringLiteral("CREATE")).compare(u"TRUE", Qt::CaseInsensitive) == 0)
        flags |= SQLITE_OPEN_CREATE;

    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString message = db ? QString::fromUtf8(sqlite3_errmsg(db))
                                   : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close_v2(db);
        throw DatabaseError(message, QStringLiteral("connecting to %1").arg(path), rc);
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, 5000);
    try {
        dialect_->install(db, params);
    } catch (const DatabaseError& e) {
        // Starting the session is the first read of the file: a file held by another writer,
        // or no database at all, shows here, and is told as the dialect tells it.
        const int code = e.nativeCode() ? e.nativeCode() : sqlite3_extended_errcode(db);
        DatabaseError told(dialect_->errorMessage(code, e.message()), e.context(), code);
        sqlite3_close_v2(db);
        throw told;
    } catch (...) {
        sqlite3_close_v2(db);
        throw;
    }
    return std::make_unique<SqliteConnection>(name_, db, dialect_);
}

sqlite3* nativeSqlite(Connection& connection)
{
    auto* sqlite = dynamic_cast<SqliteConnection*>(&connection);
    return sqlite ? sqlite->native() : nullptr;
}

} // namespace qelta::db
