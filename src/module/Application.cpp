// The module's application object. The default error box and every message box go through the
// message service, so tests can answer them and read what they said.
#include "module/Application.h"

#include "core/Errors.h"
#include "module/MessageService.h"

#include <QApplication>

namespace qelta::module {

Application& Application::instance()
{
    static Application app;
    return app;
}

void Application::ensureQtApplication()
{
    if (QCoreApplication::instance())
        return;
    // QApplication keeps references to argc and argv for its whole life.
    static int argc = 1;
    static char name[] = "qelta-est026";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

QWidget* Application::mainWindow()
{
    if (mainWindow_.isNull()) {
        mainWindow_ = new QWidget(nullptr, Qt::Window);
        mainWindow_->setObjectName(QStringLiteral("ModuleMainWindow"));
        mainWindow_->setWindowTitle(QStringLiteral("EST026"));
    }
    return mainWindow_;
}

void Application::destroyMainWindow()
{
    delete mainWindow_.data();
}

void Application::handleException(QObject* sender, const std::exception& error)
{
    if (dynamic_cast<const Abort*>(&error))
        return; // the silent abort: the action ends, nothing is shown
    if (onException_)
        onException_(sender, error);
    else
        showErrorBox(error);
}

void Application::handleCurrentException(QObject* sender)
{
    try {
        throw;
    } catch (const std::exception& e) {
        handleException(sender, e);
    } catch (...) {
        handleException(sender, Error(QStringLiteral("Unknown error")));
    }
}

void Application::showErrorBox(const std::exception& error)
{
    MessageService::show(
        {messageOf(error), QStringLiteral("Error"), MessageIcon::Error, QMessageBox::Ok});
}

void Application::release(QObject* object)
{
    if (object)
        object->deleteLater();
}

void Application::processMessages()
{
    QCoreApplication::processEvents();
}

} // namespace qelta::module
