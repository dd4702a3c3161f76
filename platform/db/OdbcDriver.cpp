// The ODBC driver: a session (environment and connection handles) shared by its connection and
// statements, statements prepared once and executed with bound parameter buffers, and results
// read in row arrays straight from the bound column buffers into the caller's RowStore.
// Texts travel as UTF-16 (SQL_C_WCHAR) both ways: the one encoding every ODBC driver converts
// to and from whatever the server and the client locale use.
#include "db/OdbcDriver.h"

#include "core/DateTime.h"
#include "core/Cancelled.h"
#include "core/Errors.h"
#include "db/Cancel.h"

#include <QRegularExpression>
#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>

namespace qelta::db {

static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "unixODBC with 2-byte SQLWCHAR expected");

namespace {

// Character columns wider than this, and binary ones wider than LongBinaryBytes, are read piece
// by piece instead of through a fixed buffer per row.
constexpr SQLULEN LongTextChars = 4000;
constexpr SQLULEN LongBinaryBytes = 8000;
// A block of rows takes about this many bytes of column buffers, and at most MaxBlockRows rows.
constexpr size_t BlockBytes = size_t(1) << 20;
constexpr size_t MaxBlockRows = 1024;

const SQLWCHAR* wide(const QString& text) {
    return reinterpret_cast<const SQLWCHAR*>(text.utf16());
}

QString fromWide(const SQLWCHAR* text, size_t length) {
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(text), qsizetype(length));
}

// ---------------------------------------------------------------- UTF-16 to UTF-8

bool isHighSurrogate(char16_t u) {
    return u >= 0xD800 && u < 0xDC00;
}
bool isLowSurrogate(char16_t u) {
    return u >= 0xDC00 && u < 0xE000;
}

size_t utf8Length(const char16_t* s, size_t n) {
    size_t length = 0;
    for (size_t i = 0; i < n; ++i) {
        const char16_t u = s[i];
        if (u < 0x80)
            length += 1;
        else if (u < 0x800)
            length += 2;
        else if (isHighSurrogate(u) && i + 1 < n && isLowSurrogate(s[i + 1]))
            length += 4, ++i;
        else
            length += 3; // a lone surrogate becomes U+FFFD, also three bytes
    }
    return length;
}

void encodeUtf8(const char16_t* s, size_t n, char* out) {
    auto* o = reinterpret_cast<unsigned char*>(out);
    for (size_t i = 0; i < n; ++i) {
        char32_t c = s[i];
        if (c < 0x80) {
            *o++ = static_cast<unsigned char>(c);
            continue;
        }
        if (isHighSurrogate(char16_t(c)) && i + 1 < n && isLowSurrogate(s[i + 1]))
            c = 0x10000 + ((c - 0xD800) << 10) + (char32_t(s[++i]) - 0xDC00);
        else if (c >= 0xD800 && c < 0xE000)
            c = 0xFFFD;
        if (c < 0x800) {
            *o++ = static_cast<unsigned char>(0xC0 | (c >> 6));
        } else if (c < 0x10000) {
            *o++ = static_cast<unsigned char>(0xE0 | (c >> 12));
            *o++ = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
        } else {
            *o++ = static_cast<unsigned char>(0xF0 | (c >> 18));
            *o++ = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
            *o++ = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
        }
        *o++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
    }
}

// The text goes through `utf8`, a buffer the caller keeps from value to value, because the
// store looks a text up among the ones its column holds before it keeps a copy.
void appendWideText(RowStore& into, const SQLWCHAR* text, size_t length, std::vector<char>& utf8) {
    const auto* s = reinterpret_cast<const char16_t*>(text);
    const size_t bytes = utf8Length(s, length);
    if (utf8.size() < bytes)
        utf8.resize(bytes);
    encodeUtf8(s, length, utf8.data());
    into.appendText(utf8.data(), bytes);
}

// ---------------------------------------------------------------- the session and its errors

// Environment and connection handles, owned jointly by the connection and its statements, so
// that a statement outliving its connection still frees its handle on a live connection.
struct Session {
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    bool connected = false;
    bool lost = false;
    QStringList secrets; // texts never to show: the password
    // The statement handle a call is running on now, for a cancel from another thread.
    std::mutex runningLock;
    SQLHSTMT running = SQL_NULL_HSTMT;
    std::atomic<bool> cancelled{false};

    void cancel() {
        cancelled.store(true);
        const std::lock_guard<std::mutex> hold(runningLock);
        if (running != SQL_NULL_HSTMT)
            SQLCancel(running);
    }

