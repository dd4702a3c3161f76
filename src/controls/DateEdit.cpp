// The date field's value kept apart from its masked text: the text is read back into the value
// only when the operator has typed, so a time of day set from code survives showing the field.
#include "controls/DateEdit.h"

#include <QFocusEvent>

namespace {
const QString DateFormat = QStringLiteral("dd/MM/yyyy");
}

TDateEdit::TDateEdit(QWidget* parent)
    : QLineEdit(parent) {
    setInputMask(QStringLiteral("99/99/9999;_"));
    showValue();
}

TDateEdit::~TDateEdit() = default;

void TDateEdit::setDate(qelta::DateTime value) {
    value_ = value > 0 ? value : 0;
    showValue();
}

void TDateEdit::clear() {
    setDate(0);
}

qelta::DateTime TDateEdit::date() const {
    return isModified() ? parse(text()).value_or(value_) : value_;
}

bool TDateEdit::hasInvalidText() const {
    return isModified() && !parse(text());
}

QString TDateEdit::dateText() const {
    const qelta::DateTime d = date();
    return d <= 0 ? QString() : qelta::toQDate(d).toString(DateFormat);
}

std::optional<qelta::DateTime> TDateEdit::parse(const QString& typed) {
    QString digits = typed;
    digits.remove(u'/');
    if (digits.trimmed().isEmpty())
        return 0;
    const QDate d = QDate::fromString(typed, DateFormat);
    if (!d.isValid())
        return std::nullopt;
    return qelta::fromQDate(d);
}

void TDateEdit::showValue() {
    setText(value_ <= 0 ? QString() : qelta::toQDate(value_).toString(DateFormat));
    setModified(false);
}

void TDateEdit::takeTypedText() {
    if (!isModified())
        return;
    const std::optional<qelta::DateTime> typed = parse(text());
    if (!typed)
        return;
    value_ = *typed;
    showValue();
}

void TDateEdit::focusOutEvent(QFocusEvent* event) {
    takeTypedText();
    QLineEdit::focusOutEvent(event);
}
