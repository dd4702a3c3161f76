// Keys and clicks that arrive as an operator's do, for tests that must see what the window system
// does with them. QTest's widget overloads hand an event straight to the widget named, past
// modality, input focus and stacking; these do not:
// - on a real X server (the xcb platform) the X server itself makes them, through its XTest
//   extension (xdotool, run as a child process): a key goes to the window holding the server's
//   input focus and a click to the topmost mapped window under the pointer, visible or not, and
//   Qt reads them from the server as it reads the keyboard's and the mouse's;
// - on the offscreen platform, which has no server, they enter Qt through its window-system
//   interface, where the platform's own events enter: a key goes to Qt's focus window, a click to
//   the topmost window Qt has shown at that point, and Qt's modality blocking applies.
// Each call returns once the input is made, before Qt has handled it: wait for its effect with
// QTRY_*. False, with a warning, when the input could not be made.
#pragma once

#include <QApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>
#include <cstdlib>
#include <optional>

namespace fixture::input {

inline bool onX11() {
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

// Runs an X client to completion; its standard output, or nothing when it failed.
inline std::optional<QString> runXClient(const QString& program, const QStringList& arguments) {
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForFinished(10000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qWarning("%s %s failed: %s", qPrintable(program), qPrintable(arguments.join(u' ')),
                 p.readAllStandardError().constData());
        return std::nullopt;
    }
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

inline bool xdotool(const QStringList& arguments) {
    return runXClient(QStringLiteral("xdotool"), arguments).has_value();
}

// The X keysym name of the keys the tests press.
inline QString keysym(Qt::Key key) {
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return QString(QChar(u'a' + (key - Qt::Key_A)));
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
        return QStringLiteral("F%1").arg(key - Qt::Key_F1 + 1);
    switch (key) {
    case Qt::Key_Tab:
        return QStringLiteral("Tab");
    case Qt::Key_Return:
        return QStringLiteral("Return");
    case Qt::Key_Escape:
        return QStringLiteral("Escape");
    case Qt::Key_Delete:
        return QStringLiteral("Delete");
    case Qt::Key_Up:
        return QStringLiteral("Up");
    case Qt::Key_Down:
        return QStringLiteral("Down");
    default:
        qFatal("no keysym for Qt key 0x%x", key);
    }
}

inline QWindow* focusWindow() {
    QWindow* window = QGuiApplication::focusWindow();
    if (!window)
        qWarning("no window has the keyboard");
    return window;
}

// Presses and releases `key` with `modifiers` held.
inline bool key(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
    if (onX11()) {
        QString chord;
        if (modifiers & Qt::ControlModifier)
            chord += QStringLiteral("ctrl+");
        if (modifiers & Qt::ShiftModifier)
            chord += QStringLiteral("shift+");
        return xdotool({QStringLiteral("key"), chord + keysym(key)});
    }
    QWindow* window = focusWindow();
    if (window)
        QTest::keyClick(window, key, modifiers);
    return window;
}

// Types `text` (ASCII) key by key.
inline bool type(const QString& text) {
    if (onX11())
        return xdotool({QStringLiteral("type"), QStringLiteral("--"), text});
    for (const QChar c : text) {
        QWindow* window = focusWindow();
        if (!window)
            return false;
        QTest::keyClick(window, c.toLatin1());
    }
    return true;
}

// A left click at `at` in `widget` (its middle by default), wherever the pointer is sent.
inline bool click(QWidget* widget, QPoint at = QPoint(-1, -1)) {
    if (at == QPoint(-1, -1))
        at = widget->rect().center();
    const QPoint global = widget->mapToGlobal(at);
    if (onX11())
        return xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"),
                        QString::number(global.x()), QString::number(global.y()),
                        QStringLiteral("click"), QStringLiteral("1")});
    QWindow* top = QGuiApplication::topLevelAt(global);
    if (!top) {
        qWarning("no window at %d,%d", global.x(), global.y());
        return false;
    }
    QTest::mouseClick(top, Qt::LeftButton, {}, top->mapFromGlobal(global));
    return true;
}

// Turns the wheel `notches` notches over `at` in `widget` (its middle by default): towards the
// operator (down the page) when negative, away when positive. On X the wheel is buttons 4 (away)
// and 5 (towards).
inline bool wheel(QWidget* widget, int notches, QPoint at = QPoint(-1, -1)) {
    if (at == QPoint(-1, -1))
        at = widget->rect().center();
    const QPoint global = widget->mapToGlobal(at);
    // No --sync: it waits for the pointer to move, forever when it is already there (a second
    // turn at the same place); the server takes the move and the buttons in their order anyway.
    if (onX11())
        return xdotool({QStringLiteral("mousemove"), QString::number(global.x()),
                        QString::number(global.y()), QStringLiteral("click"),
                        QStringLiteral("--repeat"), QString::number(std::abs(notches)),
                        notches < 0 ? QStringLiteral("5") : QStringLiteral("4")});
    // The offscreen platform has no way in for a wheel that a test can reach: the event Qt makes
    // of a notch goes to the widget named, as to the widget under the pointer.
    for (int i = 0; i < std::abs(notches); ++i) {
        QWheelEvent turn(QPointF(at), QPointF(global), QPoint(),
                         QPoint(0, notches < 0 ? -120 : 120), Qt::NoButton, Qt::NoModifier,
                         Qt::NoScrollPhase, false);
        QApplication::sendEvent(widget, &turn);
    }
    return true;
}

// Whether the window system has `widget`'s window on screen: on X the server's map state of its
// native window, whatever Qt thinks of the widget; elsewhere Qt's record of its platform window.
inline bool mapped(const QWidget* widget) {
    QWindow* window = widget->windowHandle();
    if (!window || !window->handle())
        return false;
    if (!onX11())
        return window->isVisible();
    const std::optional<QString> info = runXClient(
        QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(window->winId())});
    return !info || !info->contains(QLatin1String("Map State: IsUnMapped"));
}

// The windows of class W on screen, shown by Qt or mapped by the window system, by name.
template <typename W = QWidget> QStringList onScreen() {
    QStringList names;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* w = qobject_cast<W*>(window); w && (w->isVisible() || mapped(w)))
            names << (w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                                : w->objectName());
    return names;
}

} // namespace fixture::input
