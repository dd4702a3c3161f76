// The private PostgreSQL server: initdb and pg_ctl from the newest installed server version,
// run through runuser under the "postgres" account (or "nobody") when we are root.
#include "PgServer.h"

#include "core/Errors.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QVersionNumber>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace fixture {

namespace {

// The bin folder of the newest server version installed the Debian way, or QELTA_PG_BIN.
QString findServerPrograms() {
    // The variable wins without a check that initdb is there; a wrong folder shows only when
    // start() runs initdb and run() throws.
    const QString given = qEnvironmentVariable("QELTA_PG_BIN");
    if (!given.isEmpty())
        return given;
    QString best;
    QVersionNumber bestVersion;
    const QDir root(QStringLiteral("/usr/lib/postgresql"));
    for (const QString& version : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString bin = root.filePath(version + QStringLiteral("/bin"));
        // Versions are compared as numbers, so 16 beats 9.6, which a text comparison would rank
        // higher. A folder name with no leading number gives a null version, which is not greater
        // than the initial null one, and is passed over.
        const QVersionNumber number = QVersionNumber::fromString(version);
        if (QFile::exists(bin + QStringLiteral("/initdb")) && number > bestVersion) {
            best = bin;
            bestVersion = number;
        }
    }
    return best;
}

// A loopback port nobody listens on now.
int freePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 leaves the choice to the kernel; getsockname then overwrites the address with the
    // port it picked, in network byte order.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    int port = 0;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    // The socket is closed before the number is returned because the server must bind the same
    // port itself.
    if (fd >= 0)
        ::close(fd);
    // A failed socket, bind or getsockname call leaves the port at 0, so one check covers all
    // three.
    if (port == 0)
        throw qelta::Error(QStringLiteral("No free loopback port for the test server"));
    return port;
}

// The account the server runs under when we are root.
QString unprivilegedAccount(uid_t& uid, gid_t& gid) {
    for (const char* name : {"postgres", "nobody"}) {
        // The entry points to storage that a later getpwnam call may overwrite, so the ids are
        // copied out. When neither account exists, uid and gid stay untouched and the result is
        // empty.
        if (const passwd* entry = ::getpwnam(name)) {
            uid = entry->pw_uid;
            gid = entry->pw_gid;
            return QString::fromLatin1(name);
        }
    }
    return {};
}

// A file that cannot be opened reads as empty: run() asks for the server's log even when initdb
// fails, before there is one.
QString readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

PgServer::PgServer() = default;

PgServer::~PgServer() {
    try {
        // The body runs before the members are destroyed, so the server is down before dir_
        // removes the folder it works in.
        stop();
    } catch (...) {
        // A destructor must not throw; the watchdog stops the server in the worst case.
    }
}

QStringList PgServer::asServerUser(const QString& program, const QStringList& arguments) const {
    if (runAs_.isEmpty())
        return QStringList{program} + arguments;
    // The "--" ends runuser's own options; without it, options meant for the program, such as
    // initdb's -D, could be taken as runuser's.
    return QStringList{QStringLiteral("runuser"), QStringLiteral("-u"), runAs_,
                       QStringLiteral("--"), program} +
           arguments;
}

QString PgServer::run(const QString& program, const QStringList& arguments, bool asServer) const {
    const QStringList command =
        asServer ? asServerUser(program, arguments) : QStringList{program} + arguments;
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // psql takes the password from here instead of prompting for it.
    environment.insert(QStringLiteral("PGPASSWORD"), password_);
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    process.setProcessEnvironment(environment);
    // runuser keeps the caller's current folder, which the server's account may not be allowed to
    // enter; the temporary folder belongs to that account.
    process.setWorkingDirectory(dir_.path());
    process.start(command.first(), command.mid(1));
    // The wait is false both on a program that did not start and after two minutes. The exit code
    // means something only after a normal exit, so that is tested first.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        const QString log = readFile(dir_.filePath(QStringLiteral("server.log")));
        // All four texts go into one arg() call, so a "%1" inside the program's output or the log
        // is not taken for a placeholder.
        throw qelta::Error(QStringLiteral("%1 failed: %2%3\n%4")
                               .arg(QFileInfo(program).fileName(),
                                    QString::fromUtf8(process.readAllStandardError()),
                                    QString::fromUtf8(process.readAllStandardOutput()),
                                    log.right(2000)));
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

QString PgServer::serverOptions() const {
    // The Unix socket goes into the temporary folder, as the account may lack write access to the
    // default one. Turning off fsync, full-page writes and synchronous commit trades crash
    // durability for speed, which a throwaway cluster can afford.
    return QStringLiteral("-p %1 -c listen_addresses=127.0.0.1 -k %2 -F -c full_page_writes=off "
                          "-c synchronous_commit=off")
        .arg(port_)
        .arg(dir_.path());
}

// A file only the server's account can read.
void PgServer::writeOwnFile(const QString& path, const QByteArray& content) const {
    // Permissions are narrowed while the file is still empty, before the content goes in.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        !file.setPermissions(QFile::ReadOwner | QFile::WriteOwner) ||
        file.write(content) != content.size())
        throw qelta::Error(QStringLiteral("Cannot write %1").arg(path));
    file.close();
    if (!runAs_.isEmpty() && ::chown(path.toLocal8Bit().constData(), uid_, gid_) != 0)
        throw qelta::Error(QStringLiteral("Cannot hand %1 to %2").arg(path, runAs_));
}

