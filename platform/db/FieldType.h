// The data types a field of a dataset can have, as the module's forms and reports see them.
#pragma once

#include <QString>

namespace qelta::db {

enum class FieldType {
    Unknown,
    String,
    SmallInt,
    Integer,
    LargeInt,
    Float,
    Currency, // fixed-point (BCD) numbers
    Date,
    DateTime,
    Time,
    Boolean,
    Memo,
    Blob,
};

QString fieldTypeName(FieldType type);

// Result column of a statement: the name the database reports and the field type to read it as.
struct ColumnInfo {
    QString name;
    FieldType type = FieldType::Unknown;
};

} // namespace qelta::db