    ~Session() {
        if (connected)
            SQLDisconnect(dbc);
        if (dbc != SQL_NULL_HDBC)
            SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        if (env != SQL_NULL_HENV)
            SQLFreeHandle(SQL_HANDLE_ENV, env);
    }

    QString scrub(QString text) const {
        for (const QString& secret : secrets)
            if (!secret.isEmpty())
                text.replace(secret, QStringLiteral("***"));
        return text;
    }
};

struct Diagnostic {
    QString state;
    int native = 0;
    QString text;
};

std::vector<Diagnostic> diagnostics(SQLSMALLINT type, SQLHANDLE handle) {
    std::vector<Diagnostic> out;
    for (SQLSMALLINT record = 1; record < 50; ++record) {
        SQLWCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLWCHAR text[2048];
        SQLSMALLINT length = 0;
        const SQLRETURN rc =
            SQLGetDiagRecW(type, handle, record, state, &native, text, SQLSMALLINT(2048), &length);
        if (!SQL_SUCCEEDED(rc))
            break;
        out.push_back({fromWide(state, 5), int(native),
                       fromWide(text, size_t(std::clamp<SQLSMALLINT>(length, 0, 2047))).trimmed()});
    }
    return out;
}

bool connectionDead(SQLHDBC dbc) {
    SQLUINTEGER dead = SQL_CD_FALSE;
    const SQLRETURN rc = SQLGetConnectAttr(dbc, SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr);
    return SQL_SUCCEEDED(rc) && dead == SQL_CD_TRUE;
}

// Throws the error a handle reports: the first record's SQLSTATE and native code, the texts of
// every distinct record. A class-08 state or a connection the driver calls dead is a lost
// connection, after which the session refuses further work instead of waiting on it.
[[noreturn]] void fail(Session& session, SQLSMALLINT type, SQLHANDLE handle,
                       const QString& context) {
    std::vector<Diagnostic> records = diagnostics(type, handle);
    if (records.empty())
        records.push_back({QStringLiteral("HY000"), 0,
                           QStringLiteral("The ODBC driver reported an error without a message")});
    QStringList texts;
    for (const Diagnostic& d : records)
        if (!d.text.isEmpty() && !texts.contains(d.text))
            texts << d.text;
    const Diagnostic& first = records.front();
    const QString text = session.scrub(texts.join(u'\n'));
    const QString where = session.scrub(context);
    const bool lost = session.connected &&
                      (first.state.startsWith(QStringLiteral("08")) || connectionDead(session.dbc));
    if (lost) {
        session.lost = true;
        throw ConnectionLostError(
            QStringLiteral("The connection to the database server was lost: %1").arg(text), where,
            first.native, first.state);
    }
    throw DatabaseError(text, where, first.native, first.state);
}

[[noreturn]] void failLost(const QString& context) {
    throw ConnectionLostError(
        QStringLiteral("The connection to the database server was lost; it is reopened on the "
                       "next use of the database"),
        context, 0, QStringLiteral("08003"));
}

// ---------------------------------------------------------------- result columns

enum class Storage { Int, Real, Stamp, Time, Text, Binary };

struct ResultColumn {
    Storage storage = Storage::Text;
    bool isLong = false;      // read piece by piece, never bound
    SQLLEN width = 0;         // bytes of one row's buffer
    std::vector<char> buffer; // blockRows * width
    std::vector<SQLLEN> indicators;
};

