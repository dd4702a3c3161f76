// plantdb: creates plant database files and runs statements on them from a terminal.
//
//   plantdb init FILE [--demo] [--boxes N] [--seed S] [--today DD/MM/YYYY] [--role-password P]
//   plantdb sql FILE [--user U] [--company N] [--bind NAME=VALUE[:TYPE]]... STATEMENT...
//
// "init" creates the schema, and with --demo fills the demo plant, showing progress on standard
// error. The role password comes from --role-password or the QELTA_ROLE_PASSWORD environment
// variable; without one the application role is not created.
// "sql" runs the statements in order in one new session (NLS parameters set as
// QELTA.SET_NLS_PARAMETERS sets them) and prints one JSON object per statement on its own line.
// A failing statement prints the database's message on standard error and ends with status 1.
#include "core/DateTime.h"
#include "core/Errors.h"
#include "db/Database.h"
#include "db/ParamScanner.h"
#include "db/Query.h"
#include "plantdb/DemoData.h"
#include "plantdb/PlantDialect.h"
#include "plantdb/Schema.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <cstdio>

using namespace qelta;

namespace {

[[noreturn]] void usage()
{
    std::fprintf(stderr,
                 "usage: plantdb init FILE [--demo] [--boxes N] [--seed S] [--today DD/MM/YYYY]"
                 " [--role-password P]\n"
                 "       plantdb sql FILE [--user U] [--company N]"
                 " [--bind NAME=VALUE[:TYPE]]... STATEMENT...\n");
    std::exit(2);
}

QString optionValue(QStringList& args, int& k)
{
    if (k + 1 >= args.size())
        usage();
    return args.at(++k);
}

int init(QStringList args)
{
    const QString file = args.value(0);
    plantdb::DemoOptions options;
    options.rolePassword = qEnvironmentVariable("QELTA_ROLE_PASSWORD");
    bool demo = false;
    for (int k = 1; k < args.size(); ++k) {
        const QString a = args.at(k);
        if (a == u"--demo")
            demo = true;
        else if (a == u"--boxes")
            options.boxes = optionValue(args, k).toLongLong();
        else if (a == u"--seed")
            options.seed = optionValue(args, k).toULongLong();
        else if (a == u"--today")
            options.today = QDate::fromString(optionValue(args, k), QStringLiteral("dd/MM/yyyy"));
        else if (a == u"--role-password")
            options.rolePassword = optionValue(args, k);
        else
            usage();
    }
    if (file.isEmpty() || !options.today.isValid() || options.boxes < 0)
        usage();
    if (options.rolePassword.isEmpty())
        std::fprintf(stderr, "plantdb: no role password given; role QELTA_USER not created\n");
    options.progress = [](const QString& stage, qint64 done, qint64 total) {
        std::fprintf(stderr, "\r%s: %lld / %lld (%d%%)   ", stage.toUtf8().constData(),
                     static_cast<long long>(done), static_cast<long long>(total),
                     total ? int(done * 100 / total) : 100);
        if (done == total)
            std::fprintf(stderr, "\n");
    };
    if (demo)
        plantdb::createDemoDatabase(file, options);
    else
        plantdb::createEmptyDatabase(file, options.rolePassword);
    return 0;
}

// "NAME=VALUE[:TYPE]", TYPE string (default), float, integer, date or datetime.
void bind(db::Query& query, const QString& bindText)
{
    static const QRegularExpression form(
        QStringLiteral("^([^=]+)=(.*?)(?::(string|float|integer|date|datetime))?$"));
    const auto m = form.match(bindText);
    if (!m.hasMatch())
        throw Error(QStringLiteral("invalid --bind: %1").arg(bindText));
    db::Param* param = query.findParam(m.captured(1));
    if (!param)
        return; // each statement takes only the binds it names
    const QString value = m.captured(2);
    const QString type = m.captured(3);
    bool ok = true;
    if (type == u"float") {
        param->setAsFloat(value.toDouble(&ok));
    } else if (type == u"integer") {
        param->setAsInteger(value.toInt(&ok));
    } else if (type == u"date" || type == u"datetime") {
        QDateTime when = QDateTime::fromString(value, QStringLiteral("dd/MM/yyyy HH:mm:ss"));
        if (!when.isValid())
            when = QDateTime(QDate::fromString(value, QStringLiteral("dd/MM/yyyy")), QTime(0, 0));
        ok = when.isValid();
        type == u"date" ? param->setAsDate(fromQDateTime(when))
                        : param->setAsDateTime(fromQDateTime(when));
    } else {
        param->setAsString(value);
    }
    if (!ok)
        throw Error(QStringLiteral("invalid value in --bind: %1").arg(bindText));
}

QJsonValue jsonValue(db::Field& field)
{
    if (field.isNull())
        return QJsonValue::Null;
    switch (field.dataType()) {
    case db::FieldType::Date: case db::FieldType::DateTime: case db::FieldType::Time:
        return toQDateTime(field.asDateTime()).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case db::FieldType::String: case db::FieldType::Memo:
        return field.asString();
    case db::FieldType::Blob:
        return QString::fromLatin1(field.asBytes().toBase64());
    default:
        return field.asFloat();
    }
}

// Whether a statement returns rows, as the front end compiles it: a query does (one starting
// with WITH too), DML and blocks do not. A text that does not compile is run as a query, so that
// running it reports the fault.
bool returnsRows(const QString& statement)
{
    const db::ScannedSql scanned = db::scanParameters(statement);
    try {
        return !plantdb::compileOracle(scanned.text, int(scanned.occurrences.size()),
                                       plantdb::plantCatalog())
                    .columns.empty();
    } catch (const DatabaseError&) {
        return true;
    }
}

QJsonObject run(const QString& statement, const QStringList& binds)
{
    db::Query query(QStringLiteral("Data_Base"));
    query.setText(statement);
    for (const QString& b : binds)
        bind(query, b);
    QJsonObject out;
    if (!returnsRows(statement)) {
        query.execSql();
        out.insert(QStringLiteral("rows_affected"), double(query.rowsAffected()));
        return out;
    }
    query.open();
    QJsonArray columns, rows;
    for (int c = 0; c < query.fieldCount(); ++c)
        columns.append(QJsonObject{{QStringLiteral("name"), query.field(c).fieldName()},
                                   {QStringLiteral("type"),
                                    db::fieldTypeName(query.field(c).dataType())}});
    for (query.first(); !query.eof(); query.next()) {
        QJsonArray row;
        for (int c = 0; c < query.fieldCount(); ++c)
            row.append(jsonValue(query.field(c)));
        rows.append(row);
    }
    out.insert(QStringLiteral("columns"), columns);
    out.insert(QStringLiteral("rows"), rows);
    return out;
}

int sql(QStringList args)
{
    const QString file = args.value(0);
    QString user = QStringLiteral("QELTA");
    QString company;
    QStringList binds, statements;
    for (int k = 1; k < args.size(); ++k) {
        const QString a = args.at(k);
        if (a == u"--user")
            user = optionValue(args, k);
        else if (a == u"--company")
            company = optionValue(args, k);
        else if (a == u"--bind")
            binds << optionValue(args, k);
        else
            statements << a;
    }
    if (file.isEmpty() || statements.isEmpty())
        usage();
    plantdb::registerPlantDriver();
    db::Database database;
    database.setDatabaseName(QStringLiteral("Data_Base"));
    database.driverName = QStringLiteral("ORACLE");
    database.setParams(db::ParamList({QStringLiteral("SERVER NAME=") + file,
                                      QStringLiteral("USER NAME=") + user}));
    run(QStringLiteral("BEGIN QELTA.SET_NLS_PARAMETERS; END;"), {});
    if (!company.isEmpty())
        run(QStringLiteral("BEGIN QELTA.PKG_QELTA.SET_EMPRESA(:empresa); END;"),
            {QStringLiteral("empresa=%1:float").arg(company)});
    for (const QString& statement : statements) {
        const QByteArray line = QJsonDocument(run(statement, binds)).toJson(QJsonDocument::Compact);
        std::printf("%s\n", line.constData());
        std::fflush(stdout);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        usage();
    const QString command = args.takeFirst();
    try {
        if (command == u"init")
            return init(args);
        if (command == u"sql")
            return sql(args);
    } catch (const Error& e) {
        std::fprintf(stderr, "%s\n", e.message().toUtf8().constData());
        return 1;
    }
    usage();
}
