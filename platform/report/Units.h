// Measures and fonts of the report engine. Report layouts are written in millimetres (positions,
// sizes, margins) with font sizes and line weights in points, as the printed forms were designed;
// everything is converted to device pixels only when a page is painted, so one layout serves the
// screen, the printer and PDF alike.
//
// Font families name the fonts of the original workstation ("Arial", "MS Sans Serif"). A family
// that is not installed resolves to an installed metric-compatible one (Liberation Sans for Arial),
// so that texts take the width they were designed for.
#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

namespace qelta::report {

inline constexpr double MmPerInch = 25.4;
inline constexpr double MmPerPoint = MmPerInch / 72.0;
// A width that stands for "the whole printable width of the page" (full-width rules).
inline constexpr double FullWidth = -1.0;

struct MmRect {
    double x = 0; // from the left margin
    double y = 0; // from the top of the band
    double w = 0;
    double h = 0;
};

enum class FontStyle { Regular = 0, Bold = 1, Italic = 2, BoldItalic = 3, Underline = 4 };
inline FontStyle operator|(FontStyle a, FontStyle b)
{
    return FontStyle(int(a) | int(b));
}
inline bool hasStyle(FontStyle set, FontStyle s)
{
    return (int(set) & int(s)) == int(s);
}

struct FontSpec {
    QString family = QStringLiteral("Arial");
    double size = 10; // points
    FontStyle style = FontStyle::Regular;
    QColor color = Qt::black;
    bool operator==(const FontSpec& o) const
    {
        return family == o.family && size == o.size && style == o.style && color == o.color;
    }
};

inline FontSpec font(double size, FontStyle style = FontStyle::Regular,
                     const QString& family = QStringLiteral("Arial"))
{
    return FontSpec{family, size, style, Qt::black};
}

// The installed family that stands in for `family` (itself when installed).
QString resolveFamily(const QString& family);
// The font as a QFont sized in points (the painting device's resolution turns it into pixels),
// unhinted so that widths scale linearly between screen zoom levels, printer and PDF.
QFont toQFont(const FontSpec& fontSpec);

} // namespace qelta::report
