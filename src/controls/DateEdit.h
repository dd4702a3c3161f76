// TDateEdit: a date field typed through a "dd/mm/yyyy" mask that may also be empty, as the filter
// windows' date boxes are. It holds a date-time (a day number with the time as its fraction, 0 for
// empty); only the date is shown and typed, a time set from code is kept until the date is typed
// again. A typed text that is no date (32/13/2026, a half-typed one) is not taken: it stays in the
// field for the operator to mend, the value stays the one held before, and the window that owns
// the field tells the operator when the field is left (hasInvalidText).
#pragma once

#include "core/DateTime.h"

#include <QLineEdit>
#include <optional>

class TDateEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TDateEdit(QWidget* parent = nullptr);
    ~TDateEdit() override;

    // The value, 0 when empty; a date being typed counts once it is complete.
    qelta::DateTime date() const;
    void setDate(qelta::DateTime value);
    void clear();
    bool isEmpty() const { return date() <= 0; }
    // "dd/mm/yyyy", or "" when empty.
    QString dateText() const;
    // True while the typed text is neither blank nor a date.
    bool hasInvalidText() const;

protected:
    void focusOutEvent(QFocusEvent* event) override;

private:
    void takeTypedText();
    // The typed text's value: 0 when blank, nothing when it is no date.
    static std::optional<qelta::DateTime> parse(const QString& typed);
    void showValue();

    qelta::DateTime value_ = 0;
};
