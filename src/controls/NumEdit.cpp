// The numeric edit's key filter, focus handling and own painting. The filter runs on the
// character a key produces, in a fixed order (admission, sign, decimal separator, decimal limit),
// each step reading and changing the one key; keys that produce no character (arrows, Home, Delete)
// go straight to the line edit. Window shortcuts are left to the window (the edit never claims a
// shortcut), as a menu's shortcut keys win over the focused edit on the original desktop.
#include "controls/NumEdit.h"

#include "core/FormatFloat.h"
#include "core/FormatSettings.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QStyleOptionFrame>
#include <QTimer>
#include <charconv>

namespace {

constexpr char16_t CtrlC = 3;
constexpr char16_t Backspace = 8;
constexpr char16_t CtrlV = 22;
constexpr char16_t CtrlX = 24;

QChar decimalSeparator() {
    return qelta::formatSettings().decimalSeparator;
}

// The character a key press stands for, as the desktop's character message would carry it;
// a null character for keys that type nothing.
QChar keyChar(const QKeyEvent* e) {
    const Qt::KeyboardModifiers mods = e->modifiers();
    if (e->key() == Qt::Key_Backspace)
        return QChar(Backspace);
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
        return QChar(13);
    if (e->key() == Qt::Key_Escape)
        return QChar(27);
    if ((mods & Qt::ControlModifier) && !(mods & Qt::AltModifier) && e->key() >= Qt::Key_A &&
        e->key() <= Qt::Key_Z)
        return QChar(char16_t(e->key() - Qt::Key_A + 1));
    const QString text = e->text();
    if (!text.isEmpty() && text[0].unicode() >= 32 && text[0] != QChar(127))
        return text[0];
    return QChar();
}

bool admitted(QChar k) {
    const char16_t c = k.unicode();
    return c == CtrlC || c == Backspace || c == CtrlV || c == CtrlX || c == u',' || c == u'-' ||
           c == u'.' || (c >= u'0' && c <= u'9');
}

// The format, in the module's number notation, of exactly `decimals` decimals and at least one
// integer digit, grouped in thousands or not.
QString fixedFormat(int decimals, bool thousands) {
    const QString integer = thousands ? QStringLiteral("#,0") : QStringLiteral("0");
    return decimals > 0 ? integer + u'.' + QString(decimals, u'0') : integer;
}

} // namespace

TNumEdit::TNumEdit(QWidget* parent)
    : QLineEdit(parent) {
    QLineEdit::setAlignment(alignment_);
}

TNumEdit::~TNumEdit() = default;

QString TNumEdit::fixedText(long double v, int decimals, bool thousands) {
    // Rounded as the module's number formats round, on the value's first 15 significant digits
    // and halves away from zero, so the edit shows a value as the report prints it: 2.5 as 3, and
    // 1.005 with two decimals as 1,01 although its binary value lies just below the half.
    return qelta::formatFloat(fixedFormat(decimals, thousands), double(v));
}

long double TNumEdit::readValue(const QString& text) {
    const QChar sep = decimalSeparator();
    QString acc = QStringLiteral("0");
    bool hasSeparator = false;
    for (const QChar c : text) {
        if (c == sep && !hasSeparator) {
            acc += u'.';
            hasSeparator = true;
        } else if (c >= u'0' && c <= u'9') {
            acc += c;
        }
    }
    const QByteArray digits = acc.toLatin1();
    long double v = 0;
    std::from_chars(digits.constData(), digits.constData() + digits.size(), v);
    return acc != QStringLiteral("0") && text.startsWith(u'-') ? -v : v;
}

long double TNumEdit::value() const {
    if (!objectName().isEmpty() && text() == objectName())
        return 0;
    return readValue(text());
}

void TNumEdit::rewrite(long double v) {
    setText(fixedText(v, decimals_));
    if (hasFocus())
        selectAll();
    update();
}

void TNumEdit::setValue(long double v) {
    rewrite(v);
}

void TNumEdit::setDecimals(quint8 decimals) {
    const long double v = value();
    decimals_ = decimals;
    rewrite(v);
}

void TNumEdit::setAlignment(Qt::Alignment alignment) {
    if (alignment == alignment_)
        return;
    alignment_ = alignment;
    QLineEdit::setAlignment(alignment);
    if (hasFocus())
        selectAll();
    update();
}

void TNumEdit::setShowSeparator(bool on) {
    if (on == showSeparator_)
        return;
    showSeparator_ = on;
    update();
}

QString TNumEdit::paintedText() const {
    return fixedText(value(), decimals_, showSeparator_);
}

int TNumEdit::caret() const {
    return hasSelectedText() ? selectionStart() : cursorPosition();
}

bool TNumEdit::wholeTextSelected() const {
    return selectedText().size() == text().size();
}

void TNumEdit::beep() {
    emit beeped();
    QApplication::beep();
}

