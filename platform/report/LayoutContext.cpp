// Text measurement for layout decisions (word wrap, whether a text overflows its box). Widths are
// measured once, on a reference resolution fine enough that unhinted metrics match every device
// within a fraction of a pixel, and kept in millimetres.
#include "report/LayoutContext.h"

#include <QFontMetricsF>
#include <QImage>
#include <array>
#include <memory>

namespace qelta::report {
namespace {

constexpr double ReferenceDpi = 1200.0;
constexpr double MmPerReferenceDot = MmPerInch / ReferenceDpi;

// Metrics of one font, with the advances of Latin-1 characters kept: a listing measures tens of
// thousands of short texts (to know whether one overflows its box), and summing cached advances
// avoids shaping each of them. Kerning is off in report fonts, so the sum is the text's width but
// for ligatures, which only make the sum larger: a text may then be clipped needlessly, never
// overflow.
struct FontMeasure {
    FontMeasure(const FontSpec& fontSpec, QPaintDevice* device)
        : fontSpec(fontSpec)
        , metrics(toQFont(fontSpec), device)
    {
        advances.fill(-1);
    }
    double width(const QString& text)
    {
        double sum = 0;
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            if (u >= advances.size())
                return metrics.horizontalAdvance(text);
            if (advances[u] < 0)
                advances[u] = metrics.horizontalAdvance(c);
            sum += advances[u];
        }
        return sum;
    }
    FontSpec fontSpec;
    QFontMetricsF metrics;
    std::array<double, 256> advances;
};

class Measurer {
public:
    Measurer()
        : device_(1, 1, QImage::Format_ARGB32)
    {
        const int dotsPerMeter = int(ReferenceDpi / MmPerInch * 1000.0 + 0.5);
        device_.setDotsPerMeterX(dotsPerMeter);
        device_.setDotsPerMeterY(dotsPerMeter);
    }
    FontMeasure& font(const FontSpec& fontSpec)
    {
        // A report uses a handful of fonts: a short list beats hashing a key for every text.
        for (const auto& m : fonts_)
            if (m->fontSpec == fontSpec)
                return *m;
        fonts_.push_back(std::make_unique<FontMeasure>(fontSpec, &device_));
        return *fonts_.back();
    }

private:
    QImage device_;
    std::vector<std::unique_ptr<FontMeasure>> fonts_;
};

Measurer& measurer()
{
    static Measurer m;
    return m;
}

} // namespace

FieldBinder::~FieldBinder() = default;
LayoutContext::~LayoutContext() = default;

double LayoutContext::textWidth(const FontSpec& font, const QString& text)
{
    return measurer().font(font).width(text) * MmPerReferenceDot;
}

double LayoutContext::lineHeight(const FontSpec& font)
{
    return measurer().font(font).metrics.lineSpacing() * MmPerReferenceDot;
}

double LayoutContext::ascent(const FontSpec& font)
{
    return measurer().font(font).metrics.ascent() * MmPerReferenceDot;
}

QStringList LayoutContext::wrap(const FontSpec& font, const QString& text, double width)
{
    const QFontMetricsF& fm = measurer().font(font).metrics;
    const double limit = width / MmPerReferenceDot;
    QStringList lines;
    for (const QString& paragraph : text.split(u'\n')) {
        QString line;
        for (const QString& word : paragraph.split(u' ', Qt::SkipEmptyParts)) {
            const QString candidate = line.isEmpty() ? word : line + u' ' + word;
            if (line.isEmpty() || fm.horizontalAdvance(candidate) <= limit) {
                line = candidate;
                continue;
            }
            lines << line;
            line = word;
        }
        // A single word wider than the box stays whole on its line and is clipped when painted,
        // rather than being split at an arbitrary letter.
        lines << line;
    }
    while (lines.size() > 1 && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace qelta::report
