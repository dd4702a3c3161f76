// The plant dialect: starts a session on each new connection (session objects, package functions,
// the front end's functions reading the session's NLS settings) and compiles statement texts with
// the front end against the plant catalog.
#include "plantdb/PlantDialect.h"

#include "core/DateText.h"
#include "core/Errors.h"
#include "plantdb/PlantDatabase.h"
#include "plantdb/Schema.h"
#include "plantdb/Session.h"

#include <QDateTime>
#include <QHash>
#include <QRegularExpression>
#include <sqlite3.h>

namespace qelta::plantdb {

namespace {

// "DD/MM/YYYY" or "DD/MM/YYYY HH:MM:SS" as a day number; 0 when empty or unreadable.
double fixedSysdate(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return 0;
    const std::optional<DateTime> when =
        readDateTime(t, QStringLiteral("dd/MM/yyyy"), QStringLiteral("HH:mm:ss"));
    if (!when)
        throw DatabaseError(QStringLiteral("ORA-01858: a non-numeric character was found where a "
                                           "numeric was expected (FIXED SYSDATE '%1')").arg(t),
                            QStringLiteral("connecting"));
    return *when;
}

} // namespace

PlantDialect::PlantDialect() = default;
PlantDialect::~PlantDialect() = default;

void PlantDialect::install(sqlite3* db, const db::ParamList& params)
{
    // A stale entry would belong to a connection closed without uninstall; its statements died
    // with it, so it must not be finalized again.
    if (auto stale = sessions_.find(db); stale != sessions_.end())
        (void)stale->second.release(), sessions_.erase(stale);

    QString user = params.value(QStringLiteral("USER NAME"));
    if (user.trimmed().isEmpty())
        user = QStringLiteral("QELTA");
    std::unique_ptr<Session> session = beginSession(db, user);
    session->nls().fixedSysdate = fixedSysdate(params.value(QStringLiteral("FIXED SYSDATE")));
    registerOracleFunctions(db, &session->nls());
    sessions_[db] = std::move(session);
}

namespace {

OracleType oracleType(db::FieldType kind)
{
    switch (kind) {
    case db::FieldType::DateTime: return OracleType::Date;
    case db::FieldType::String: return OracleType::Varchar2;
    case db::FieldType::Float: return OracleType::Number;
    case db::FieldType::Blob: return OracleType::Blob;
    default: return OracleType::Null;
    }
}

} // namespace

db::CompiledStatement PlantDialect::compile(sqlite3*, const QString& sql, int placeholders,
                                            const std::vector<db::FieldType>& bindTypes)
{
    std::vector<OracleType> types;
    for (db::FieldType kind : bindTypes)
        types.push_back(oracleType(kind));
    return compileOracle(sql, placeholders, plantCatalog(), {}, types);
}

namespace {

// SQLite's limits on what the front end emitted, told in the terms of the statement as written:
// the ORA$ function behind || is CONCAT there, GREATEST and LEAST are SQLite's max and min.
QString limitInPlantTerms(const QString& text) {
    static const QRegularExpression tooManyArguments(
        QStringLiteral("^too many arguments on function (\\S+)$"));
    if (const auto m = tooManyArguments.match(text); m.hasMatch()) {
        static const QHash<QString, QString> names{
            {QStringLiteral("MAX"), QStringLiteral("GREATEST")},
            {QStringLiteral("MIN"), QStringLiteral("LEAST")}};
        QString name = m.captured(1).toUpper();
        name.remove(QRegularExpression(QStringLiteral("^ORA\\$")));
        return QStringLiteral("unsupported SQL: too many arguments for %1")
            .arg(names.value(name, name));
    }
    if (text.startsWith(QLatin1String("Expression tree is too large")) ||
        text == QLatin1String("parser stack overflow"))
        return QStringLiteral("unsupported SQL: expression too deeply nested (%1)").arg(text);
    return {};
}

} // namespace

QString PlantDialect::errorMessage(int extendedCode, const QString& text) const
{
    const int primary = extendedCode & 0xff;
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
        return QStringLiteral("ORA-00054: resource busy and acquire with NOWAIT specified or "
                              "timeout expired (%1)").arg(text);
    if (primary == SQLITE_ERROR)
        if (const QString limit = limitInPlantTerms(text); !limit.isEmpty())
            return limit;
    return text;
}

void PlantDialect::uninstall(sqlite3* db)
{
    sessions_.erase(db);
}

Session* PlantDialect::session(sqlite3* db) const
{
    const auto it = sessions_.find(db);
    return it == sessions_.end() ? nullptr : it->second.get();
}

void registerPlantDriver(const QString& name)
{
    db::registerDriver(std::make_shared<db::SqliteDriver>(name, std::make_shared<PlantDialect>()));
}

} // namespace qelta::plantdb
