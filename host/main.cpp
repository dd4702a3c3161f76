// qelta-host: the demo host. It does what the plant's ERP does with the module: opens the plant
// database (creating a demo one when the file does not exist), prepares its session, writes the
// hand-over rows, loads the module library at run time, calls DBSync with its handle, then the
// report entry, then LibExit, and unloads the library.
//
//   qelta-host [--db FILE] [--language N] [--company N] [--user U] [--boxes N]
//   qelta-host --odbc "DSN=PLANTA" [--language N] [--company N]
//
// Deployment settings (server, user, passwords) come from the settings file (see
// core/DeploymentSettings.h); the first run creates it, with a generated role password. A
// settings file others can reach, or one missing a key, stops the host before anything is
// created. A wrong option ends it with status 2, any other failure with status 1. With --odbc, or
// Driver=odbc and Dsn= in the settings, the plant's database server is reached through ODBC
// instead of the plant file: the ODBC driver answers the module's driver name "ORACLE", and the
// server already holds the module's objects (no demo database is made).
#include "HostSession.h"
#include "ModuleLibrary.h"

#include "core/CommandLine.h"
#include "core/DeploymentSettings.h"
#include "core/Errors.h"
#include "db/Handle.h"
#include "db/OdbcDriver.h"
#include "plantdb/DemoData.h"
#include "plantdb/PlantDialect.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <cstdio>

using namespace qelta;

namespace {

constexpr qint64 MostBoxes = 10000000;
constexpr qint64 HighestCompany = 999999;

struct Options {
    QString database;
    int language = 1;
    double company = 1;
    QString user = QStringLiteral("QELTA");
    qint64 boxes = 20000;
    QString odbc; // an ODBC connection string, when the server is reached through ODBC
};

// Ends the program for --help and --version as QCommandLineParser does; throws UsageError for
// anything it cannot use.
Options parseOptions(const QApplication& app)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Demo host of the EST026 module"));
    parser.addHelpOption();
    parser.addOptions({
        {QStringLiteral("db"), QStringLiteral("Plant database file."), QStringLiteral("file")},
        {QStringLiteral("language"), QStringLiteral("1 Portuguese, 2 Spanish, 3 English."),
         QStringLiteral("n"), QStringLiteral("1")},
        {QStringLiteral("company"), QStringLiteral("Current company of the session."),
         QStringLiteral("n"), QStringLiteral("1")},
        {QStringLiteral("user"), QStringLiteral("Database user."), QStringLiteral("name"),
         QStringLiteral("QELTA")},
        {QStringLiteral("boxes"), QStringLiteral("Boxes of a new demo database."),
         QStringLiteral("n"), QStringLiteral("20000")},
        {QStringLiteral("odbc"),
         QStringLiteral("Reach the plant's database server through ODBC with this connection "
                        "string (\"DSN=PLANTA\"); user and password come from the settings."),
         QStringLiteral("connection")},
    });
    if (!parser.parse(app.arguments()))
        throw UsageError(parser.errorText());
    if (parser.isSet(QStringLiteral("help")))
        parser.showHelp(0);
    if (!parser.positionalArguments().isEmpty())
        throw UsageError(QStringLiteral("unexpected argument %1")
                             .arg(parser.positionalArguments().constFirst()));
    Options o;
    o.database = parser.value(QStringLiteral("db"));
    o.language = int(wholeNumberOption(QStringLiteral("--language"),
                                       parser.value(QStringLiteral("language")), 1, 3));
    o.company = double(wholeNumberOption(QStringLiteral("--company"),
                                         parser.value(QStringLiteral("company")), 1,
                                         HighestCompany));
    o.user = parser.value(QStringLiteral("user")).trimmed();
    if (o.user.isEmpty())
        throw UsageError(QStringLiteral("--user: a database user name is needed"));
    o.boxes = wholeNumberOption(QStringLiteral("--boxes"), parser.value(QStringLiteral("boxes")),
                                0, MostBoxes);
    o.odbc = parser.value(QStringLiteral("odbc"));
    return o;
}

QString defaultDatabasePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/qelta/plant-demo.db");
}

// A fresh role password: always starting with a letter, then letters and digits only, so that it
// travels in SET ROLE here and on an Oracle server alike.
QString generatedRolePassword()
{
    return QStringLiteral("Q") +
           QString::number(QRandomGenerator::system()->generate64(), 36).toUpper();
}

// The settings of this installation, every key checked; the first run writes them with a
// generated role password.
DeploymentSettings ensureSettings(const QString& databasePath, const QString& user)
{
    const QString path = DeploymentSettings::defaultPath();
    if (QFileInfo::exists(path))
        return DeploymentSettings::loadComplete(path);
    DeploymentSettings settings;
    settings.server = databasePath;
    settings.user = user;
    settings.rolePassword = generatedRolePassword();
    settings.save(path);
    std::printf("qelta-host: wrote the deployment settings to %s\n", qPrintable(path));
    return settings;
}

void ensureDatabase(const QString& path, const DeploymentSettings& settings, qint64 boxes)
{
    if (QFileInfo::exists(path))
        return;
    QDir().mkpath(QFileInfo(path).absolutePath());
    plantdb::DemoOptions options;
    options.boxes = boxes;
    options.rolePassword = settings.rolePassword;
    options.users = {settings.user.toUpper(), QStringLiteral("OPERADOR")};
    options.progress = [](const QString& stage, qint64 done, qint64 total) {
        std::printf("\rcreating the demo plant database: %-24s %lld/%lld", qPrintable(stage),
                    (long long)done, (long long)total);
        std::fflush(stdout);
    };
    plantdb::createDemoDatabase(path, options);
    std::printf("\ncreated %s\n", qPrintable(path));
}

