// The deployment's settings: the database server, user and passwords that a plant configures
// once per installation and that the code never carries. Kept in one INI file readable by its
// owner only:
//   default location  $XDG_CONFIG_HOME/qelta/est026.ini (usually ~/.config/qelta/est026.ini)
//   override          the environment variable QELTA_SETTINGS naming another file
//   layout            [Database] Server=..., User=..., Password=..., RolePassword=...
// Server is the plant database (here the path of its file). RolePassword enables the application
// role QELTA_USER on connections the module makes by itself. Optional keys Driver and Dsn:
// Driver "odbc" puts the plant's database server behind ODBC, reached through the data source
// Dsn (odbc.ini); empty or "plantdb" keeps the plant database file.
// A file that other users may read or change is never read: it holds passwords. Nor is one owned
// by another user (root excepted), one in a folder others may write (unless sticky, as /tmp),
// or anything that is not a plain file.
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

    bool usesOdbc() const { return driver.compare(QStringLiteral("odbc"), Qt::CaseInsensitive) == 0; }

    static QString defaultPath();
    // Missing file or keys give empty values. Throws Error when others may read, change, own or
    // replace the file, when it is not a plain file, or when it is not an INI file.
    static DeploymentSettings load(const QString& path = defaultPath());
    // As load(), but every key must be there and well formed (Password may be empty): throws
    // Error with one line per missing or malformed key, naming the file and the key.
    static DeploymentSettings loadComplete(const QString& path = defaultPath());
    // Writes the file with owner-only permissions (creating its folder); throws Error on failure.
    void save(const QString& path = defaultPath()) const;
};

// The role password travels as it is in "SET ROLE QELTA_USER IDENTIFIED BY <password>", as the
// host ERP sends it, so it cannot hold blanks, control characters, ";" or quotes. Gives what is
// wrong with one that does not fit (never the password itself), or an empty text.
QString rolePasswordProblem(const QString& password);
// The statement enabling the application role; throws Error when the password does not fit.
QString setRoleStatement(const QString& rolePassword);

} // namespace qelta