// How a described column is typed for the fields and kept in the row store.
void classify(SQLSMALLINT dataType, SQLULEN size, SQLSMALLINT digits, ColumnInfo& info,
              ResultColumn& column) {
    auto set = [&](FieldType type, Storage storage, SQLLEN width) {
        info.type = type;
        column.storage = storage;
        column.width = width;
    };
    switch (dataType) {
    case SQL_BIT:
        set(FieldType::Boolean, Storage::Int, sizeof(SQLBIGINT));
        break;
    case SQL_TINYINT:
    case SQL_SMALLINT:
        set(FieldType::SmallInt, Storage::Int, sizeof(SQLBIGINT));
        break;
    case SQL_INTEGER:
        set(FieldType::Integer, Storage::Int, sizeof(SQLBIGINT));
        break;
    case SQL_BIGINT:
        set(FieldType::LargeInt, Storage::Int, sizeof(SQLBIGINT));
        break;
    case SQL_NUMERIC:
    case SQL_DECIMAL:
        // Whole numbers that fit 64 bits are integers; wider or scaled ones are floats.
        if (digits == 0 && size > 0 && size <= 18)
            set(FieldType::LargeInt, Storage::Int, sizeof(SQLBIGINT));
        else
            set(FieldType::Float, Storage::Real, sizeof(double));
        break;
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
        set(FieldType::Float, Storage::Real, sizeof(double));
        break;
    case SQL_TYPE_DATE:
    case SQL_DATE:
        set(FieldType::Date, Storage::Stamp, sizeof(SQL_TIMESTAMP_STRUCT));
        break;
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP:
        set(FieldType::DateTime, Storage::Stamp, sizeof(SQL_TIMESTAMP_STRUCT));
        break;
    case SQL_TYPE_TIME:
    case SQL_TIME:
        set(FieldType::Time, Storage::Time, sizeof(SQL_TIME_STRUCT));
        break;
    case SQL_LONGVARCHAR:
    case SQL_WLONGVARCHAR:
        set(FieldType::Memo, Storage::Text, 0);
        column.isLong = true;
        break;
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY:
        set(FieldType::Blob, Storage::Binary, SQLLEN(size));
        column.isLong = dataType == SQL_LONGVARBINARY || size == 0 || size > LongBinaryBytes;
        break;
    default: // the character types, and anything else read as its text
        set(FieldType::String, Storage::Text, SQLLEN((size + 1) * sizeof(SQLWCHAR)));
        column.isLong = size == 0 || size > LongTextChars;
    }
}

SQLSMALLINT cTypeOf(Storage storage) {
    switch (storage) {
    case Storage::Int:
        return SQL_C_SBIGINT;
    case Storage::Real:
        return SQL_C_DOUBLE;
    case Storage::Stamp:
        return SQL_C_TYPE_TIMESTAMP;
    case Storage::Time:
        return SQL_C_TYPE_TIME;
    case Storage::Binary:
        return SQL_C_BINARY;
    case Storage::Text:
        break;
    }
    return SQL_C_WCHAR;
}

DateTime stampToDateTime(const SQL_TIMESTAMP_STRUCT& t) {
    return encodeDateTime(t.year, t.month, t.day, t.hour, t.minute, t.second,
                          int(t.fraction / 1000000));
}

DateTime timeToDateTime(const SQL_TIME_STRUCT& t) {
    return (t.hour * 3600.0 + t.minute * 60.0 + t.second) / 86400.0;
}

// ---------------------------------------------------------------- parameters

// The buffer and indicator of one bound parameter; they must stay put until execution ends.
struct ParamSlot {
    Variant value;
    FieldType type = FieldType::Unknown;
    QString text;
    QByteArray bytes;
    union {
        SQLBIGINT integer;
        double real;
        unsigned char bit;
        SQL_TIMESTAMP_STRUCT stamp;
    };
    SQLLEN indicator = 0;
};

SQL_TIMESTAMP_STRUCT toStamp(DateTime value) {
    const QDateTime dt = toQDateTime(value);
    SQL_TIMESTAMP_STRUCT t{};
    t.year = SQLSMALLINT(dt.date().year());
    t.month = SQLUSMALLINT(dt.date().month());
    t.day = SQLUSMALLINT(dt.date().day());
    t.hour = SQLUSMALLINT(dt.time().hour());
    t.minute = SQLUSMALLINT(dt.time().minute());
    t.second = SQLUSMALLINT(dt.time().second());
    t.fraction = SQLUINTEGER(dt.time().msec()) * 1000000u;
    return t;
}

// The SQL type a null of the caller's field type is sent as.
SQLSMALLINT sqlTypeForNull(FieldType type) {
    switch (type) {
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::LargeInt:
        return SQL_BIGINT;
    case FieldType::Float:
    case FieldType::Currency:
        return SQL_DOUBLE;
    case FieldType::Date:
    case FieldType::DateTime:
    case FieldType::Time:
        return SQL_TYPE_TIMESTAMP;
    case FieldType::Boolean:
        return SQL_BIT;
    case FieldType::Blob:
        return SQL_VARBINARY;
    default:
        return SQL_VARCHAR;
    }
}

// ---------------------------------------------------------------- statements

