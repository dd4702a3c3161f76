// Language dispatcher: remembers the active language and tells the forms when it changes.
#include "lang/LangDispatcher.h"

namespace qelta::lang {

LangDispatcher::LangDispatcher(QStringList languages, QObject* parent)
    : QObject(parent), languages_(std::move(languages))
{
}

void LangDispatcher::setActiveLanguage(int language)
{
    if (language == active_)
        return;
    active_ = language;
    emit languageChanged(language);
}

} // namespace qelta::lang
