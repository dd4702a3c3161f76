// plantdb: creates plant database files and runs statements on them from a terminal.
//
//   plantdb init FILE [--demo] [--boxes N] [--seed S] [--today DD/MM/YYYY] [--force]
//   plantdb role FILE
//   plantdb sql FILE [--user U] [--company N] [--bind NAME=VALUE[:TYPE]]...
//               [--timeout SECONDS] [--max-rows N] [--heap-limit MIB] STATEMENT...
//
// "init" creates the schema, and with --demo fills the demo plant, showing progress on standard
// error. The file is built beside FILE and renamed onto it when complete; an existing FILE is
// refused unless --force is given. SIGINT or SIGTERM stops the build at its next step, removes the
// file being built and ends with status 128 + the signal's number.
// The role password comes from the QELTA_ROLE_PASSWORD environment variable, or is asked for on
// the terminal; never from the command line, where other users could read it. Without one the
// application role is not created. "role" sets the password of the role QELTA_USER in an existing
// file (from the same places), replacing the one it had, in whatever form it was kept. "sql" runs
// the statements in order in one new session (NLS parameters set as QELTA.SET_NLS_PARAMETERS sets
// them) and prints one JSON object per statement on its own line. A failing statement prints the
// database's message on standard error and ends with status 1. Rows are printed as they are read.
// The command is bounded: after --timeout seconds (default 60, 0 none) the statement under way is
// interrupted, a statement reaching --max-rows rows (default 100000, 0 none) prints those rows and
// stops, and a statement needing more than --heap-limit MiB of SQLite's memory (default 1024)
// fails; each ends with a message naming its limit on standard error and status 1. A wrong command
// line ends with status 2 before anything is touched.
#include "core/CommandLine.h"
#include "core/DateText.h"
#include "core/Errors.h"
#include "core/Interruption.h"
#include "db/Database.h"
#include "db/ParamScanner.h"
#include "db/Query.h"
#include "db/SqliteDriver.h"
#include "plantdb/DemoData.h"
#include "plantdb/PlantDatabase.h"
#include "plantdb/PlantDialect.h"
#include "plantdb/Schema.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <csignal>
#include <cstdio>
#include <limits>
#include <optional>
#include <sqlite3.h>
#include <string>
#include <termios.h>
#include <unistd.h>

using namespace qelta;

namespace {

const char* const Usage =
    "usage: plantdb init FILE [--demo] [--boxes N] [--seed S] [--today DD/MM/YYYY] [--force]\n"
    "       plantdb role FILE\n"
    "       plantdb sql FILE [--user U] [--company N] [--bind NAME=VALUE[:TYPE]]...\n"
    "                   [--timeout SECONDS] [--max-rows N] [--heap-limit MIB] STATEMENT...\n"
    "The role password of init and role comes from QELTA_ROLE_PASSWORD or is asked for on the\n"
    "terminal.\n"
    "sql stops after --timeout seconds (default 60) and at --max-rows rows of a statement\n"
    "(default 100000), 0 meaning none; SQLite may use --heap-limit MiB (default 1024).\n";

constexpr qint64 MostBoxes = 10000000;
constexpr qint64 HighestCompany = 999999;
constexpr qint64 DefaultTimeout = 60;
constexpr qint64 LongestTimeout = 7 * 24 * 3600;
constexpr qint64 DefaultMaxRows = 100000;
constexpr qint64 DefaultHeapLimit = 1024; // MiB
constexpr qint64 SmallestHeapLimit = 8;
constexpr qint64 LargestHeapLimit = 1024 * 1024;
constexpr int ProgressSteps = 10000; // virtual machine steps between two looks at the clock

// What bounds one run of "sql": the deadline of --timeout, the rows of --max-rows (0 none).
struct Limits {
    qint64 timeout = DefaultTimeout;
    qint64 maxRows = DefaultMaxRows;
    qint64 heapLimit = DefaultHeapLimit;
    QDeadlineTimer deadline = QDeadlineTimer::Forever;
    bool timedOut = false;
};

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
                                     .arg(printableText(args.at(k))));
        } else if (a == u"--role-password")
            throw UsageError(QStringLiteral(
                "--role-password is not taken: a password on the command line can be read by "
                "other users. Set QELTA_ROLE_PASSWORD, or type it when asked"));
        else
            throw UsageError(QStringLiteral("init: unknown option %1").arg(printableText(a)));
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