class OdbcStatement final : public Statement {
public:
    OdbcStatement(std::shared_ptr<Session> session, const QString& sql)
        : session_(std::move(session))
        , text_(sql) {
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, session_->dbc, &stmt_))) {
            stmt_ = SQL_NULL_HSTMT;
            fail(*session_, SQL_HANDLE_DBC, session_->dbc, context("preparing"));
        }
        if (!SQL_SUCCEEDED(SQLPrepareW(stmt_, const_cast<SQLWCHAR*>(wide(text_)), SQL_NTS)))
            failHere("preparing");
        SQLSMALLINT count = 0;
        if (!SQL_SUCCEEDED(SQLNumParams(stmt_, &count)))
            failHere("preparing");
        params_.resize(size_t(count));
    }

    ~OdbcStatement() override {
        if (stmt_ != SQL_NULL_HSTMT)
            SQLFreeHandle(SQL_HANDLE_STMT, stmt_);
    }

    int parameterCount() const override { return int(params_.size()); }

    void bind(int position, const Variant& value, FieldType type) override {
        if (position < 0 || size_t(position) >= params_.size())
            throw ComponentError(
                QStringLiteral("Parameter position %1 out of range").arg(position));
        params_[size_t(position)].value = value;
        params_[size_t(position)].type = type;
    }

    void execute() override {
        reset();
        if (session_->lost)
            failLost(context("executing"));
        session_->cancelled.store(false); // a cancel is meant for the work under way
        for (size_t k = 0; k < params_.size(); ++k)
            bindParameter(SQLUSMALLINT(k + 1), params_[k]);
        SQLRETURN rc = SQL_ERROR;
        {
            const Running running(*session_, stmt_);
            rc = SQLExecute(stmt_);
        }
        if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA)
            failHere("executing");
        describe();
        if (columns_.empty()) {
            SQLLEN count = 0;
            SQLRowCount(stmt_, &count);
            affected_ = std::max<SQLLEN>(count, 0);
            return;
        }
        bindColumns();
        pending_ = true;
    }

    const std::vector<ColumnInfo>& columns() const override { return columns_; }

    bool fetch(RowStore& into) override {
        if (!pending_)
            return false;
        if (session_->cancelled.load()) {
            pending_ = false;
            throw Cancelled();
        }
        const Running running(*session_, stmt_);
        const SQLRETURN rc = SQLFetch(stmt_);
        if (rc == SQL_NO_DATA) {
            pending_ = false;
            return false;
        }
        if (!SQL_SUCCEEDED(rc)) {
            pending_ = false;
            failHere("fetching");
        }
        if (piecewise_) {
            appendPiecewiseRow(into);
            return true;
        }
        for (SQLULEN row = 0; row < fetched_; ++row) {
            if (statuses_[row] == SQL_ROW_NOROW)
                continue;
            for (size_t c = 0; c < results_.size(); ++c)
                appendBoundCell(into, c, row);
            into.commit();
        }
        return true;
    }

    void reset() override {
        if (stmt_ != SQL_NULL_HSTMT && !session_->lost)
            SQLFreeStmt(stmt_, SQL_CLOSE);
        pending_ = false;
        affected_ = 0;
    }

    qint64 rowsAffected() const override { return affected_; }

