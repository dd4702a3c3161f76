// Variant: the tagged value of the module. Lookups, single-value queries, parameters and the
// scratch parameter table carry values as variants; the tag matters (the scratch table picks its
// column by it) and a Null never silently becomes text or a number.
#pragma once

#include "core/DateTime.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

namespace qelta {

enum class VarType {
    Empty,
    Null,
    ShortInt, // 8-bit signed
    SmallInt, // 16-bit signed
    Integer,  // 32-bit signed
    Int64,
    Byte,     // 8-bit unsigned
    Word,     // 16-bit unsigned
    LongWord, // 32-bit unsigned
    UInt64,
    Single,
    Double,
    Currency, // fixed point, four decimals
    Date,
    String,   // 8-bit character string
    UString,  // wide (Unicode) string
    OleStr,
    Boolean,
    ByRef,
    Array,
    Blob,     // bytes of a picture or other binary field
};

// The framework's name of a type, as used in conversion messages ("Null", "String", "Double").
QString varTypeName(VarType type);

class Variant {
public:
    Variant() = default; // Empty
    static Variant null();
    static Variant shortInt(qint8 v);
    static Variant smallInt(qint16 v);
    static Variant integer(qint32 v);
    static Variant int64(qint64 v);
    static Variant byte(quint8 v);
    static Variant word(quint16 v);
    static Variant longWord(quint32 v);
    static Variant uint64(quint64 v);
    static Variant single(float v);
    static Variant real(double v);      // Double
    static Variant currency(double v);  // rounded to four decimals
    static Variant date(DateTime v);
    static Variant ansiString(const QString& v);
    static Variant string(const QString& v); // UString, the default string kind
    static Variant oleStr(const QString& v);
    static Variant boolean(bool v);
    static Variant byRef(const Variant& target);
    static Variant array(std::vector<Variant> items);
    static Variant blob(const QByteArray& bytes);

    VarType type() const { return type_; }
    bool isEmpty() const { return type_ == VarType::Empty; }
    bool isNull() const { return type_ == VarType::Null; }
    bool isEmptyOrNull() const { return isEmpty() || isNull(); }
    bool isNumeric() const;
    bool isString() const;

    // Conversions with the module's format settings. Null (and other values with no such form)
    // throw ConversionError "Could not convert variant of type (Null) into type (String)".
    // Empty gives "" and 0, as the framework does.
    QString toString() const;
    double toDouble() const;
    qint64 toInt64() const;
    qint32 toInt() const;
    DateTime toDateTime() const;
    bool toBool() const;
    QByteArray toBytes() const;

    // Exact equality of type and value (used by tests and caches, not by SQL).
    bool operator==(const Variant& other) const;

private:
    explicit Variant(VarType type) : type_(type) {}
    [[noreturn]] void cannotConvert(VarType target) const;

    VarType type_ = VarType::Empty;
    union {
        qint64 i;
        quint64 u;
        double d;
        bool b;
    } v_{};
    QString s_;
    QByteArray bytes_;
    std::shared_ptr<const std::vector<Variant>> items_; // array items, or the by-reference target
};

} // namespace qelta
