// plantdb: creates plant database files and runs statements on them from a terminal.
//
//   plantdb init FILE [--demo] [--boxes N] [--seed S] [--today DD/MM/YYYY] [--force]
//   plantdb sql FILE [--user U] [--company N] [--bind NAME=VALUE[:TYPE]]... STATEMENT...
//
// "init" creates the schema, and with --demo fills the demo plant, showing progress on standard
// error. The file is built beside FILE and renamed onto it when complete; an existing FILE is
// refused unless --force is given. SIGINT or SIGTERM stops the build at its next step, removes the
// file being built and ends with status 128 + the signal's number.
// The role password comes from the QELTA_ROLE_PASSWORD environment variable, or is asked for on
// the terminal; never from the command line, where other users could read it. Without one the application role is not created.
// "sql" runs the statements in order in one new session (NLS parameters set as
// QELTA.SET_NLS_PARAMETERS sets them) and prints one JSON object per statement on its own line.
// A failing statement prints the database's message on standard error and ends with status 1.
// A wrong command line ends with status 2 before anything is touched.
#include "core/CommandLine.h"
#include "core/DateText.h"
#include "core/Errors.h"
#include "core/Interruption.h"
#include "db/Database.h"
#include "db/ParamScanner.h"
#include "db/Query.h"
#include "plantdb/DemoData.h"
#include "plantdb/PlantDialect.h"
#include "plantdb/Schema.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <csignal>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>
#include <termios.h>
#include <unistd.h>

using namespace qelta;

namespace {

const char* const Usage =
    "usage: plantdb init FILE [--demo] [--boxes N] [--seed S] [--today DD/MM/YYYY] [--force]\n"
    "       plantdb sql FILE [--user U] [--company N] [--bind NAME=VALUE[:TYPE]]... STATEMENT...\n"
    "The role password of init comes from QELTA_ROLE_PASSWORD or is asked for on the terminal.\n";

constexpr qint64 MostBoxes = 10000000;
constexpr qint64 HighestCompany = 999999;

QString optionValue(const QStringList& args, int& k)
{
    if (k + 1 >= args.size())
        throw UsageError(QStringLiteral("%1 needs a value").arg(args.at(k)));
    return args.at(++k);
}

// Read without echo when standard input is a terminal; empty when it is not one.
QString promptedPassword()
{
    if (!::isatty(STDIN_FILENO))
        return {};
    std::fprintf(stderr, "Password of the role QELTA_USER (empty for none): ");
    termios saved {};
    ::tcgetattr(STDIN_FILENO, &saved);
    termios silent = saved;
    silent.c_lflag &= ~tcflag_t(ECHO);
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &silent);
    std::string line;
    for (int c = std::getchar(); c != EOF && c != '\n'; c = std::getchar())
        line += char(c);
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    std::fprintf(stderr, "\n");
    return QString::fromStdString(line);
}

// Each step of the build is also the point where an interruption stops it: the half-built file
// is removed on the way out.
void showProgress(const QString& stage, qint64 done, qint64 total)
{
    throwIfInterrupted();
    std::fprintf(stderr, "\r%s: %lld / %lld (%d%%)   ", stage.toUtf8().constData(),
                 static_cast<long long>(done), static_cast<long long>(total),
                 total ? int(done * 100 / total) : 100);
    if (done == total)
        std::fprintf(stderr, "\n");
}

