// The framework's FormatFloat notation (see FormatFloat.h). Rounding works on the value's decimal
// digits at 15 significant digits and rounds halves away from zero, as the framework does, so that
// 2.5 shows as 3 and 1.0005 with three decimals as 1.001 although neither is exact in binary.
#include "core/FormatFloat.h"

#include <cmath>

namespace qelta {
namespace {

bool isQuote(QChar c)
{
    return c == u'"' || c == u'\'';
}

QStringList splitSections(const QString& format)
{
    QStringList sections;
    QString current;
    QChar quote;
    for (const QChar c : format) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (isQuote(c)) {
            quote = c;
        } else if (c == u';') {
            sections << current;
            current.clear();
            continue;
        }
        current += c;
    }
    sections << current;
    return sections;
}

// What a section asks for: placeholder counts on both sides of the decimal point and grouping.
struct SectionShape {
    int integerPlaceholders = 0;
    int minIntegerDigits = 0;
    int decimalPlaceholders = 0;
    int minDecimals = 0;
    bool thousands = false;
};

SectionShape shapeOf(const QString& section)
{
    SectionShape shape;
    bool afterPoint = false;
    QChar quote;
    for (const QChar c : section) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (isQuote(c)) {
            quote = c;
        } else if (c == u'.') {
            afterPoint = true;
        } else if (c == u',' && !afterPoint) {
            shape.thousands = true;
        } else if (c == u'0' || c == u'#') {
            if (afterPoint) {
                ++shape.decimalPlaceholders;
                if (c == u'0')
                    shape.minDecimals = shape.decimalPlaceholders;
            } else {
                ++shape.integerPlaceholders;
                if (c == u'0' && shape.minIntegerDigits == 0)
                    shape.minIntegerDigits = -shape.integerPlaceholders; // fixed up below
            }
        }
    }
    // A first '0' at placeholder k forces every digit position from k to the decimal point.
    if (shape.minIntegerDigits < 0)
        shape.minIntegerDigits = shape.integerPlaceholders + shape.minIntegerDigits + 1;
    return shape;
}

struct Digits {
    QString integer;  // no leading zeros; empty for a value below 1
    QString fraction; // exactly the requested count
    bool isZero() const { return integer.isEmpty() && fraction.count(u'0') == fraction.size(); }
};

Digits roundedDigits(double absValue, int decimals)
{
    Digits out;
    QString digits;
    int pointPos = 0; // digits before the decimal point
    if (absValue != 0 && std::isfinite(absValue)) {
        const QString e = QString::number(absValue, 'e', 14); // d.dddddddddddddde+XX
        digits = e.left(1) + e.mid(2, 14);
        pointPos = e.mid(e.indexOf(u'e') + 1).toInt() + 1;
    }
    const int keep = pointPos + decimals;
    if (keep < 0) {
        digits.clear();
    } else if (keep < digits.size()) {
        const bool up = digits[keep] >= u'5';
        digits.truncate(keep);
        int i = keep - 1;
        for (; up && i >= 0; --i) {
            if (digits[i] != u'9') {
                digits[i] = QChar(digits[i].unicode() + 1);
                break;
            }
            digits[i] = u'0';
        }
        if (up && i < 0) {
            digits.prepend(u'1');
            ++pointPos;
        }
    }
    if (digits.isEmpty())
        pointPos = 0;
    const int wanted = std::max(pointPos, 0) + decimals;
    if (pointPos < 0)
        digits.prepend(QString(-pointPos, u'0'));
    digits = digits.leftJustified(std::max<qsizetype>(wanted, digits.size()), u'0');
    const int intLen = std::max(pointPos, 0);
    out.integer = digits.left(intLen);
    while (out.integer.startsWith(u'0'))
        out.integer.remove(0, 1);
    out.fraction = digits.mid(intLen, decimals);
    return out;
}

QString renderSection(const QString& section, const SectionShape& shape, const Digits& d,
                      bool minus, const FormatSettings& fs)
{
    QString integer = d.integer.rightJustified(shape.minIntegerDigits, u'0');
    QString fraction = d.fraction;
    while (fraction.size() > shape.minDecimals && fraction.endsWith(u'0'))
        fraction.chop(1);

    QString out;
    if (minus)
        out += u'-';
    const int surplus = int(integer.size()) - shape.integerPlaceholders;
    int nextDigit = 0;   // index into integer
    int placeholder = 0; // integer placeholders seen
    int decimalSeen = 0;
    bool afterPoint = false;
    auto emitIntegerDigit = [&] {
        out += integer[nextDigit];
        const int remaining = int(integer.size()) - 1 - nextDigit;
        if (shape.thousands && remaining > 0 && remaining % 3 == 0)
            out += fs.thousandSeparator;
        ++nextDigit;
    };
    QChar quote;
    for (const QChar c : section) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                out += c;
            continue;
        }
        if (isQuote(c)) {
            quote = c;
        } else if (c == u'.' && !afterPoint) {
            afterPoint = true;
            while (placeholder == 0 && nextDigit < integer.size())
                emitIntegerDigit();
            if (!fraction.isEmpty())
                out += fs.decimalSeparator;
        } else if (c == u',') {
            // Grouping marker, never printed itself.
        } else if (c == u'0' || c == u'#') {
            if (afterPoint) {
                if (decimalSeen < fraction.size())
                    out += fraction[decimalSeen];
                ++decimalSeen;
                continue;
            }
            // The first placeholder takes every digit that has no placeholder of its own.
            const int take = placeholder == 0 ? surplus + 1 : (placeholder + surplus >= 0 ? 1 : 0);
            for (int k = 0; k < take && nextDigit < integer.size(); ++k)
                emitIntegerDigit();
            ++placeholder;
        } else {
            out += c;
        }
    }
    return out;
}

bool hasPlaceholder(const QString& section)
{
    const SectionShape s = shapeOf(section);
    return s.integerPlaceholders + s.decimalPlaceholders > 0;
}

} // namespace

QString formatFloat(const QString& format, double value, const FormatSettings& fs)
{
    if (format.isEmpty())
        return floatToStr(value, fs);
    const QStringList sections = splitSections(format);
    const QString& positive = sections[0];

    const SectionShape firstShape = shapeOf(positive);
    const bool zero = roundedDigits(std::fabs(value), firstShape.decimalPlaceholders).isZero();
    if (zero && sections.size() >= 3 && !sections[2].isEmpty()) {
        const SectionShape shape = shapeOf(sections[2]);
        return renderSection(sections[2], shape, roundedDigits(0, shape.decimalPlaceholders), false,
                             fs);
    }
    const bool negative = value < 0 && !zero;
    const bool ownNegative = negative && sections.size() >= 2 && !sections[1].isEmpty();
    const QString& section = ownNegative ? sections[1] : positive;
    const SectionShape shape = ownNegative ? shapeOf(section) : firstShape;
    const bool minus = negative && !ownNegative && hasPlaceholder(section);
    return renderSection(section, shape, roundedDigits(std::fabs(value), shape.decimalPlaceholders),
                         minus, fs);
}

} // namespace qelta
