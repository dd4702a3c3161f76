// The parameter scanner of query texts. A colon followed by a name is a parameter, outside text
// in single or double quotes; comments are not skipped; two colons are one literal colon. A name
// is a run of letters, digits, "_", "$" and "#" and may start with a digit (":1"). A colon followed
// by anything else (as in PL/SQL's ":=") stays as it is.
#pragma once

#include <QString>
#include <QStringList>

namespace qelta::db {

struct ScannedSql {
    QString text;            // the statement with every parameter replaced by "?" and "::" by ":"
    QStringList occurrences; // parameter names in the order of their "?" markers
    QStringList names;       // distinct names (first spelling kept), in order of first occurrence
    QList<int> indexes;      // for each occurrence, the index of its name in names
};

ScannedSql scanParameters(const QString& sql);

} // namespace qelta::db
