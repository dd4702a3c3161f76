// Font resolution for report fonts. The table maps the families of the original workstation to
// the metric-compatible families shipped with the Liberation fonts; the lookup runs once per
// family since report painting asks for the same few fonts on every page.
#include "report/Units.h"

#include <QFontDatabase>
#include <QHash>

namespace qelta::report {
namespace {

QString standIn(const QString& family)
{
    static const QHash<QString, QString> table = {
        {QStringLiteral("arial"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("helvetica"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("ms sans serif"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("tahoma"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("times new roman"), QStringLiteral("Liberation Serif")},
        {QStringLiteral("courier new"), QStringLiteral("Liberation Mono")},
    };
    return table.value(family.toLower());
}

} // namespace

QString resolveFamily(const QString& family)
{
    static QHash<QString, QString> resolved;
    const auto found = resolved.constFind(family);
    if (found != resolved.constEnd())
        return *found;
    QString result = family;
    if (!QFontDatabase::hasFamily(family)) {
        const QString other = standIn(family);
        if (!other.isEmpty() && QFontDatabase::hasFamily(other))
            result = other;
    }
    resolved.insert(family, result);
    return result;
}

QFont toQFont(const FontSpec& fontSpec)
{
    QFont f(resolveFamily(fontSpec.family));
    f.setPointSizeF(fontSpec.size);
    f.setBold(hasStyle(fontSpec.style, FontStyle::Bold));
    f.setItalic(hasStyle(fontSpec.style, FontStyle::Italic));
    f.setUnderline(hasStyle(fontSpec.style, FontStyle::Underline));
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(false);
    return f;
}

} // namespace qelta::report
