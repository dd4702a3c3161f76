// Message boxes on QMessageBox, or answered by a responder.
#include "module/MessageService.h"

#include "module/Application.h"

namespace qelta::module {

namespace {
MessageService::Responder& responder()
{
    static MessageService::Responder current;
    return current;
}

QMessageBox::Icon toQt(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::Information: return QMessageBox::Information;
    case MessageIcon::Warning: return QMessageBox::Warning;
    case MessageIcon::Error: return QMessageBox::Critical;
    case MessageIcon::Question: return QMessageBox::Question;
    default: return QMessageBox::NoIcon;
    }
}
} // namespace

QMessageBox::StandardButton MessageService::show(const MessageRequest& request)
{
    if (responder())
        return responder()(request);
    QMessageBox box(toQt(request.icon), request.caption, request.text, request.buttons,
                    Application::instance().mainWindow());
    return QMessageBox::StandardButton(box.exec());
}

void MessageService::setResponder(Responder r)
{
    responder() = std::move(r);
}

} // namespace qelta::module
