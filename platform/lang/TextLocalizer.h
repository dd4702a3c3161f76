// The text localizer of the grid controls: built-in texts (column menus, filter and summary
// captions) looked up by resource name, replaced by the translations of one language of a
// translation file while it is active.
//
// Translation file layout (INI, UTF-8):
//   [Languages]
//   Count=2
//   0=English
//   1=Português (Brasil)
//   [Português (Brasil)]
//   GridNoDataInfoText=<Nenhum dado para exibir>
//   GridFooterSum=Soma
// The [Languages] section lists the languages by index from 0; each language has a section of
// its own, named like the language, holding resource name = translated text.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

namespace qelta::lang {

class TextLocalizer {
public:
    // Reads the file; throws qelta::Error naming the file and the fault when it cannot be read
    // or its [Languages] section is missing. The localizer stays inactive.
    void loadFromFile(const QString& path);
    const QStringList& languages() const { return languages_; }

    // Selects a language by index, clamped to the languages the file defines.
    void setLanguageIndex(int index);
    int languageIndex() const { return index_; }

    bool active() const { return active_; }
    void setActive(bool on) { active_ = on && !languages_.isEmpty(); }

    // The translation of `resource` when active and translated, otherwise `builtIn`.
    QString text(const QString& resource, const QString& builtIn) const;

private:
    QStringList languages_;
    QHash<QString, QHash<QString, QString>> translations_; // language -> resource -> text
    int index_ = -1;
    bool active_ = false;
};

} // namespace qelta::lang