int init(const QStringList& args)
{
    const QString file = args.value(0);
    if (file.isEmpty() || file.startsWith(u'-'))
        throw UsageError(QStringLiteral("init needs the FILE to create"));
    plantdb::DemoOptions options;
    bool demo = false;
    auto existing = plantdb::Existing::Refuse;
    for (int k = 1; k < args.size(); ++k) {
        const QString a = args.at(k);
        if (a == u"--demo")
            demo = true;
        else if (a == u"--force")
            existing = plantdb::Existing::Replace;
        else if (a == u"--boxes")
            options.boxes = wholeNumberOption(a, optionValue(args, k), 0, MostBoxes);
        else if (a == u"--seed")
            options.seed =
                quint64(wholeNumberOption(a, optionValue(args, k), 0, std::numeric_limits<qint64>::max()));
        else if (a == u"--today") {
            options.today =
                QDate::fromString(optionValue(args, k), QStringLiteral("dd/MM/yyyy"));
            if (!options.today.isValid())
                throw UsageError(QStringLiteral("--today: '%1' is not a date DD/MM/YYYY")
                                     .arg(args.at(k)));
        } else if (a == u"--role-password")
            throw UsageError(QStringLiteral(
                "--role-password is not taken: a password on the command line can be read by "
                "other users. Set QELTA_ROLE_PASSWORD, or type it when asked"));
        else
            throw UsageError(QStringLiteral("init: unknown option %1").arg(a));
    }
    if (existing == plantdb::Existing::Refuse && QFileInfo::exists(file))
        throw plantdb::ExistingFileError(
            QStringLiteral("%1 already exists; give --force to replace it").arg(file));
    options.rolePassword = qEnvironmentVariable("QELTA_ROLE_PASSWORD");
    if (options.rolePassword.isEmpty())
        options.rolePassword = promptedPassword();
    if (options.rolePassword.isEmpty())
        std::fprintf(stderr, "plantdb: no role password given; role QELTA_USER not created\n");
    options.progress = showProgress;
    catchInterruptions({SIGINT, SIGTERM});
    if (demo)
        plantdb::createDemoDatabase(file, options, existing);
    else
        plantdb::createEmptyDatabase(file, options.rolePassword, existing);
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
        const std::optional<DateTime> when =
            readDateTime(value, QStringLiteral("dd/MM/yyyy"), QStringLiteral("HH:mm:ss"));
        ok = when.has_value();
        if (type == u"date")
            param->setAsDate(when.value_or(0));
        else
            param->setAsDateTime(when.value_or(0));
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

// An option-like word where a statement is expected: a statement never looks like "--word".
bool looksLikeOption(const QString& arg)
{
    static const QRegularExpression option(QStringLiteral("^--?[A-Za-z][A-Za-z0-9-]*(=.*)?$"));
    return option.match(arg).hasMatch();
}

void requireCompany(qint64 company)
{
    const QJsonObject found = run(QStringLiteral("select count(*) from qelta_fis.empresa "
                                                 "where codigo_empresa = :empresa"),
                                  {QStringLiteral("empresa=%1:integer").arg(company)});
    if (found.value(QStringLiteral("rows")).toArray().at(0).toArray().at(0).toDouble() == 0)
        throw UsageError(QStringLiteral("--company: there is no company %1 in the plant database")
                             .arg(company));
}

int sql(const QStringList& args)
{
    const QString file = args.value(0);
    QString user = QStringLiteral("QELTA");
    std::optional<qint64> company;
    QStringList binds, statements;
    for (int k = 1; k < args.size(); ++k) {
        const QString a = args.at(k);
        if (a == u"--user")
            user = optionValue(args, k);
        else if (a == u"--company")
            company = wholeNumberOption(a, optionValue(args, k), 1, HighestCompany);
        else if (a == u"--bind")
            binds << optionValue(args, k);
        else if (looksLikeOption(a))
            throw UsageError(QStringLiteral("sql: unknown option %1").arg(a));
        else
            statements << a;
    }
    if (file.isEmpty() || statements.isEmpty())
        throw UsageError(QStringLiteral("sql needs a FILE and at least one STATEMENT"));
    if (!QFileInfo::exists(file))
        throw Error(QStringLiteral("%1 does not exist; plantdb init creates it").arg(file));
    plantdb::registerPlantDriver();
    db::Database database;
    database.setDatabaseName(QStringLiteral("Data_Base"));
    database.driverName = QStringLiteral("ORACLE");
    database.setParams(db::ParamList({QStringLiteral("SERVER NAME=") + file,
                                      QStringLiteral("USER NAME=") + user}));
    run(QStringLiteral("BEGIN QELTA.SET_NLS_PARAMETERS; END;"), {});
    if (company) {
        requireCompany(*company);
        run(QStringLiteral("BEGIN QELTA.PKG_QELTA.SET_EMPRESA(:empresa); END;"),
            {QStringLiteral("empresa=%1:float").arg(*company)});
    }
    for (const QString& statement : statements) {
        const QByteArray line = QJsonDocument(run(statement, binds)).toJson(QJsonDocument::Compact);
        std::printf("%s\n", line.constData());
        std::fflush(stdout);
    }
    return 0;
}

int dispatch(QStringList args)
{
    if (args.isEmpty())
        throw UsageError(QStringLiteral("no command given"));
    const QString command = args.takeFirst();
    if (command == u"init")
        return init(args);
    if (command == u"sql")
        return sql(args);
    throw UsageError(QStringLiteral("unknown command %1").arg(command));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return runProgram("plantdb", [&] { return dispatch(app.arguments().mid(1)); }, Usage);
}