// "role FILE": the new password of QELTA_USER in place of the old one.
int role(const QStringList& args) {
    const QString file = args.value(0);
    if (file.isEmpty() || file.startsWith(u'-') || args.size() > 1)
        throw UsageError(QStringLiteral("role needs the FILE and nothing else"));
    if (!QFileInfo::exists(file))
        throw Error(QStringLiteral("%1 does not exist; plantdb init creates it").arg(file));
    QString password = qEnvironmentVariable("QELTA_ROLE_PASSWORD");
    if (password.isEmpty())
        password = promptedPassword();
    plantdb::changeRolePassword(file, password);
    return 0;
}

// One --bind, "NAME=VALUE[:TYPE]", TYPE string (default), float, integer, date or datetime. It is
// read with the command line, so that a wrong one stops the tool before anything is opened.
struct Bind {
    QString name;
    QString value;
    QString type;
};

std::optional<DateTime> bindDate(const QString& value) {
    return readDateTime(value, QStringLiteral("dd/MM/yyyy"), QStringLiteral("HH:mm:ss"));
}

// Whether `value` reads as a value of `type`.
bool readsAs(const QString& value, const QString& type) {
    bool ok = true;
    if (type == u"float")
        value.toDouble(&ok);
    else if (type == u"integer")
        value.toInt(&ok);
    else if (type == u"date" || type == u"datetime")
        ok = bindDate(value).has_value();
    return ok;
}

Bind readBind(const QString& text) {
    static const QStringList types{QStringLiteral("string"), QStringLiteral("float"),
                                   QStringLiteral("integer"), QStringLiteral("date"),
                                   QStringLiteral("datetime")};
    static const QRegularExpression typed(QStringLiteral("^(.*):([A-Za-z]+)$"),
                                          QRegularExpression::DotMatchesEverythingOption);
    const qsizetype equals = text.indexOf(u'=');
    if (equals <= 0)
        throw UsageError(
            QStringLiteral("--bind: '%1' is not NAME=VALUE[:TYPE]").arg(printableText(text)));
    Bind b{text.left(equals), text.mid(equals + 1), QStringLiteral("string")};
    if (const auto m = typed.match(b.value); m.hasMatch()) {
        if (!types.contains(m.captured(2)))
            throw UsageError(QStringLiteral("--bind %1: '%2' is no type; give %3 (a text that "
                                            "ends in ':word' takes ':string' after it)")
                                 .arg(printableText(b.name), printableText(m.captured(2)),
                                      types.join(QStringLiteral(", "))));
        b.value = m.captured(1);
        b.type = m.captured(2);
    }
    if (!readsAs(b.value, b.type))
        throw UsageError(
            QStringLiteral("--bind %1: '%2' is not a value of type %3%4")
                .arg(printableText(b.name), printableText(b.value), b.type,
                     b.type.startsWith(u'd')
                         ? QStringLiteral(" (DD/MM/YYYY%1)")
                               .arg(b.type == u"datetime" ? QStringLiteral(" HH:MM:SS") : QString())
                         : QString()));
    return b;
}

