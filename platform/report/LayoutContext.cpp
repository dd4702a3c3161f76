// Text measurement for layout decisions (word wrap, whether a text overflows its box). Widths are
// measured once, on a reference resolution fine enough that unhinted metrics match every device
// within a fraction of a pixel, and kept in millimetres.
#include "report/LayoutContext.h"

#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <memory>

namespace qelta::report {
namespace {

constexpr double ReferenceDpi = 1200.0;
constexpr double MmPerReferenceDot = MmPerInch / ReferenceDpi;

class Measurer {
public:
    Measurer() : device_(1, 1, QImage::Format_ARGB32)
    {
        const int dotsPerMeter = int(ReferenceDpi / MmPerInch * 1000.0 + 0.5);
        device_.setDotsPerMeterX(dotsPerMeter);
        device_.setDotsPerMeterY(dotsPerMeter);
    }
    const QFontMetricsF& metrics(const FontSpec& spec)
    {
        const QString key = spec.family + QString::number(spec.size) + QChar(u'0' + int(spec.style));
        auto it = cache_.find(key);
        if (it == cache_.end())
            it = cache_.insert(key, std::make_shared<QFontMetricsF>(toQFont(spec), &device_));
        return **it;
    }

private:
    QImage device_;
    QHash<QString, std::shared_ptr<QFontMetricsF>> cache_;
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
    return measurer().metrics(font).horizontalAdvance(text) * MmPerReferenceDot;
}

double LayoutContext::lineHeight(const FontSpec& font)
{
    return measurer().metrics(font).lineSpacing() * MmPerReferenceDot;
}

QStringList LayoutContext::wrap(const FontSpec& font, const QString& text, double width)
{
    const QFontMetricsF& fm = measurer().metrics(font);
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