private:
    QString context(const char* what) const {
        return QStringLiteral("%1: %2").arg(QLatin1String(what), contextLine(text_));
    }

    // A call the session's cancel stopped ends as a cancel, not an error: the driver's own
    // "operation cancelled" (HY008) or the server's "query cancelled" (57014).
    [[noreturn]] void failHere(const char* what) {
        if (session_->cancelled.load()) {
            const std::vector<Diagnostic> records = diagnostics(SQL_HANDLE_STMT, stmt_);
            if (!records.empty() &&
                (records.front().state == u"HY008" || records.front().state == u"57014"))
                throw Cancelled();
        }
        fail(*session_, SQL_HANDLE_STMT, stmt_, context(what));
    }

    // Marks the statement as the one a cancel reaches while a call runs on it.
    class Running {
    public:
        Running(Session& session, SQLHSTMT stmt)
            : session_(session) {
            const std::lock_guard<std::mutex> hold(session_.runningLock);
            session_.running = stmt;
        }
        ~Running() {
            const std::lock_guard<std::mutex> hold(session_.runningLock);
            session_.running = SQL_NULL_HSTMT;
        }
        Running(const Running&) = delete;
        Running& operator=(const Running&) = delete;

    private:
        Session& session_;
    };

    void bindParameter(SQLUSMALLINT number, ParamSlot& p) {
        SQLSMALLINT cType = SQL_C_CHAR;
        SQLSMALLINT sqlType = SQL_VARCHAR;
        SQLULEN size = 0;
        SQLSMALLINT digits = 0;
        void* data = nullptr;
        SQLLEN length = 0;
        const Variant& v = p.value;
        switch (v.type()) {
        case VarType::Empty:
        case VarType::Null:
            sqlType = sqlTypeForNull(p.type);
            size = 1;
            p.indicator = SQL_NULL_DATA;
            break;
        case VarType::ShortInt:
        case VarType::SmallInt:
        case VarType::Integer:
        case VarType::Int64:
        case VarType::Byte:
        case VarType::Word:
        case VarType::LongWord:
        case VarType::UInt64:
            p.integer = v.toInt64();
            cType = SQL_C_SBIGINT, sqlType = SQL_BIGINT, data = &p.integer;
            p.indicator = 0;
            break;
        case VarType::Boolean:
            p.bit = v.toBool() ? 1 : 0;
            cType = SQL_C_BIT, sqlType = SQL_BIT, size = 1, data = &p.bit;
            p.indicator = 0;
            break;
        case VarType::Currency:
            // Exact to the four decimals currency keeps, as a decimal literal.
            p.bytes = QByteArray::number(v.toDouble(), 'f', 4);
            cType = SQL_C_CHAR, sqlType = SQL_DECIMAL, size = 19, digits = 4;
            data = p.bytes.data(), length = p.bytes.size();
            p.indicator = p.bytes.size();
            break;
        case VarType::Single:
        case VarType::Double:
            p.real = v.toDouble();
            cType = SQL_C_DOUBLE, sqlType = SQL_DOUBLE, data = &p.real;
            p.indicator = 0;
            break;
        case VarType::Date:
            p.stamp = toStamp(v.toDateTime());
            cType = SQL_C_TYPE_TIMESTAMP, sqlType = SQL_TYPE_TIMESTAMP, size = 23, digits = 3;
            data = &p.stamp;
            p.indicator = 0;
            break;
        case VarType::Blob:
            p.bytes = v.toBytes();
            cType = SQL_C_BINARY;
            sqlType =
                p.bytes.size() > qsizetype(LongBinaryBytes) ? SQL_LONGVARBINARY : SQL_VARBINARY;
            size = SQLULEN(std::max<qsizetype>(p.bytes.size(), 1));
            data = p.bytes.data(), length = p.bytes.size();
            p.indicator = p.bytes.size();
            break;
        default:
            // Sent as plain character data: a national type would make some servers convert
            // the column instead of the value and skip its index.
            p.text = v.toString();
            cType = SQL_C_WCHAR;
            sqlType = SQLULEN(p.text.size()) > LongTextChars ? SQL_LONGVARCHAR : SQL_VARCHAR;
            size = SQLULEN(std::max<qsizetype>(p.text.size(), 1));
            data = const_cast<SQLWCHAR*>(wide(p.text));
            length = SQLLEN(p.text.size() * qsizetype(sizeof(SQLWCHAR)));
            p.indicator = length;
        }
        const SQLRETURN rc = SQLBindParameter(stmt_, number, SQL_PARAM_INPUT, cType, sqlType, size,
                                              digits, data, length, &p.indicator);
        if (!SQL_SUCCEEDED(rc))
            failHere("binding a parameter of");
    }

    void describe() {
        columns_.clear();
        SQLSMALLINT count = 0;
        if (!SQL_SUCCEEDED(SQLNumResultCols(stmt_, &count)))
            failHere("describing");
        results_.resize(size_t(count));
        piecewise_ = false;
        for (SQLUSMALLINT c = 1; c <= SQLUSMALLINT(count); ++c) {
            SQLWCHAR name[256];
            SQLSMALLINT nameLength = 0, dataType = 0, digits = 0, nullable = 0;
            SQLULEN size = 0;
            if (!SQL_SUCCEEDED(SQLDescribeColW(stmt_, c, name, 256, &nameLength, &dataType, &size,
                                               &digits, &nullable)))
                failHere("describing");
            ColumnInfo info;
            info.name = fromWide(name, size_t(std::clamp<SQLSMALLINT>(nameLength, 0, 255)));
            ResultColumn& column = results_[c - 1];
            column.isLong = false;
            classify(dataType, size, digits, info, column);
            piecewise_ = piecewise_ || column.isLong;
            columns_.push_back(info);
        }
    }

    // Binds every column to a buffer of a block of rows; with a long column the rows come one at
    // a time and every value is read with SQLGetData, since drivers need not allow reading
    // unbound columns of a row array.
    void bindColumns() {
        size_t rowBytes = 0;
        for (const ResultColumn& column : results_)
            rowBytes += size_t(column.width) + sizeof(SQLLEN);
        blockRows_ = piecewise_ ? 1
                                : std::clamp<size_t>(BlockBytes / std::max<size_t>(rowBytes, 1), 1,
                                                     MaxBlockRows);
        statuses_.assign(blockRows_, SQL_ROW_SUCCESS);
        fetched_ = 0;
        SQLSetStmtAttr(stmt_, SQL_ATTR_ROW_BIND_TYPE, SQLPOINTER(SQL_BIND_BY_COLUMN), 0);
        if (!SQL_SUCCEEDED(
                SQLSetStmtAttr(stmt_, SQL_ATTR_ROW_ARRAY_SIZE, SQLPOINTER(SQLULEN(blockRows_)), 0)))
            failHere("setting the row array of");
        SQLSetStmtAttr(stmt_, SQL_ATTR_ROWS_FETCHED_PTR, &fetched_, 0);
        SQLSetStmtAttr(stmt_, SQL_ATTR_ROW_STATUS_PTR, statuses_.data(), 0);
        if (piecewise_) {
            SQLFreeStmt(stmt_, SQL_UNBIND);
            return;
        }
        for (size_t c = 0; c < results_.size(); ++c) {
            ResultColumn& column = results_[c];
            column.buffer.resize(blockRows_ * size_t(column.width));
            column.indicators.resize(blockRows_);
            if (!SQL_SUCCEEDED(SQLBindCol(stmt_, SQLUSMALLINT(c + 1), cTypeOf(column.storage),
                                          column.buffer.data(), column.width,
                                          column.indicators.data())))
                failHere("binding the columns of");
        }
    }

    void appendBoundCell(RowStore& into, size_t c, SQLULEN row) {
        const ResultColumn& column = results_[c];
        const SQLLEN indicator = column.indicators[row];
        if (indicator == SQL_NULL_DATA) {
            into.appendNull();
            return;
        }
        const char* cell = column.buffer.data() + row * size_t(column.width);
        switch (column.storage) {
        case Storage::Int:
            into.appendInt(*reinterpret_cast<const SQLBIGINT*>(cell));
            break;
        case Storage::Real:
            into.appendReal(*reinterpret_cast<const double*>(cell));
            break;
        case Storage::Stamp:
            into.appendReal(stampToDateTime(*reinterpret_cast<const SQL_TIMESTAMP_STRUCT*>(cell)));
            break;
        case Storage::Time:
            into.appendReal(timeToDateTime(*reinterpret_cast<const SQL_TIME_STRUCT*>(cell)));
            break;
        case Storage::Text:
            checkFits(c, indicator, column.width - SQLLEN(sizeof(SQLWCHAR)));
            appendWideText(into, reinterpret_cast<const SQLWCHAR*>(cell),
                           size_t(indicator) / sizeof(SQLWCHAR), utf8_);
            break;
        case Storage::Binary:
            checkFits(c, indicator, column.width);
            into.appendBlob(cell, size_t(indicator));
            break;
        }
    }

    // A value longer than the size the driver described would be cut; that is an error, not a
    // shorter value.
    void checkFits(size_t c, SQLLEN indicator, SQLLEN room) const {
        if (indicator == SQL_NO_TOTAL || indicator > room)
            throw DatabaseError(
                QStringLiteral("A value of column %1 is longer than the driver described it")
                    .arg(columns_[c].name),
                context("fetching"), 0, QStringLiteral("01004"));
    }

    void appendPiecewiseRow(RowStore& into) {
        for (size_t c = 0; c < results_.size(); ++c)
            appendPiecewiseCell(into, SQLUSMALLINT(c + 1), results_[c].storage);
        into.commit();
    }

    void getData(SQLUSMALLINT number, SQLSMALLINT cType, void* target, SQLLEN size,
                 SQLLEN* indicator) {
        if (!SQL_SUCCEEDED(SQLGetData(stmt_, number, cType, target, size, indicator)))
            failHere("fetching");
    }

    void appendPiecewiseCell(RowStore& into, SQLUSMALLINT number, Storage storage) {
        SQLLEN indicator = 0;
        switch (storage) {
        case Storage::Int: {
            SQLBIGINT v = 0;
            getData(number, SQL_C_SBIGINT, &v, 0, &indicator);
            indicator == SQL_NULL_DATA ? into.appendNull() : into.appendInt(v);
            return;
        }
        case Storage::Real: {
            double v = 0;
            getData(number, SQL_C_DOUBLE, &v, 0, &indicator);
            indicator == SQL_NULL_DATA ? into.appendNull() : into.appendReal(v);
            return;
        }
        case Storage::Stamp: {
            SQL_TIMESTAMP_STRUCT v{};
            getData(number, SQL_C_TYPE_TIMESTAMP, &v, sizeof v, &indicator);
            indicator == SQL_NULL_DATA ? into.appendNull() : into.appendReal(stampToDateTime(v));
            return;
        }
        case Storage::Time: {
            SQL_TIME_STRUCT v{};
            getData(number, SQL_C_TYPE_TIME, &v, sizeof v, &indicator);
            indicator == SQL_NULL_DATA ? into.appendNull() : into.appendReal(timeToDateTime(v));
            return;
        }
        case Storage::Text:
        case Storage::Binary:
            appendLongValue(into, number, storage == Storage::Text);
            return;
        }
    }

    // Reads a value in pieces until the driver says it is complete.
    void appendLongValue(RowStore& into, SQLUSMALLINT number, bool text) {
        const SQLSMALLINT cType = text ? SQL_C_WCHAR : SQL_C_BINARY;
        const SQLLEN terminator = text ? SQLLEN(sizeof(SQLWCHAR)) : 0;
        piece_.resize(64 * 1024);
        std::vector<char>& value = long_;
        value.clear();
        for (;;) {
            SQLLEN indicator = 0;
            const SQLRETURN rc =
                SQLGetData(stmt_, number, cType, piece_.data(), SQLLEN(piece_.size()), &indicator);
            if (rc == SQL_NO_DATA)
                break;
            if (!SQL_SUCCEEDED(rc))
                failHere("fetching");
            if (indicator == SQL_NULL_DATA) {
                into.appendNull();
                return;
            }
            const bool partial =
                indicator == SQL_NO_TOTAL || indicator > SQLLEN(piece_.size()) - terminator;
            const size_t got = partial ? piece_.size() - size_t(terminator) : size_t(indicator);
            value.insert(value.end(), piece_.begin(), piece_.begin() + qsizetype(got));
            if (!partial)
                break;
        }
        if (text)
            appendWideText(into, reinterpret_cast<const SQLWCHAR*>(value.data()),
                           value.size() / sizeof(SQLWCHAR), utf8_);
        else
            into.appendBlob(value.data(), value.size());
    }

    std::shared_ptr<Session> session_;
    QString text_;
    SQLHSTMT stmt_ = SQL_NULL_HSTMT;
    std::vector<ParamSlot> params_;
    std::vector<ColumnInfo> columns_;
    std::vector<ResultColumn> results_;
    bool piecewise_ = false;
    size_t blockRows_ = 1;
    SQLULEN fetched_ = 0;
    std::vector<SQLUSMALLINT> statuses_;
    std::vector<char> piece_;
    std::vector<char> long_;
    std::vector<char> utf8_;
    bool pending_ = false;
    qint64 affected_ = 0;
};

