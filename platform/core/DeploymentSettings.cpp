// Reading and writing the deployment's settings file. The file holds passwords, so it is
// created with owner-only permissions before anything is written into it.
#include "core/DeploymentSettings.h"

#include "core/Errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace qelta {

QString DeploymentSettings::defaultPath() {
    const QString overridden = qEnvironmentVariable("QELTA_SETTINGS");
    if (!overridden.isEmpty())
        return overridden;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/qelta/est026.ini");
}

DeploymentSettings DeploymentSettings::load(const QString& path) {
    DeploymentSettings s;
    if (!QFileInfo::exists(path))
        return s;
    QSettings ini(path, QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("Database"));
    s.server = ini.value(QStringLiteral("Server")).toString();
    s.user = ini.value(QStringLiteral("User")).toString();
    s.password = ini.value(QStringLiteral("Password")).toString();
    s.rolePassword = ini.value(QStringLiteral("RolePassword")).toString();
    s.driver = ini.value(QStringLiteral("Driver")).toString();
    s.dsn = ini.value(QStringLiteral("Dsn")).toString();
    return s;
}

void DeploymentSettings::save(const QString& path) const {
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath()))
        throw Error(QStringLiteral("Cannot create the folder %1").arg(info.absolutePath()));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw Error(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    file.close();
    QSettings ini(path, QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("Database"));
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

} // namespace qelta
