// Variant construction and conversions. Conversions follow the framework's rules: Empty is "" or 0,
// Null refuses, text converts with the module's format settings, Booleans are -1 and 0 as numbers
// and "True" / "False" as text.
#include "core/Variant.h"

#include "core/Errors.h"
#include "core/FormatSettings.h"

#include <cmath>

namespace qelta {

QString varTypeName(VarType type)
{
    switch (type) {
    case VarType::Empty: return QStringLiteral("Empty");
    case VarType::Null: return QStringLiteral("Null");
    case VarType::ShortInt: return QStringLiteral("ShortInt");
    case VarType::SmallInt: return QStringLiteral("Smallint");
    case VarType::Integer: return QStringLiteral("Integer");
    case VarType::Int64: return QStringLiteral("Int64");
    case VarType::Byte: return QStringLiteral("Byte");
    case VarType::Word: return QStringLiteral("Word");
    case VarType::LongWord: return QStringLiteral("LongWord");
    case VarType::UInt64: return QStringLiteral("UInt64");
    case VarType::Single: return QStringLiteral("Single");
    case VarType::Double: return QStringLiteral("Double");
    case VarType::Currency: return QStringLiteral("Currency");
    case VarType::Date: return QStringLiteral("Date");
    case VarType::String: return QStringLiteral("String");
    case VarType::UString: return QStringLiteral("UnicodeString");
    case VarType::OleStr: return QStringLiteral("OleStr");
    case VarType::Boolean: return QStringLiteral("Boolean");
    case VarType::ByRef: return QStringLiteral("ByRef");
    case VarType::Array: return QStringLiteral("Array");
    case VarType::Blob: return QStringLiteral("Blob");
    }
    return QStringLiteral("Unknown");
}

Variant Variant::null() { return Variant(VarType::Null); }

#define QELTA_INT_CTOR(fn, tag, ctype)                                                             \
    Variant Variant::fn(ctype value)                                                               \
    {                                                                                              \
        Variant r(VarType::tag);                                                                   \
        r.v_.i = qint64(value);                                                                    \
        return r;                                                                                  \
    }
QELTA_INT_CTOR(shortInt, ShortInt, qint8)
QELTA_INT_CTOR(smallInt, SmallInt, qint16)
QELTA_INT_CTOR(integer, Integer, qint32)
QELTA_INT_CTOR(int64, Int64, qint64)
QELTA_INT_CTOR(byte, Byte, quint8)
QELTA_INT_CTOR(word, Word, quint16)
QELTA_INT_CTOR(longWord, LongWord, quint32)
#undef QELTA_INT_CTOR

Variant Variant::uint64(quint64 value)
{
    Variant r(VarType::UInt64);
    r.v_.u = value;
    return r;
}

Variant Variant::single(float value)
{
    Variant r(VarType::Single);
    r.v_.d = value;
    return r;
}

Variant Variant::real(double value)
{
    Variant r(VarType::Double);
    r.v_.d = value;
    return r;
}

Variant Variant::currency(double value)
{
    Variant r(VarType::Currency);
    r.v_.d = std::round(value * 10000.0) / 10000.0;
    return r;
}

Variant Variant::date(DateTime value)
{
    Variant r(VarType::Date);
    r.v_.d = value;
    return r;
}

Variant Variant::ansiString(const QString& value)
{
    Variant r(VarType::String);
    r.s_ = value;
    return r;
}

Variant Variant::string(const QString& value)
{
    Variant r(VarType::UString);
    r.s_ = value;
    return r;
}

Variant Variant::oleStr(const QString& value)
{
    Variant r(VarType::OleStr);
    r.s_ = value;
    return r;
}

Variant Variant::boolean(bool value)
{
    Variant r(VarType::Boolean);
    r.v_.b = value;
    return r;
}

Variant Variant::byRef(const Variant& target)
{
    Variant r(VarType::ByRef);
    r.items_ = std::make_shared<const std::vector<Variant>>(1, target);
    return r;
}

Variant Variant::array(std::vector<Variant> items)
{
    Variant r(VarType::Array);
    r.items_ = std::make_shared<const std::vector<Variant>>(std::move(items));
    return r;
}

Variant Variant::blob(const QByteArray& bytes)
{
    Variant r(VarType::Blob);
    r.bytes_ = bytes;
    return r;
}

bool Variant::isNumeric() const
{
    switch (type_) {
    case VarType::ShortInt: case VarType::SmallInt: case VarType::Integer: case VarType::Int64:
    case VarType::Byte: case VarType::Word: case VarType::LongWord: case VarType::UInt64:
    case VarType::Single: case VarType::Double: case VarType::Currency:
        return true;
    default:
        return false;
    }
}

bool Variant::isString() const
{
    return type_ == VarType::String || type_ == VarType::UString || type_ == VarType::OleStr;
}

void Variant::cannotConvert(VarType target) const
{
    throw ConversionError(QStringLiteral("Could not convert variant of type (%1) into type (%2)")
                              .arg(varTypeName(type_), varTypeName(target)));
}

QString Variant::toString() const
{
    switch (type_) {
    case VarType::Empty: return {};
    case VarType::ShortInt: case VarType::SmallInt: case VarType::Integer: case VarType::Int64:
    case VarType::Byte: case VarType::Word: case VarType::LongWord:
        return QString::number(v_.i);
    case VarType::UInt64: return QString::number(v_.u);
    case VarType::Single: return floatToStr(double(float(v_.d)));
    case VarType::Double: case VarType::Currency: return floatToStr(v_.d);
    case VarType::Date: return dateTimeToStr(v_.d);
    case VarType::String: case VarType::UString: case VarType::OleStr: return s_;
    case VarType::Boolean: return v_.b ? QStringLiteral("True") : QStringLiteral("False");
    case VarType::ByRef: return items_->front().toString();
    default: cannotConvert(VarType::UString);
    }
}

double Variant::toDouble() const
{
    switch (type_) {
    case VarType::Empty: return 0;
    case VarType::ShortInt: case VarType::SmallInt: case VarType::Integer: case VarType::Int64:
    case VarType::Byte: case VarType::Word: case VarType::LongWord:
        return double(v_.i);
    case VarType::UInt64: return double(v_.u);
    case VarType::Single: case VarType::Double: case VarType::Currency: case VarType::Date:
        return v_.d;
    case VarType::Boolean: return v_.b ? -1 : 0;
    case VarType::String: case VarType::UString: case VarType::OleStr: {
        double out = 0;
        if (!tryStrToFloat(s_, out))
            cannotConvert(VarType::Double);
        return out;
    }
    case VarType::ByRef: return items_->front().toDouble();
    default: cannotConvert(VarType::Double);
    }
}

qint64 Variant::toInt64() const
{
    switch (type_) {
    case VarType::Empty: return 0;
    case VarType::ShortInt: case VarType::SmallInt: case VarType::Integer: case VarType::Int64:
    case VarType::Byte: case VarType::Word: case VarType::LongWord:
        return v_.i;
    case VarType::UInt64: return qint64(v_.u);
    case VarType::Boolean: return v_.b ? -1 : 0;
    case VarType::String: case VarType::UString: case VarType::OleStr: {
        qint64 out = 0;
        if (tryStrToInt64(s_, out))
            return out;
        double d = 0;
        if (!tryStrToFloat(s_, d))
            cannotConvert(VarType::Int64);
        return qint64(std::nearbyint(d)); // banker's rounding, as the framework rounds
    }
    case VarType::ByRef: return items_->front().toInt64();
    case VarType::Single: case VarType::Double: case VarType::Currency: case VarType::Date:
        return qint64(std::nearbyint(v_.d));
    default: cannotConvert(VarType::Int64);
    }
}

qint32 Variant::toInt() const
{
    const qint64 value = toInt64();
    if (value < INT32_MIN || value > INT32_MAX)
        cannotConvert(VarType::Integer);
    return qint32(value);
}

DateTime Variant::toDateTime() const
{
    switch (type_) {
    case VarType::Date: return v_.d;
    case VarType::String: case VarType::UString: case VarType::OleStr: {
        DateTime out = 0;
        if (!tryStrToDateTime(s_, out))
            cannotConvert(VarType::Date);
        return out;
    }
    case VarType::ByRef: return items_->front().toDateTime();
    case VarType::Null: case VarType::Array: case VarType::Blob: cannotConvert(VarType::Date);
    default: return toDouble();
    }
}

bool Variant::toBool() const
{
    switch (type_) {
    case VarType::Empty: return false;
    case VarType::Boolean: return v_.b;
    case VarType::String: case VarType::UString: case VarType::OleStr:
        if (s_.compare(u"true", Qt::CaseInsensitive) == 0)
            return true;
        if (s_.compare(u"false", Qt::CaseInsensitive) == 0)
            return false;
        return toDouble() != 0;
    case VarType::ByRef: return items_->front().toBool();
    case VarType::Null: case VarType::Array: case VarType::Blob: cannotConvert(VarType::Boolean);
    default: return toDouble() != 0;
    }
}

QByteArray Variant::toBytes() const
{
    switch (type_) {
    case VarType::Empty: return {};
    case VarType::Blob: return bytes_;
    case VarType::String: case VarType::UString: case VarType::OleStr: return s_.toUtf8();
    default: cannotConvert(VarType::Blob);
    }
}

bool Variant::operator==(const Variant& other) const
{
    if (type_ != other.type_)
        return false;
    switch (type_) {
    case VarType::Empty: case VarType::Null: return true;
    case VarType::UInt64: return v_.u == other.v_.u;
    case VarType::Single: case VarType::Double: case VarType::Currency: case VarType::Date:
        return v_.d == other.v_.d;
    case VarType::Boolean: return v_.b == other.v_.b;
    case VarType::String: case VarType::UString: case VarType::OleStr: return s_ == other.s_;
    case VarType::Blob: return bytes_ == other.bytes_;
    case VarType::ByRef: case VarType::Array: return *items_ == *other.items_;
    default: return v_.i == other.v_.i;
    }
}

} // namespace qelta
