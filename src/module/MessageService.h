// Message and question boxes of the module. Every box goes through show(), owned by the module's
// hidden main window; a responder installed by a test answers instead of a person and sees the
// caption, text, icon and buttons.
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
};

} // namespace qelta::module
