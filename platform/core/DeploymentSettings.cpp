// Reading and writing the deployment's settings file. The file holds passwords, so it is
// created with owner-only permissions before anything is written into it, and a file others can
// reach, own or replace is refused before a single value is taken from it.
#include "core/DeploymentSettings.h"

#include "core/Errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qelta {

namespace {

const QString Group = QStringLiteral("Database");

QString kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISFIFO(mode))
        return QStringLiteral("a named pipe");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("a device");
    return QStringLiteral("not a plain file");
}

// The settings name the database and its passwords: whoever may write them chooses what the
// program connects to. Only the user running it, or root (a plant-wide file), may own them.
bool trustedOwner(uid_t owner)
{
    return owner == ::geteuid() || owner == 0;
}

QString userName()
{
    const passwd* entry = ::getpwuid(::geteuid());
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QString::number(::geteuid());
}

QString ownerName(uid_t owner)
{
    const passwd* entry = ::getpwuid(owner);
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QStringLiteral("uid %1").arg(owner);
}

// Another user who may write in the file's folder could put a file of their own in its place,
// unless the folder's sticky bit keeps each user's files their own (as in /tmp).
void refuseOpenFolder(const QString& path, const QString& folder)
{
    struct stat info {};
    if (::stat(QFile::encodeName(folder).constData(), &info) != 0)
        return;
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) && !(info.st_mode & S_ISVTX))
        throw Error(QStringLiteral("The settings file %1 is in the folder %2, which other users "
                                   "can write: they could put a file of their own in its place. "
                                   "Keep the settings in a folder only its owner can write "
                                   "(chmod go-w %2), or move them")
                        .arg(path, folder));
}

// Everything is decided from the file's status, without opening it: a named pipe would hang
// the program on the first read.
void refuseUnsafeFile(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat link {};
    struct stat info {};
    if (::lstat(name.constData(), &link) != 0 || ::stat(name.constData(), &info) != 0)
        return; // a file that cannot be examined cannot be opened either; QSettings says so
    if (!S_ISREG(info.st_mode))
        throw Error(QStringLiteral("The settings file %1 is %2, not a file; give the path of the "
                                   "INI file")
                        .arg(path, kindOf(info.st_mode)));
    for (const uid_t owner : {info.st_uid, link.st_uid})
        if (!trustedOwner(owner))
            throw Error(QStringLiteral("The settings file %1 belongs to %2, another user, and "
                                       "names the database to use; only %3 or root may own it: "
                                       "check its contents, then chown %3 %1")
                            .arg(path, ownerName(owner), userName()));
    refuseOpenFolder(path, QFileInfo(path).absolutePath());
    if (S_ISLNK(link.st_mode))
        refuseOpenFolder(path, QFileInfo(QFileInfo(path).canonicalFilePath()).absolutePath());
    if (info.st_mode & (S_IRWXG | S_IRWXO))
        throw Error(QStringLiteral("The settings file %1 can be read or changed by other users "
                                   "and holds passwords; make it its owner's alone: chmod 600 %1")
                        .arg(path));
}

// Each problem of one key, in the order of the file's layout.
QStringList keyProblems(const QSettings& ini, const DeploymentSettings& s, const QString& path)
{
    QStringList problems;
    const auto missing = [&](const QString& key) {
        if (ini.contains(Group + u'/' + key))
            return false;
        problems << QStringLiteral("The settings file %1 has no key %2 in its [%3] section")
                        .arg(path, key, Group);
        return true;
    };
    const auto empty = [&](const QString& key, const QString& value, const QString& what) {
        if (value.trimmed().isEmpty())
            problems << QStringLiteral("The key %2 of the settings file %1 is empty; it must "
                                       "hold %3")
                            .arg(path, key, what);
    };
    // A plant server reached through ODBC is named by its data source, not by a database file.
    if (s.usesOdbc()) {
        if (!missing(QStringLiteral("Dsn")))
            empty(QStringLiteral("Dsn"), s.dsn, QStringLiteral("the ODBC data source"));
    } else if (!missing(QStringLiteral("Server"))) {
        empty(QStringLiteral("Server"), s.server, QStringLiteral("the plant database"));
    }
    if (!missing(QStringLiteral("User")))
        empty(QStringLiteral("User"), s.user, QStringLiteral("the database user"));
    missing(QStringLiteral("Password"));
    if (!missing(QStringLiteral("RolePassword"))) {
        const QString problem = rolePasswordProblem(s.rolePassword);
        if (!problem.isEmpty())
            problems << QStringLiteral("The key RolePassword of the settings file %1 is not "
                                       "usable: %2")
                            .arg(path, problem);
    }
    return problems;
}

