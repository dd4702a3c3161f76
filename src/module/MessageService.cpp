// Message boxes on QMessageBox, or answered by a responder. The captions of the standard dialog
// and the buttons' texts are the module's own translations: Portuguese and English keep the
// framework's English texts, as the module's windows always showed them; Spanish has its own.
#include "module/MessageService.h"

#include "module/Application.h"

#include <QAbstractButton>

namespace qelta::module {

namespace {
MessageService::Responder& responder()
{
    // Built on the first call, so it can be used before any start-up code of this source has run.
    // Empty means that real boxes are shown.
    static MessageService::Responder current;
    return current;
}

int& activeLanguage()
{
    static int language = 1;
    return language;
}

// A text in the design (English) and in Spanish, as UTF-8.
struct Texts {
    const char* design;
    const char* spanish;
};

QString inLanguage(const Texts& texts)
{
    // Only language 2 picks Spanish; every other number falls to the design text.
    return QString::fromUtf8(activeLanguage() == 2 ? texts.spanish : texts.design);
}

// The ampersand marks the shortcut letter. Where both buttons appear, "N&o to All" leaves N to
// "&No" and takes O instead. A button added here needs both texts, because inLanguage may pick
// either.
const std::pair<QMessageBox::StandardButton, Texts> ButtonTexts[] = {
    {QMessageBox::Yes, {"&Yes", "&Sí"}},
    {QMessageBox::No, {"&No", "&No"}},
    {QMessageBox::Ok, {"OK", "OK"}},
    {QMessageBox::Cancel, {"Cancel", "Cancelar"}},
    {QMessageBox::Abort, {"&Abort", "&Abortar"}},
    {QMessageBox::Retry, {"&Retry", "&Reintente"}},
    {QMessageBox::Ignore, {"&Ignore", "&Pasar por alto"}},
    {QMessageBox::NoToAll, {"N&o to All", "N&o a todo"}},
    {QMessageBox::YesToAll, {"Yes to &All", "Sí &a todo"}},
    {QMessageBox::Help, {"&Help", "&Ayudar"}},
};

QMessageBox::Icon toQt(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::Information: return QMessageBox::Information;
    case MessageIcon::Warning: return QMessageBox::Warning;
    case MessageIcon::Error: return QMessageBox::Critical;
    case MessageIcon::Question: return QMessageBox::Question;
    // MessageIcon::None ends here and gives a box without an icon.
    default: return QMessageBox::NoIcon;
    }
}
} // namespace

QMessageBox::StandardButton MessageService::show(const MessageRequest& request)
{
    // The responder is asked before any widget is built, so an answered request creates neither
    // the box nor the main window.
    if (responder())
        return responder()(request);
    QMessageBox box(toQt(request.icon), request.caption, request.text, request.buttons,
                    Application::instance().mainWindow());
    // Replaces Qt's texts before the box is shown. A button absent from ButtonTexts yields an
    // empty text and is skipped, or it would appear blank.
    for (QAbstractButton* button : box.buttons())
        if (const QString text = buttonText(box.standardButton(button)); !text.isEmpty())
            button->setText(text);
    return QMessageBox::StandardButton(box.exec());
}

void MessageService::setResponder(Responder r)
{
    responder() = std::move(r);
}

QMessageBox::StandardButton MessageService::messageDlg(const QString& text, MessageIcon icon,
                                                      QMessageBox::StandardButtons buttons)
{
    // Passes through show(), so a responder sees these boxes too, with the caption already
    // translated.
    return show({text, standardCaption(icon), icon, buttons});
}

QString MessageService::standardCaption(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::Warning:
        return inLanguage({"Warning", "Advertencia"});
    case MessageIcon::Error:
        return inLanguage({"Error", "Error"});
    case MessageIcon::Question:
        return inLanguage({"Confirm", "Confirmar"});
    // None shares the caption of Information.
    default:
        return inLanguage({"Information", "Información"});
    }
}

QString MessageService::buttonText(QMessageBox::StandardButton button)
{
    for (const auto& [which, texts] : ButtonTexts)
        if (which == button)
            return inLanguage(texts);
    return {};
}

void MessageService::setLanguage(int language)
{
    // Takes effect for texts fetched from now on; a box already open keeps its own. The number is
    // stored unchecked, as inLanguage accepts any.
    activeLanguage() = language;
}

int MessageService::language()
{
    return activeLanguage();
}

} // namespace qelta::module