bool PgServer::start() {
    bin_ = findServerPrograms();
    if (bin_.isEmpty()) {
        skipReason_ = QStringLiteral("PostgreSQL server programs not found in /usr/lib/postgresql "
                                     "(install the packages of scripts/setup)");
        return false;
    }
    if (!dir_.isValid())
        throw qelta::Error(QStringLiteral("No temporary folder for the test server"));
    if (::geteuid() == 0) {
        uid_t uid = 0;
        gid_t gid = 0;
        runAs_ = unprivilegedAccount(uid, gid);
        if (runAs_.isEmpty()) {
            skipReason_ = QStringLiteral("Running as root with no unprivileged account for the "
                                         "PostgreSQL server");
            return false;
        }
        // The temporary folder is open to its owner alone, so it must change hands before initdb
        // runs as the other account.
        if (::chown(dir_.path().toLocal8Bit().constData(), uid, gid) != 0)
            throw qelta::Error(
                QStringLiteral("Cannot hand the test server's folder to %1").arg(runAs_));
        uid_ = uid;
        gid_ = gid;
    }
    // Base 36 yields digits and lower-case letters only, so the password needs no quoting: 35
    // would give "Pwz" and 36 "Pw10". It must be set before the first run(), which exports it.
    password_ = QStringLiteral("Pw%1").arg(QRandomGenerator::system()->generate64(), 0, 36);
    const QString passwordFile = dir_.filePath(QStringLiteral("password"));
    writeOwnFile(passwordFile, password_.toUtf8());
    data_ = dir_.filePath(QStringLiteral("data"));
    run(bin_ + QStringLiteral("/initdb"),
        {QStringLiteral("-D"), data_, QStringLiteral("-U"), user(), QStringLiteral("--pwfile"),
         passwordFile, QStringLiteral("--auth-local=trust"),
         QStringLiteral("--auth-host=scram-sha-256"), QStringLiteral("-E"), QStringLiteral("UTF8"),
         QStringLiteral("--locale=C.UTF-8"), QStringLiteral("--no-sync")},
        true);
    // Chosen once per start(); later restarts reuse it, so connection strings already handed out
    // stay valid.
    port_ = freePort();
    restart();

    // Stops the server should this program die without its destructors.
    const QString script =
        QStringLiteral("while [ -d /proc/%1 ]; do sleep 1; done; %2/pg_ctl -D %3 -m immediate "
                       "stop >/dev/null 2>&1")
            .arg(QCoreApplication::applicationPid())
            .arg(bin_, data_);
    // The watchdog runs under the server's account because pg_ctl refuses to run as root. It looks
    // for this process once a second, and after an ordinary stop() its own pg_ctl merely fails
    // silently.
    const QStringList watchdog = asServerUser(QStringLiteral("sh"), {QStringLiteral("-c"), script});
    QProcess::startDetached(watchdog.first(), watchdog.mid(1), QString(), &watchdog_);
    return true;
}

void PgServer::restart() {
    // With -w, pg_ctl returns once the server is ready, so callers can connect at once. Its
    // 60-second limit lies within run()'s 120, so pg_ctl gets to report the failure itself.
    run(bin_ + QStringLiteral("/pg_ctl"),
        {QStringLiteral("-D"), data_, QStringLiteral("-o"), serverOptions(), QStringLiteral("-l"),
         dir_.filePath(QStringLiteral("server.log")), QStringLiteral("-w"), QStringLiteral("-t"),
         QStringLiteral("60"), QStringLiteral("start")},
        true);
    running_ = true;
}

void PgServer::stop() {
    if (!running_)
        return;
    // Cleared before the command, so the destructor does not repeat a stop that threw.
    running_ = false;
    run(bin_ + QStringLiteral("/pg_ctl"),
        {QStringLiteral("-D"), data_, QStringLiteral("-m"), QStringLiteral("fast"),
         QStringLiteral("-w"), QStringLiteral("stop")},
        true);
}

QString PgServer::connectionString(const QString& extra) const {
    QString out = QStringLiteral("Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=%1;"
                                 "Database=postgres;BoolsAsChar=0;UseServerSidePrepare=1")
                      .arg(port_);
    // The separator is added here, so `extra` comes without a leading semicolon:
    // "UseDeclareFetch=1" ends the string as ";UseDeclareFetch=1".
    if (!extra.isEmpty())
        out += u';' + extra;
    return out;
}

void PgServer::useQuietOdbcDriver() const {
    const QString folder = dir_.filePath(QStringLiteral("odbc"));
    QDir().mkpath(folder);
    QFile file(folder + QStringLiteral("/odbcinst.ini"));
    const QByteArray registration = "[PostgreSQL Unicode]\nDriver=psqlodbcw.so\n"
                                    "Debug=0\nCommLog=0\n";
    if (!file.open(QIODevice::WriteOnly) || file.write(registration) != registration.size())
        throw qelta::Error(QStringLiteral("Cannot write %1").arg(file.fileName()));
    // The driver manager looks for odbcinst.ini in this folder. The section name written there
    // must match the Driver in connectionString(), and the folder lasts only as long as this
    // object.
    qputenv("ODBCSYSINI", QFile::encodeName(folder));
}

QString PgServer::psql(const QString& sql) const {
    // Goes over TCP with the password, so it needs no change of account. -X skips the user's
    // psqlrc, ON_ERROR_STOP turns an SQL error into a failing exit that makes run() throw, and
    // "SELECT 1, 2" returns "1|2".
    return run(bin_ + QStringLiteral("/psql"),
               {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-A"),
                QStringLiteral("-t"), QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
                QStringLiteral("-h"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"),
                QString::number(port_), QStringLiteral("-U"), user(), QStringLiteral("-d"),
                QStringLiteral("postgres"), QStringLiteral("-c"), sql},
               false)
        .trimmed();
}

} // namespace fixture