DeploymentSettings read(const QString& path, bool complete)
{
    DeploymentSettings s;
    if (!QFileInfo::exists(path)) {
        if (complete)
            throw Error(QStringLiteral("The settings file %1 does not exist").arg(path));
        return s;
    }
    refuseUnsafeFile(path);
    QSettings ini(path, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError)
        throw Error(QStringLiteral("The settings file %1 cannot be read as an INI file").arg(path));
    ini.beginGroup(Group);
    s.server = ini.value(QStringLiteral("Server")).toString();
    s.user = ini.value(QStringLiteral("User")).toString();
    s.password = ini.value(QStringLiteral("Password")).toString();
    s.rolePassword = ini.value(QStringLiteral("RolePassword")).toString();
    s.driver = ini.value(QStringLiteral("Driver")).toString();
    s.dsn = ini.value(QStringLiteral("Dsn")).toString();
    ini.endGroup();
    if (complete) {
        const QStringList problems = keyProblems(ini, s, path);
        if (!problems.isEmpty())
            throw Error(problems.join(u'\n'));
    }
    return s;
}

} // namespace

QString DeploymentSettings::defaultPath()
{
    const QString overridden = qEnvironmentVariable("QELTA_SETTINGS");
    if (!overridden.isEmpty())
        return overridden;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/qelta/est026.ini");
}

DeploymentSettings DeploymentSettings::load(const QString& path) { return read(path, false); }

DeploymentSettings DeploymentSettings::loadComplete(const QString& path)
{
    return read(path, true);
}

void DeploymentSettings::save(const QString& path) const
{
    // A folder made here is its owner's alone, whatever the umask: settings in a folder others
    // may write are refused when read.
    const QFileInfo info(path);
    const QDir folder(info.absolutePath());
    if (!folder.exists() &&
        !(QDir().mkpath(QFileInfo(folder.absolutePath()).absolutePath()) &&
          QDir().mkdir(folder.absolutePath(),
                       QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)))
        throw Error(QStringLiteral("Cannot create the folder %1").arg(info.absolutePath()));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw Error(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    file.close();
    QSettings ini(path, QSettings::IniFormat);
    ini.beginGroup(Group);
    ini.setValue(QStringLiteral("Server"), server);
    ini.setValue(QStringLiteral("User"), user);
    ini.setValue(QStringLiteral("Password"), password);
    ini.setValue(QStringLiteral("RolePassword"), rolePassword);
    if (!driver.isEmpty())
        ini.setValue(QStringLiteral("Driver"), driver);
    if (!dsn.isEmpty())
        ini.setValue(QStringLiteral("Dsn"), dsn);
    ini.endGroup();
    ini.sync();
    if (ini.status() != QSettings::NoError)
        throw Error(QStringLiteral("Cannot write %1").arg(path));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

QString rolePasswordProblem(const QString& password)
{
    static const QRegularExpression unfit(QStringLiteral("[\\s\\p{Cc};\"']"),
                                          QRegularExpression::UseUnicodePropertiesOption);
    if (password.isEmpty())
        return QStringLiteral("no role password is set");
    if (!password.contains(unfit))
        return {};
    return QStringLiteral("the role password holds characters the SET ROLE statement cannot carry "
                          "(blanks, control characters, semicolons or quotes)");
}

QString setRoleStatement(const QString& rolePassword)
{
    const QString problem = rolePasswordProblem(rolePassword);
    if (!problem.isEmpty())
        throw Error(QStringLiteral("Cannot enable the role QELTA_USER: %1").arg(problem));
    // Colons are doubled so that the parameter scanner gives the password back unchanged.
    QString password = rolePassword;
    password.replace(u':', QStringLiteral("::"));
    return QStringLiteral("SET ROLE QELTA_USER IDENTIFIED BY ") + password;
}

} // namespace qelta
