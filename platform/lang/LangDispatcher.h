// The interface-language dispatcher: a numbered list of languages (1 is the first) and the active
// one. Forms that translate themselves connect to languageChanged and switch their texts.
#pragma once

#include <QObject>
#include <QStringList>

namespace qelta::lang {

// Where an interface language (1 Portuguese, 2 Spanish, 3 English) stands in a form's table of
// texts in those three; Portuguese, the design language, for any other number.
constexpr int textIndex(int language) {
    return language >= 1 && language <= 3 ? language - 1 : 0;
}

class LangDispatcher : public QObject {
    Q_OBJECT
    Q_PROPERTY(int activeLanguage READ activeLanguage WRITE setActiveLanguage NOTIFY languageChanged)

public:
    explicit LangDispatcher(QStringList languages, QObject* parent = nullptr);

    const QStringList& languages() const { return languages_; }
    int activeLanguage() const { return active_; }
    // Numbers outside the list are kept as they are; forms fall back to their design texts.
    void setActiveLanguage(int language);
    // The name of the active language, or empty when the number is outside the list.
    QString activeLanguageName() const { return languages_.value(active_ - 1); }

signals:
    void languageChanged(int language);

private:
    QStringList languages_;
    int active_ = 1;
};

} // namespace qelta::lang
