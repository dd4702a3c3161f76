// TDateEdit: a date field typed through a "dd/mm/yyyy" mask that may also be empty, as the filter
// windows' date boxes are. It holds a date-time (a day number with the time as its fraction, 0 for
// empty); only the date is shown and typed, a time set from code is kept until the date is typed
// again. A typed text that is no date is refused when the field is left: the field goes back to
// the value it held.
#pragma once

#include "core/DateTime.h"

#include <QLineEdit>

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

protected:
    void focusOutEvent(QFocusEvent* event) override;

private:
    void takeTypedText();
    // The typed text's value: 0 when blank, `fallback` when it is no date.
    static qelta::DateTime parse(const QString& typed, qelta::DateTime fallback);
    void showValue();

    qelta::DateTime value_ = 0;
};
