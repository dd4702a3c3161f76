// Reading and writing the deployment's settings file. The file holds passwords, so it is
// created with owner-only permissions before anything is written into it, and a file others can
// reach is refused before a single value is taken from it.
#include "core/DeploymentSettings.h"

#include "core/Errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>
#include <sys/stat.h>

namespace qelta {

namespace {

const QString Group = QStringLiteral("Database");

void refuseSharedFile(const QString& path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return; // a file that cannot be examined cannot be opened either; QSettings says so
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
    refuseSharedFile(path);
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
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath()))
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
