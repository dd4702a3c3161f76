// The interface-language dispatcher: a numbered list of languages (1 is the first) and the active
// one. Forms that translate themselves connect to languageChanged and switch their texts.
#pragma once

#include <QObject>
#include <QStringList>

namespace qelta::lang {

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
