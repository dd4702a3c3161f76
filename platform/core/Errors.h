// The exception types of the platform. Every failure is an exception carrying a message the user
// can read; database errors keep the database's own text as their message and the statement they
// happened in as context.
#pragma once

#include <QString>
#include <exception>

namespace qelta {

class Error : public std::exception {
public:
    explicit Error(QString message) : message_(std::move(message)), utf8_(message_.toUtf8()) {}
    ~Error() override;
    const QString& message() const { return message_; }
    const char* what() const noexcept override { return utf8_.constData(); }

private:
    QString message_;
    QByteArray utf8_;
};

// A value could not be converted ("Could not convert variant of type (Null) into type (String)",
// "'abc' is not a valid floating point value").
class ConversionError : public Error {
public:
    using Error::Error;
};

// Misuse of a component: unknown parameter or field, a closed dataset, an open database whose
// parameters are changed, a refused handle.
class ComponentError : public Error {
public:
    using Error::Error;
};

// An error reported by the database. message() is the database's own text, context() tells what
// was being done ("preparing", "executing") and on which statement; sqlState() is the five-letter
// SQLSTATE where the driver reports one (ODBC), empty otherwise.
class DatabaseError : public Error {
public:
    DatabaseError(QString message, QString context = {}, int nativeCode = 0, QString sqlState = {})
        : Error(std::move(message))
        , context_(std::move(context))
        , sqlState_(std::move(sqlState))
        , nativeCode_(nativeCode) {}
    const QString& context() const { return context_; }
    int nativeCode() const { return nativeCode_; }
    const QString& sqlState() const { return sqlState_; }

private:
    QString context_;
    QString sqlState_;
    int nativeCode_;
};

// The connection to the database server is gone (SQLSTATE class 08, a dead link). The statement
// has ended; the database component closes, and its next use connects again when it can.
class ConnectionLostError : public DatabaseError {
public:
    using DatabaseError::DatabaseError;
};

// The silent abort: ends an action without any message. Exception hooks swallow it.
class Abort : public Error {
public:
    Abort() : Error(QStringLiteral("Operation aborted")) {}
};

// The message of any exception: our own text, or what() of a foreign one.
QString messageOf(const std::exception& error);

} // namespace qelta
