// Message and question boxes of the module. Every box goes through show(), owned by the module's
// hidden main window; a responder installed by a test answers instead of a person and sees the
// caption, text, icon and buttons. The buttons speak the interface language, and so does the
// caption of the standard message dialog (messageDlg), which follows its icon.
#pragma once

#include <QMessageBox>
#include <QString>
#include <functional>

namespace qelta::module {

enum class MessageIcon { None, Information, Warning, Error, Question };

struct MessageRequest {
    QString text;
    QString caption;
    MessageIcon icon = MessageIcon::Information;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
};

class MessageService {
public:
    using Responder = std::function<QMessageBox::StandardButton(const MessageRequest&)>;

    // Shows the box modally and returns the button chosen.
    static QMessageBox::StandardButton show(const MessageRequest& request);
    // Replaces the dialog with a function (tests); an empty responder restores the dialog.
    static void setResponder(Responder responder);

    // The standard message dialog: its caption follows the icon ("Warning", "Error",
    // "Information", "Confirm") in the interface language.
    static QMessageBox::StandardButton
    messageDlg(const QString& text, MessageIcon icon,
               QMessageBox::StandardButtons buttons = QMessageBox::Ok);
    static QString standardCaption(MessageIcon icon);
    // A button's text in the interface language ("&Sí"); empty for a button the module's
    // translations do not name, which keeps Qt's own text.
    static QString buttonText(QMessageBox::StandardButton button);

    // The interface language of the boxes: 1 Portuguese, 2 Spanish, 3 English; another number
    // keeps the design texts, those of Portuguese and English.
    static void setLanguage(int language);
    static int language();
};

} // namespace qelta::module
