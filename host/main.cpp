// qelta-host: the demo host. It does what the plant's ERP does with the module: opens the plant
// database (creating a demo one when the file does not exist), prepares its session, writes the
// hand-over rows, loads the module library at run time, calls DBSync with its handle, then the
// report entry, then LibExit, and unloads the library.
//
//   qelta-host [--db FILE] [--language N] [--company N] [--user U] [--boxes N]
//   qelta-host --odbc "DSN=PLANTA" [--language N] [--company N]
//
// Deployment settings (server, user, passwords) come from the settings file (see
// core/DeploymentSettings.h); the first run creates it, with a generated role password. With
// --odbc, or Driver=odbc and Dsn= in the settings, the plant's database server is reached through
// ODBC instead of the plant file: the ODBC driver answers the module's driver name "ORACLE", and
// the server already holds the module's objects (no demo database is made).
#include "HostSession.h"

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
#include <dlfcn.h>

using namespace qelta;

namespace {

struct Options {
    QString database;
    int language = 1;
    double company = 1;
    QString user = QStringLiteral("QELTA");
    qint64 boxes = 20000;
    QString odbc; // an ODBC connection string, when the server is reached through ODBC
};

Options parseOptions(const QApplication& app) {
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
    parser.process(app);
    Options o;
    o.database = parser.value(QStringLiteral("db"));
    o.language = parser.value(QStringLiteral("language")).toInt();
    o.company = parser.value(QStringLiteral("company")).toDouble();
    o.user = parser.value(QStringLiteral("user"));
    o.boxes = parser.value(QStringLiteral("boxes")).toLongLong();
    o.odbc = parser.value(QStringLiteral("odbc"));
    return o;
}

QString defaultDatabasePath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/qelta/plant-demo.db");
}

// The settings of this installation; the first run writes them with a generated role password.
DeploymentSettings ensureSettings(const QString& databasePath, const QString& user) {
    const QString path = DeploymentSettings::defaultPath();
    DeploymentSettings settings = DeploymentSettings::load(path);
    if (!QFileInfo::exists(path)) {
        settings.server = databasePath;
        settings.user = user;
        settings.rolePassword =
            QString::number(QRandomGenerator::system()->generate64(), 36).toUpper();
        settings.save(path);
        std::printf("qelta-host: wrote the deployment settings to %s\n", qPrintable(path));
    }
    return settings;
}

void ensureDatabase(const QString& path, const DeploymentSettings& settings, qint64 boxes) {
    if (QFileInfo::exists(path))
        return;
    QDir().mkpath(QFileInfo(path).absolutePath());
    plantdb::DemoOptions options;
    options.boxes = boxes;
    options.rolePassword = settings.rolePassword;
    options.users = {settings.user.isEmpty() ? QStringLiteral("QELTA") : settings.user.toUpper(),
                     QStringLiteral("OPERADOR")};
    options.progress = [](const QString& stage, qint64 done, qint64 total) {
        std::printf("\rcreating the demo plant database: %-24s %lld/%lld", qPrintable(stage),
                    (long long)done, (long long)total);
        std::fflush(stdout);
    };
    plantdb::createDemoDatabase(path, options);
    std::printf("\ncreated %s\n", qPrintable(path));
}

template <typename F> F symbol(void* library, const char* name) {
    return reinterpret_cast<F>(dlsym(library, name));
}

int runModule(db::DbHandle handle) {
    const QString path =
        QCoreApplication::applicationDirPath() + QStringLiteral("/libqelta_est026.so");
    void* library = dlopen(path.toUtf8().constData(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        std::fprintf(stderr, "qelta-host: cannot load the module: %s\n", dlerror());
        return 1;
    }
    auto dbSync = symbol<void (*)(void*, void*, void*)>(library, "DBSync");
    auto report = symbol<void (*)(void*, bool)>(library, "Ex_F_REstoqueFisicoValorizadoLumbari");
    auto libExit = symbol<void (*)()>(library, "LibExit");
    int status = 0;
    try {
        dbSync(nullptr, handle, nullptr);
        std::printf("qelta-host: session handed over to the module\n");
        if (report)
            report(nullptr, true);
        else
            std::printf("qelta-host: this module has no report window yet\n");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qelta-host: %s\n", qPrintable(messageOf(e)));
        status = 1;
    }
    libExit();
    dlclose(library);
    return status;
}

// The connection parameters of a server reached through ODBC, and the hand-over rows that let
// the module connect again by itself: the data source and the user, never the password (the
// rows live in a table of the database).
struct OdbcSession {
    db::ParamList params;
    std::vector<host::HandOverRow> rows;
};

OdbcSession odbcSession(const Options& options, const DeploymentSettings& settings) {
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

// Opens the host's session: on the plant's server through ODBC, or on the plant database file
// (created with demo data on the first run). Returns the handle and the connection's hand-over
// rows.
db::DbHandle openSession(const Options& options, const DeploymentSettings& settings,
                         std::vector<host::HandOverRow>& rows) {
    if (!options.odbc.isEmpty() || settings.usesOdbc()) {
        const OdbcSession odbc = odbcSession(options, settings);
        db::registerDriver(std::make_shared<db::OdbcDriver>(QStringLiteral("ORACLE")));
        rows = odbc.rows;
        return db::openHandle(QStringLiteral("ORACLE"), odbc.params);
    }
    const QString database = options.database.isEmpty() ? settings.server : options.database;
    ensureDatabase(database, settings, options.boxes);
    plantdb::registerPlantDriver();
    rows = {{QStringLiteral("SERVER NAME"), database}, {QStringLiteral("USER NAME"), options.user}};
    return db::openHandle(QStringLiteral("ORACLE"),
                          db::ParamList({QStringLiteral("SERVER NAME=") + database,
                                         QStringLiteral("USER NAME=") + options.user}));
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const Options options = parseOptions(app);
    try {
        DeploymentSettings settings = ensureSettings(
            options.database.isEmpty() ? defaultDatabasePath() : options.database, options.user);
        std::vector<host::HandOverRow> connectionRows;
        const db::DbHandle handle = openSession(options, settings, connectionRows);
        host::prepareSession(handle, settings.rolePassword, options.company);
        std::vector<host::HandOverRow> rows{
            {QStringLiteral("LANGUAGE"), QString::number(options.language)}};
        rows.insert(rows.end(), connectionRows.begin(), connectionRows.end());
        rows.push_back({QStringLiteral("DEFAULT COMPANY"), QString::number(options.company)});
        host::writeHandOver(handle, rows);
        const int status = runModule(handle);
        db::closeHandle(handle);
        return status;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qelta-host: %s\n", qPrintable(messageOf(e)));
        return 1;
    }
}