class OdbcConnection final : public Connection, public CancellableConnection {
public:
    OdbcConnection(QString driverName, std::shared_ptr<Session> session)
        : driverName_(std::move(driverName))
        , session_(std::move(session)) {}

    std::unique_ptr<Statement> prepare(const QString& sql) override {
        if (session_->lost)
            failLost(QStringLiteral("preparing: %1").arg(contextLine(sql)));
        return std::make_unique<OdbcStatement>(session_, sql);
    }

    QString driverName() const override { return driverName_; }

    // SQLCancel from the waiting thread on the statement a call runs on now.
    void cancel() override { session_->cancel(); }

private:
    QString driverName_;
    std::shared_ptr<Session> session_;
};

// A connection-string value, braced when it holds a character that would end or open one.
QString attributeValue(const QString& value) {
    if (!value.contains(u';') && !value.contains(u'{') && !value.contains(u'}') &&
        !value.contains(u'=') && value.trimmed() == value)
        return value;
    return u'{' + QString(value).replace(u'}', QStringLiteral("}}")) + u'}';
}

bool hasAttribute(const QString& connectionString, const QString& key) {
    const QRegularExpression pattern(QStringLiteral("(^|;)\\s*%1\\s*=").arg(key),
                                     QRegularExpression::CaseInsensitiveOption);
    return pattern.match(connectionString).hasMatch();
}

