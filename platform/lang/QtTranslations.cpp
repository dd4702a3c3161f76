// Qt's translations are loaded through their catalogue "qt_<locale>.qm", which names the
// translations of each Qt module it covers; the most specific file for the locale wins
// (qt_pt_BR before qt_pt).
#include "lang/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace qelta::lang {

QtTranslations::QtTranslations() = default;

QtTranslations::~QtTranslations() {
    if (translator_)
        QCoreApplication::removeTranslator(translator_.get());
}

QLocale QtTranslations::localeOf(int language) {
    switch (language) {
    case 1:
        return QLocale(QLocale::Portuguese, QLocale::Brazil);
    case 2:
        return QLocale(QLocale::Spanish, QLocale::Spain);
    case 3:
        return QLocale(QLocale::English, QLocale::UnitedStates);
    default:
        return QLocale::c();
    }
}

bool QtTranslations::setLanguage(int language) {
    if (language < 1 || language > 3)
        return bool(translator_);
    auto next = std::make_unique<QTranslator>();
    const bool loaded = next->load(localeOf(language), QStringLiteral("qt"), QStringLiteral("_"),
                                   QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    if (translator_)
        QCoreApplication::removeTranslator(translator_.get());
    translator_.reset();
    if (!loaded)
        return false;
    translator_ = std::move(next);
    QCoreApplication::installTranslator(translator_.get());
    return true;
}

QString QtTranslations::fileName() const {
    return translator_ ? translator_->filePath() : QString();
}

} // namespace qelta::lang
