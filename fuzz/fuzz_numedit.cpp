// Fuzz target: the numeric edit's key filter, driven by real key events on the offscreen
// platform. The first byte sets the decimals, the second the range; every further byte is one
// key: a digit, a separator, the minus sign, a letter, or an editing key (backspace, delete,
// arrows, home, end, select all), and now and then the focus leaves and comes back.
#include "FuzzInput.h"

#include "controls/NumEdit.h"

#include <QApplication>
#include <QKeyEvent>

namespace {

// Made once and never destroyed: at exit Qt's own statics are gone before a static application
// object would be, and its destructor would crash there.
void ensureApplication() {
    static int argc = 1;
    static char name[] = "fuzz_numedit";
    static char* argv[] = {name, nullptr};
    if (QApplication::instance())
        return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QApplication(argc, argv);
}

void press(QWidget& w, int key, const QString& text, Qt::KeyboardModifiers modifiers = {}) {
    QKeyEvent down(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(&w, &down);
    QKeyEvent up(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(&w, &up);
}

void key(QWidget& w, uint8_t b) {
    static const char typed[] = "0123456789,.-a ";
    const int kind = b % 24;
    if (kind < int(sizeof typed - 1)) {
        const QChar c = QLatin1Char(typed[kind]);
        press(w, c.isLetter() ? Qt::Key_A + (c.unicode() - 'a') : c.unicode(), QString(c));
        return;
    }
    switch (kind) {
    case 15:
        press(w, Qt::Key_Backspace, QString());
        break;
    case 16:
        press(w, Qt::Key_Delete, QString());
        break;
    case 17:
        press(w, Qt::Key_Left, QString());
        break;
    case 18:
        press(w, Qt::Key_Right, QString());
        break;
    case 19:
        press(w, Qt::Key_Home, QString());
        break;
    case 20:
        press(w, Qt::Key_End, QString());
        break;
    case 21:
        press(w, Qt::Key_A, QStringLiteral("\x01"), Qt::ControlModifier);
        break;
    case 22:
        press(w, Qt::Key_Left, QString(), Qt::ShiftModifier);
        break;
    default: {
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(&w, &out);
        QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
        QApplication::sendEvent(&w, &in);
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ensureApplication();
    fuzz::Input input(data, size);
    TNumEdit edit;
    edit.setDecimals(input.byte() % 8);
    const uint8_t range = input.byte();
    if (range & 1) {
        edit.setMinValue(-double(range));
        edit.setMaxValue(double(range) * 10);
    }
    edit.onOutOfRange = [](TNumEdit*) {};
    for (size_t k = 2; k < size; ++k)
        key(edit, input.byte());
    edit.value();
    edit.paintedText();
    return 0;
}