int runModule(db::DbHandle handle)
{
    const host::ModuleLibrary library(QCoreApplication::applicationDirPath() +
                                      QStringLiteral("/libqelta_est026.so"));
    const host::ModuleEntryPoints& module = library.entryPoints();
    int status = 0;
    try {
        module.dbSync(nullptr, handle, nullptr);
        std::printf("qelta-host: session handed over to the module\n");
        module.report(nullptr, true);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qelta-host: %s\n", qPrintable(messageOf(e)));
        status = 1;
    }
    module.libExit();
    return status;
}

// The connection parameters of a server reached through ODBC, and the hand-over rows that let
// the module connect again by itself: the data source and the user, never the password (the
// rows live in a table of the database).
struct OdbcSession {
    db::ParamList params;
    std::vector<host::HandOverRow> rows;
};

OdbcSession odbcSession(const Options& options, const DeploymentSettings& settings)
{
    OdbcSession s;
    QStringList lines;
    if (!options.odbc.isEmpty()) {
        lines << QStringLiteral("ODBC CONNECTION STRING=") + options.odbc;
    } else {
        if (settings.dsn.isEmpty())
            throw Error(QStringLiteral("Driver=odbc needs the data source: Dsn= in %1")
                            .arg(DeploymentSettings::defaultPath()));
        lines << QStringLiteral("ODBC DSN=") + settings.dsn;
        s.rows.push_back({QStringLiteral("ODBC DSN"), settings.dsn});
    }
    if (!settings.user.isEmpty()) {
        lines << QStringLiteral("USER NAME=") + settings.user;
        s.rows.push_back({QStringLiteral("USER NAME"), settings.user});
    }
    if (!settings.password.isEmpty())
        lines << QStringLiteral("PASSWORD=") + settings.password;
    s.params = db::ParamList(lines);
    return s;
}

// Opens the host's session on the plant's server through ODBC, or on the plant database file
// (created with demo data on the first run); `rows` gets the connection's hand-over rows and
// `where` names the database for messages.
db::DbHandle openSession(const Options& options, const DeploymentSettings& settings,
                         std::vector<host::HandOverRow>& rows, QString& where)
{
    if (!options.odbc.isEmpty() || settings.usesOdbc()) {
        const OdbcSession odbc = odbcSession(options, settings);
        db::registerDriver(std::make_shared<db::OdbcDriver>(QStringLiteral("ORACLE")));
        rows = odbc.rows;
        where = options.odbc.isEmpty() ? settings.dsn : QStringLiteral("the ODBC data source");
        return db::openHandle(QStringLiteral("ORACLE"), odbc.params);
    }
    const QString database = options.database.isEmpty() ? settings.server : options.database;
    ensureDatabase(database, settings, options.boxes);
    plantdb::registerPlantDriver();
    rows = {{QStringLiteral("SERVER NAME"), database}, {QStringLiteral("USER NAME"), options.user}};
    where = database;
    return db::openHandle(QStringLiteral("ORACLE"),
                          db::ParamList({QStringLiteral("SERVER NAME=") + database,
                                         QStringLiteral("USER NAME=") + options.user}));
}

int run(const QApplication& app)
{
    const Options options = parseOptions(app);
    DeploymentSettings settings = ensureSettings(
        options.database.isEmpty() ? defaultDatabasePath() : options.database, options.user);
    std::vector<host::HandOverRow> connectionRows;
    QString database;
    const db::DbHandle handle = openSession(options, settings, connectionRows, database);
    struct Closer {
        db::DbHandle handle;
        ~Closer() { db::closeHandle(handle); }
    } closer{handle};
    if (!host::companyExists(handle, options.company))
        throw UsageError(QStringLiteral("--company: there is no company %1 in %2")
                             .arg(options.company)
                             .arg(database));
    host::prepareSession(handle, settings.rolePassword, options.company);
    std::vector<host::HandOverRow> rows{
        {QStringLiteral("LANGUAGE"), QString::number(options.language)}};
    rows.insert(rows.end(), connectionRows.begin(), connectionRows.end());
    rows.push_back({QStringLiteral("DEFAULT COMPANY"), QString::number(options.company)});
    host::writeHandOver(handle, rows);
    return runModule(handle);
}

} // namespace

// Qt ends the process with an abort when its window system cannot be reached. Without any
// display the host says so and ends with a status instead; its help needs no window and is
// printed through the offscreen platform.
bool displayMissing(int argc, char** argv)
{
    if (!qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
        !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return false;
    for (int i = 1; i < argc; ++i)
        if (qstrcmp(argv[i], "--help") == 0 || qstrcmp(argv[i], "-h") == 0) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
            return false;
        }
    return true;
}

int main(int argc, char** argv)
{
    if (displayMissing(argc, argv)) {
        std::fputs("qelta-host: there is no display to show the report window on (DISPLAY is not "
                   "set): run it in a desktop session, or run the report from the command line "
                   "with est026\n",
                   stderr);
        return 1;
    }
    QApplication app(argc, argv);
    return runProgram("qelta-host", [&] { return run(app); }, "See qelta-host --help.\n");
}
