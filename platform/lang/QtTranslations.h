// Qt's own texts in the interface language: the print and file dialogs, the standard buttons of
// Qt's dialogs and the other texts Qt shows. They come from the translations of Qt that the system
// installs in Qt's translations folder (Debian's qt6-translations-l10n); a language that has none
// there leaves Qt's English texts.
#pragma once

#include <QLocale>
#include <QString>
#include <memory>

class QTranslator;

namespace qelta::lang {

class QtTranslations {
public:
    QtTranslations();
    ~QtTranslations(); // Qt's texts go back to English
    QtTranslations(const QtTranslations&) = delete;
    QtTranslations& operator=(const QtTranslations&) = delete;

    // Puts Qt's texts in the interface language (1 Portuguese, 2 Spanish, 3 English), in place
    // of the language before; false when Qt has no translation for it (then its texts are
    // English). Another number leaves Qt's texts as they are.
    bool setLanguage(int language);
    // The translation file in use, empty when none.
    QString fileName() const;

    // The locale of an interface language; the C locale for a number outside 1 to 3.
    static QLocale localeOf(int language);

private:
    std::unique_ptr<QTranslator> translator_;
};

} // namespace qelta::lang
