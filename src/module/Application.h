// The module's own application object. The module's windows run their event handlers through
// it: an exception that escapes a handler reaches the exception hook (the error window once the
// session is handed over, a plain error box before), the silent abort is swallowed, windows are
// released once pending events are done, and one hidden top-level window owns every modal window
// and message box of the module. If the host has no Qt application, one is created here.
#pragma once

#include <QPointer>
#include <QWidget>
#include <exception>
#include <functional>

namespace qelta::module {

class Application {
public:
    using ExceptionHandler = std::function<void(QObject* sender, const std::exception& error)>;

    static Application& instance();

    // Creates a QApplication when the process has none yet.
    void ensureQtApplication();

    // The hidden top-level window; created on first use.
    QWidget* mainWindow();
    bool hasMainWindow() const { return !mainWindow_.isNull(); }
    void destroyMainWindow();

    // The exception hook; an empty handler restores the default error box.
    void setOnException(ExceptionHandler handler) { onException_ = std::move(handler); }
    bool hasExceptionHandler() const { return bool(onException_); }

    // Routes an exception the way an unhandled one in an event handler goes.
    void handleException(QObject* sender, const std::exception& error);
    // The same, from inside a catch block, for exceptions of any type.
    void handleCurrentException(QObject* sender);

    // Runs an event handler, routing whatever it throws to the hook. Qt must never see an
    // exception unwind through its event dispatch.
    template <typename F>
    void guard(QObject* sender, F&& handler)
    {
        try {
            handler();
        } catch (...) {
            handleCurrentException(sender);
        }
    }

    // The default handling: a standard error box with the exception's message.
    static void showErrorBox(const std::exception& error);

    // Frees a window once the events already queued for it are processed.
    static void release(QObject* object);
    static void processMessages();

private:

    QPointer<QWidget> mainWindow_;
    ExceptionHandler onException_;
};

} // namespace qelta::module