QChar TNumEdit::filterKey(QChar k) {
    const QChar sep = decimalSeparator();
    // Admission.
    if (k == u',' || k == u'.')
        k = sep;
    const bool refused = !admitted(k) ||
                         (value() < 0 && caret() == 0 && !hasSelectedText() && k != u'-') ||
                         (k == sep && decimals_ == 0);
    if (refused) {
        beep();
        return QChar();
    }
    // Sign: toggled in front of the number wherever the caret is, unless the minus replaces a
    // whole selection.
    if (k == u'-') {
        if (wholeTextSelected())
            return k;
        const int p = caret();
        const qsizetype before = text().size();
        const long double v = value();
        if (v > 0)
            setText(u'-' + text());
        else if (v < 0)
            setText(text().mid(1));
        setCursorPosition(int(p + text().size() - before));
        return QChar();
    }
    const qsizetype d = text().indexOf(sep) + 1;
    // Decimal separator: never a second one; a first one leaves at most `decimals` digits after it.
    if (k == sep && !wholeTextSelected()) {
        if (d > 0) {
            setCursorPosition(int(d));
            return QChar();
        }
        const int c = caret();
        if (c + decimals_ < text().size()) {
            setText(text().left(c + decimals_));
            setCursorPosition(c);
        }
    }
    // Decimal limit: inside a full decimal part typing overwrites; at its end it stops.
    const qsizetype length = text().size();
    const int c = caret();
    if (d > 0 && c >= d && length - d >= decimals_ && !hasSelectedText()) {
        if (c < length) {
            setText(text().left(length - 1));
            setCursorPosition(c);
        } else if (k != QChar(Backspace)) {
            beep();
            return QChar();
        }
    }
    return k;
}

void TNumEdit::applyKey(QChar k) {
    switch (k.unicode()) {
    case 0:
        return;
    case CtrlC:
        copy();
        return;
    case CtrlV:
        paste();
        return;
    case CtrlX:
        cut();
        return;
    case Backspace:
        backspace();
        return;
    default:
        insert(QString(k));
    }
}

bool TNumEdit::event(QEvent* e) {
    if (e->type() == QEvent::ShortcutOverride)
        return QWidget::event(e);
    return QLineEdit::event(e);
}

void TNumEdit::keyPressEvent(QKeyEvent* e) {
    emit keyDown(e->key(), e->modifiers());
    QChar k = keyChar(e);
    if (k.isNull() || isReadOnly()) {
        QLineEdit::keyPressEvent(e);
        return;
    }
    e->accept();
    if (onKeyPress)
        onKeyPress(k);
    if (!k.isNull())
        k = filterKey(k);
    applyKey(k);
}

void TNumEdit::focusInEvent(QFocusEvent* e) {
    QLineEdit::focusInEvent(e);
    focusedByMouse_ = e->reason() == Qt::MouseFocusReason;
    // The window getting the activation back (after a message box, say) is no entering of the
    // control: the focus never left it inside the window, just as focusOutEvent lets it keep it.
    if (e->reason() == Qt::ActiveWindowFocusReason && enteredOnce_)
        return;
    enteredOnce_ = true;
    setText(fixedText(value(), decimals_));
    emit entered();
    selectAll();
}

bool TNumEdit::inRange() const {
    if (maxValue_ == 0 && minValue_ == 0)
        return true;
    const long double v = value();
    return minValue_ <= v && v <= maxValue_;
}

void TNumEdit::focusOutEvent(QFocusEvent* e) {
    QLineEdit::focusOutEvent(e);
    // A context menu takes the focus only for a moment and gives it back; when the whole window
    // loses the activation (another window, or this one closing) the focus inside it stays here.
    if (e->reason() == Qt::PopupFocusReason || e->reason() == Qt::ActiveWindowFocusReason)
        return;
    enteredOnce_ = false;
    if (inRange()) {
        update();
        emit exited();
        return;
    }
    if (onOutOfRange)
        onOutOfRange(this);
    else
        beep();
    selectAll();
    // The focus is still moving away; take it back once that change is complete.
    QTimer::singleShot(0, this, [this] { setFocus(Qt::OtherFocusReason); });
}

void TNumEdit::mousePressEvent(QMouseEvent* e) {
    // The application gives the focus before it delivers the press, so whether the click focused
    // the edit was recorded by focusInEvent.
    const bool focusedByThisClick = focusedByMouse_ && e->button() == Qt::LeftButton;
    focusedByMouse_ = false;
    QLineEdit::mousePressEvent(e);
    if (focusedByThisClick)
        selectAll();
}

QRect TNumEdit::textRect() const {
    QStyleOptionFrame opt;
    initStyleOption(&opt);
    QRect r = style()->subElementRect(QStyle::SE_LineEditContents, &opt, this);
    r = r.marginsRemoved(textMargins());
    const int margin = 2; // the line edit's own horizontal text margin
    return r.adjusted(margin, 0, -margin, 0);
}

void TNumEdit::paintEvent(QPaintEvent* e) {
    if (hasFocus()) {
        QLineEdit::paintEvent(e);
        return;
    }
    QPainter p(this);
    QStyleOptionFrame opt;
    initStyleOption(&opt);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &opt, &p, this);
    const QRect r = textRect();
    p.setClipRect(r);
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
    p.drawText(r, int(alignment_ & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter, paintedText());
}
