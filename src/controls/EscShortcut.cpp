// The shortcut reaches the action as a Shortcut event before the action triggers; a filter on the
// action sees it first. A pop-up that holds the keyboard is what an open list is to Qt. Qt's
// drop-down list closes itself on the Esc key's shortcut override without claiming the key, so by
// the time the shortcut reaches the window's action the list is already gone: whether one was
// open is noted as the key first reaches a window, before anyone has handled it.
#include "controls/EscShortcut.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QWidget>

#include <memory>

namespace qelta::controls {

namespace {

class KeyStart : public QObject {
public:
    using QObject::QObject;
    bool listWasOpen = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ShortcutOverride && watched->isWindowType())
            listWasOpen = QApplication::activePopupWidget() != nullptr;
        return false;
    }
};

KeyStart& keyStart() {
    // Owned here, not by the application: the module holding this code may be unloaded while the
    // application goes on, and the application would then delete an object whose code is gone.
    static std::unique_ptr<KeyStart> watch;
    if (!watch) {
        watch = std::make_unique<KeyStart>();
        qApp->installEventFilter(watch.get());
    }
    return *watch;
}

class OpenListsFirst : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Shortcut)
            return QObject::eventFilter(watched, event);
        QWidget* list = QApplication::activePopupWidget();
        if (!list && !keyStart().listWasOpen)
            return false;
        if (list)
            list->close();
        keyStart().listWasOpen = false;
        return true;
    }
};

} // namespace

void givesEscToOpenLists(QAction* action) {
    keyStart();
    action->installEventFilter(new OpenListsFirst(action));
}

} // namespace qelta::controls