// The value the connection string gives the key, for scrubbing it out of error texts.
QString attributeIn(const QString& connectionString, const QString& key) {
    const QRegularExpression pattern(
        QStringLiteral("(?:^|;)\\s*%1\\s*=\\s*(\\{(?:[^}]|\\}\\})*\\}|[^;]*)").arg(key),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(connectionString);
    QString value = match.hasMatch() ? match.captured(1).trimmed() : QString();
    if (value.startsWith(u'{') && value.endsWith(u'}'))
        value = value.mid(1, value.size() - 2).replace(QStringLiteral("}}"), QStringLiteral("}"));
    return value;
}

// Where the connection goes, as error contexts may show it: the DSN, or the server named in the
// connection string; never the string itself, which may hold a password.
QString target(const ParamList& params) {
    const QString dsn = params.value(QStringLiteral("ODBC DSN"));
    if (!dsn.isEmpty())
        return QStringLiteral("data source %1").arg(dsn);
    const QString string = params.value(QStringLiteral("ODBC CONNECTION STRING"));
    for (const char* key : {"DSN", "DBQ", "SERVER", "SERVERNAME", "DATABASE"}) {
        const QString value = attributeIn(string, QString::fromLatin1(key));
        if (!value.isEmpty())
            return QStringLiteral("%1 %2").arg(QString::fromLatin1(key).toLower(), value);
    }
    return QStringLiteral("the ODBC connection string");
}

} // namespace

