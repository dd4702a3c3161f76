// The deployment's settings: the database server, user and passwords that a plant configures
// once per installation and that the code never carries. Kept in one INI file readable by its
// owner only:
//   default location  $XDG_CONFIG_HOME/qelta/est026.ini (usually ~/.config/qelta/est026.ini)
//   override          the environment variable QELTA_SETTINGS naming another file
//   layout            [Database] Server=..., User=..., Password=..., RolePassword=...,
//                     Driver=..., Dsn=...
// Server is the plant database (here the path of its file). RolePassword enables the application
// role QELTA_USER on connections the module makes by itself. Driver "odbc" puts the plant's
// database server behind ODBC, reached through the data source Dsn (odbc.ini); empty or "plantdb"
// keeps the plant database file.
#pragma once

#include <QString>

namespace qelta {

struct DeploymentSettings {
    QString server;
    QString user;
    QString password;
    QString rolePassword;
    QString driver;
    QString dsn;

    bool usesOdbc() const {
        return driver.compare(QStringLiteral("odbc"), Qt::CaseInsensitive) == 0;
    }

    static QString defaultPath();
    // Missing file or keys give empty values.
    static DeploymentSettings load(const QString& path = defaultPath());
    // Writes the file with owner-only permissions (creating its folder); throws Error on failure.
    void save(const QString& path = defaultPath()) const;
};

} // namespace qelta
