// Loading of the grid controls' translation file. QSettings reads the INI layout; a file that
// exists but cannot be read, or has no language list, is an error the caller reports.
#include "lang/TextLocalizer.h"

#include "core/Errors.h"

#include <QFile>
#include <QSettings>

namespace qelta::lang {

void TextLocalizer::loadFromFile(const QString& path)
{
    active_ = false;
    QFile probe(path);
    if (!probe.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Cannot read the translation file %1: %2")
                        .arg(path, probe.errorString()));
    probe.close();

    QSettings ini(path, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError)
        throw Error(QStringLiteral("The translation file %1 is not a valid INI file").arg(path));
    ini.beginGroup(QStringLiteral("Languages"));
    const int count = ini.value(QStringLiteral("Count"), -1).toInt();
    QStringList languages;
    for (int i = 0; i < count; ++i)
        languages << ini.value(QString::number(i)).toString();
    ini.endGroup();
    if (count <= 0 || languages.contains(QString()))
        throw Error(QStringLiteral("The translation file %1 has no valid [Languages] section")
                        .arg(path));

    QHash<QString, QHash<QString, QString>> translations;
    for (const QString& language : languages) {
        ini.beginGroup(language);
        QHash<QString, QString>& texts = translations[language];
        for (const QString& key : ini.childKeys())
            texts.insert(key, ini.value(key).toString());
        ini.endGroup();
    }
    languages_ = languages;
    translations_ = std::move(translations);
    index_ = 0;
}

void TextLocalizer::setLanguageIndex(int index)
{
    if (languages_.isEmpty())
        return;
    index_ = std::clamp(index, 0, int(languages_.size()) - 1);
}

QString TextLocalizer::text(const QString& resource, const QString& builtIn) const
{
    if (!active_ || index_ < 0)
        return builtIn;
    const auto& texts = translations_.value(languages_.value(index_));
    const auto it = texts.constFind(resource);
    return it == texts.constEnd() ? builtIn : *it;
}

} // namespace qelta::lang