QString odbcConnectionString(const ParamList& params) {
    QString out = params.value(QStringLiteral("ODBC CONNECTION STRING")).trimmed();
    const QString dsn = params.value(QStringLiteral("ODBC DSN"));
    if (out.isEmpty() && !dsn.isEmpty())
        out = QStringLiteral("DSN=") + attributeValue(dsn);
    auto add = [&](const char* key, const QString& value) {
        if (value.isEmpty() || hasAttribute(out, QString::fromLatin1(key)))
            return;
        if (!out.isEmpty() && !out.endsWith(u';'))
            out += u';';
        out += QString::fromLatin1(key) + u'=' + attributeValue(value);
    };
    add("UID", params.value(QStringLiteral("USER NAME")));
    add("PWD", params.value(QStringLiteral("PASSWORD")));
    return out;
}

OdbcDriver::OdbcDriver(QString name)
    : name_(std::move(name)) {}

std::unique_ptr<Connection> OdbcDriver::connect(const ParamList& params) {
    const QString connectionString = odbcConnectionString(params);
    if (connectionString.isEmpty())
        throw DatabaseError(
            QStringLiteral("No data source given (parameter ODBC DSN or ODBC CONNECTION STRING)"),
            QStringLiteral("connecting"));
    const QString context = QStringLiteral("connecting to %1").arg(target(params));

    auto session = std::make_shared<Session>();
    session->secrets << params.value(QStringLiteral("PASSWORD"))
                     << attributeIn(connectionString, QStringLiteral("PWD"))
                     << attributeIn(connectionString, QStringLiteral("PASSWORD"));
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &session->env)))
        throw DatabaseError(QStringLiteral("The ODBC driver manager could not start"), context);
    SQLSetEnvAttr(session->env, SQL_ATTR_ODBC_VERSION, SQLPOINTER(SQL_OV_ODBC3), 0);
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, session->env, &session->dbc)))
        fail(*session, SQL_HANDLE_ENV, session->env, context);

    bool timeoutOk = false;
    const int timeout = params.value(QStringLiteral("LOGIN TIMEOUT")).trimmed().toInt(&timeoutOk);
    SQLSetConnectAttr(session->dbc, SQL_ATTR_LOGIN_TIMEOUT,
                      SQLPOINTER(SQLULEN(timeoutOk && timeout >= 0 ? timeout : 15)), 0);
    SQLSMALLINT outLength = 0;
    const SQLRETURN rc =
        SQLDriverConnectW(session->dbc, nullptr, const_cast<SQLWCHAR*>(wide(connectionString)),
                          SQL_NTS, nullptr, 0, &outLength, SQL_DRIVER_NOPROMPT);
    if (!SQL_SUCCEEDED(rc))
        fail(*session, SQL_HANDLE_DBC, session->dbc, context);
    session->connected = true;
    // The module's writes rely on the session committing each statement.
    if (!SQL_SUCCEEDED(SQLSetConnectAttr(session->dbc, SQL_ATTR_AUTOCOMMIT,
                                         SQLPOINTER(SQLULEN(SQL_AUTOCOMMIT_ON)), 0)))
        fail(*session, SQL_HANDLE_DBC, session->dbc, context);
    return std::make_unique<OdbcConnection>(name_, std::move(session));
}

} // namespace qelta::db
