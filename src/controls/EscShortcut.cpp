// The shortcut reaches the action as a Shortcut event before the action triggers; a filter on the
// action sees it first. A pop-up that holds the keyboard is what an open list is to Qt.
#include "controls/EscShortcut.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace qelta::controls {

namespace {

class OpenListsFirst : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Shortcut)
            return QObject::eventFilter(watched, event);
        QWidget* list = QApplication::activePopupWidget();
        if (!list)
            return false;
        list->close();
        return true;
    }
};

} // namespace

void givesEscToOpenLists(QAction* action)
{
    action->installEventFilter(new OpenListsFirst(action));
}

} // namespace qelta::controls