void bind(db::Query& query, const Bind& b) {
    db::Param* param = query.findParam(b.name);
    if (!param)
        return; // each statement takes only the binds it names
    if (b.type == u"float")
        param->setAsFloat(b.value.toDouble());
    else if (b.type == u"integer")
        param->setAsInteger(b.value.toInt());
    else if (b.type == u"date")
        param->setAsDate(*bindDate(b.value));
    else if (b.type == u"datetime")
        param->setAsDateTime(*bindDate(b.value));
    else
        param->setAsString(b.value);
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

void prepare(db::Query& query, const QString& statement, const std::vector<Bind>& binds) {
    query.setText(statement);
    for (const Bind& b : binds)
        bind(query, b);
}

QJsonArray columnsOf(db::Query& query)
{
    QJsonArray columns;
    for (int c = 0; c < query.fieldCount(); ++c)
        columns.append(QJsonObject{{QStringLiteral("name"), query.field(c).fieldName()},
                                   {QStringLiteral("type"),
                                    db::fieldTypeName(query.field(c).dataType())}});
    return columns;
}

QJsonArray currentRow(db::Query& query)
{
    QJsonArray row;
    for (int c = 0; c < query.fieldCount(); ++c)
        row.append(jsonValue(query.field(c)));
    return row;
}

// Runs a statement of the session's own and returns its whole answer.
QJsonObject run(const QString& statement, const std::vector<Bind>& binds) {
    db::Query query(QStringLiteral("Data_Base"));
    prepare(query, statement, binds);
    QJsonObject out;
    if (!returnsRows(statement)) {
        query.execSql();
        out.insert(QStringLiteral("rows_affected"), double(query.rowsAffected()));
        return out;
    }
    query.open();
    QJsonArray rows;
    for (query.first(); !query.eof(); query.next())
        rows.append(currentRow(query));
    out.insert(QStringLiteral("columns"), columnsOf(query));
    out.insert(QStringLiteral("rows"), rows);
    return out;
}

void print(const QJsonArray& array)
{
    const QByteArray text = QJsonDocument(array).toJson(QJsonDocument::Compact);
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
}

void endLine()
{
    std::fputs("]}\n", stdout);
    std::fflush(stdout);
}

// Prints a query's answer as one JSON object on one line, each row as it is read, and tells
// whether the rows ended before reaching maxRows (0 none). The line is complete JSON however the
// rows end: a statement failing half-way leaves the rows read before it.
bool printRows(db::Query& query, qint64 maxRows)
{
    // Nothing goes back over the rows once printed: holding them would grow with the answer.
    query.setUniDirectional(true);
    query.open();
    std::fputs("{\"columns\":", stdout);
    print(columnsOf(query));
    std::fputs(",\"rows\":[", stdout);
    qint64 printed = 0;
    try {
        for (query.first(); !query.eof() && (maxRows == 0 || printed < maxRows); query.next()) {
            if (printed++)
                std::fputc(',', stdout);
            print(currentRow(query));
        }
    } catch (...) {
        endLine();
        throw;
    }
    endLine();
    return query.eof();
}

// Runs one statement of the command line and prints its answer.
void runAndPrint(const QString& statement, const std::vector<Bind>& binds, const Limits& limits) {
    db::Query query(QStringLiteral("Data_Base"));
    prepare(query, statement, binds);
    if (!returnsRows(statement)) {
        query.execSql();
        std::printf("{\"rows_affected\":%lld}\n", static_cast<long long>(query.rowsAffected()));
        std::fflush(stdout);
        return;
    }
    if (!printRows(query, limits.maxRows))
        throw Error(QStringLiteral("stopped after %1 rows (--max-rows)").arg(limits.maxRows));
}

// SQLite's progress callback: a nonzero answer interrupts the statement under way.
int pastDeadline(void* context)
{
    auto* limits = static_cast<Limits*>(context);
    limits->timedOut = limits->deadline.hasExpired();
    return limits->timedOut ? 1 : 0;
}

void boundConnection(sqlite3* native, Limits& limits)
{
    sqlite3_hard_heap_limit64(sqlite3_int64(limits.heapLimit) << 20);
    if (limits.timeout == 0)
        return;
    limits.deadline = QDeadlineTimer(limits.timeout * 1000);
    sqlite3_progress_handler(native, ProgressSteps, pastDeadline, &limits);
}

// The message of a statement stopped by a limit, naming it; empty for any other failure.
QString limitMessage(const Limits& limits, const DatabaseError& error)
{
    if (limits.timedOut)
        return QStringLiteral("stopped after %1 seconds (--timeout)").arg(limits.timeout);
    if ((error.nativeCode() & 0xff) == SQLITE_NOMEM)
        return QStringLiteral("stopped at %1 MiB of SQLite's memory (--heap-limit)")
            .arg(limits.heapLimit);
    return {};
}

void runStatements(const QStringList& statements, const std::vector<Bind>& binds,
                   const Limits& limits) {
    try {
        for (const QString& statement : statements)
            runAndPrint(statement, binds, limits);
    } catch (const DatabaseError& e) {
        const QString message = limitMessage(limits, e);
        if (message.isEmpty())
            throw;
        throw Error(message + QStringLiteral(": ") + messageOf(e));
    }
}

// An option-like word where a statement is expected: a statement never looks like "--word".
bool looksLikeOption(const QString& arg)
{
    static const QRegularExpression option(QStringLiteral("^--?[A-Za-z][A-Za-z0-9-]*(=.*)?$"));
    return option.match(arg).hasMatch();
}

void requireCompany(qint64 company)
{
    const QJsonObject found =
        run(QStringLiteral("select count(*) from qelta_fis.empresa "
                           "where codigo_empresa = :empresa"),
            {{QStringLiteral("empresa"), QString::number(company), QStringLiteral("integer")}});
    if (found.value(QStringLiteral("rows")).toArray().at(0).toArray().at(0).toDouble() == 0)
        throw UsageError(QStringLiteral("--company: there is no company %1 in the plant database")
                             .arg(company));
}

int sql(const QStringList& args)
{
    const QString file = args.value(0);
    QString user = QStringLiteral("QELTA");
    std::optional<qint64> company;
    Limits limits;
    std::vector<Bind> binds;
    QStringList statements;
    for (int k = 1; k < args.size(); ++k) {
        const QString a = args.at(k);
        if (a == u"--user")
            user = optionValue(args, k);
        else if (a == u"--company")
            company = wholeNumberOption(a, optionValue(args, k), 1, HighestCompany);
        else if (a == u"--bind")
            binds.push_back(readBind(optionValue(args, k)));
        else if (a == u"--timeout")
            limits.timeout = wholeNumberOption(a, optionValue(args, k), 0, LongestTimeout);
        else if (a == u"--max-rows")
            limits.maxRows = wholeNumberOption(a, optionValue(args, k), 0,
                                               std::numeric_limits<qint64>::max());
        else if (a == u"--heap-limit")
            limits.heapLimit = wholeNumberOption(a, optionValue(args, k), SmallestHeapLimit,
                                                 LargestHeapLimit);
        else if (looksLikeOption(a))
            throw UsageError(QStringLiteral("sql: unknown option %1").arg(printableText(a)));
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
    try {
        sqlite3* native = db::nativeSqlite(database.connection());
        plantdb::requirePlantSchema(native, file);
        boundConnection(native, limits);
        run(QStringLiteral("BEGIN QELTA.SET_NLS_PARAMETERS; END;"), {});
        if (company) {
            requireCompany(*company);
            run(QStringLiteral("BEGIN QELTA.PKG_QELTA.SET_EMPRESA(:empresa); END;"),
                {{QStringLiteral("empresa"), QString::number(*company), QStringLiteral("float")}});
        }
        runStatements(statements, binds, limits);
    } catch (const DatabaseError& e) {
        throw plantdb::ofPlantFile(file, e);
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
    if (command == u"role")
        return role(args);
    throw UsageError(QStringLiteral("unknown command %1").arg(printableText(command)));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return runProgram("plantdb", [&] { return dispatch(app.arguments().mid(1)); }, Usage);
}
