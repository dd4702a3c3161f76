// TNumEdit: a single-line edit for one number. While focused it shows the number plainly (fixed
// decimals, no thousands separators) and lets through only keystrokes that keep the text a number
// with at most `decimals()` decimals; unfocused it paints the number itself, with or without
// thousands separators, aligned left, right or centred. On leaving it can check a range and then
// keeps the focus. The separators are those of the process's format settings.
#pragma once

#include <QLineEdit>
#include <functional>

class TNumEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TNumEdit(QWidget* parent = nullptr);
    ~TNumEdit() override;

    Qt::Alignment alignment() const { return alignment_; }
    void setAlignment(Qt::Alignment alignment);
    int decimals() const { return decimals_; }
    void setDecimals(quint8 decimals);
    long double maxValue() const { return maxValue_; }
    void setMaxValue(long double v) { maxValue_ = v; }
    long double minValue() const { return minValue_; }
    void setMinValue(long double v) { minValue_ = v; }
    bool showSeparator() const { return showSeparator_; }
    void setShowSeparator(bool on);

    // Read from the text: digits and the first decimal separator count, a leading minus negates.
    long double value() const;
    void setValue(long double v);

    // The text painted while unfocused.
    QString paintedText() const;
    // Where the text shows, focused (the line edit's own) or not (paintedText): the contents less
    // the text margins and the line edit's horizontal text margin. Wider text is cut at its sides.
    QRect textRect() const;

    // Called with the control when the range check on leaving fails; unset, the check beeps.
    std::function<void(TNumEdit*)> onOutOfRange;
    // Sees each typed character before the filter and may change it (0 drops it).
    std::function<void(QChar&)> onKeyPress;

    // The fixed format: exactly `decimals` decimals, thousands separators only when asked for,
    // rounded as the module's number formats round (qelta::formatFloat: 15 significant digits,
    // halves away from zero).
    static QString fixedText(long double v, int decimals, bool thousands = false);
    static long double readValue(const QString& text);

signals:
    void entered(); // focus gained, after the text was normalized
    void exited();  // focus lost with the range check passed
    void keyDown(int key, Qt::KeyboardModifiers modifiers);
    void beeped(); // a key was refused or the range check failed without a handler

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    QChar filterKey(QChar k);
    void applyKey(QChar k);
    void beep();
    bool inRange() const;
    int caret() const;
    bool wholeTextSelected() const;
    void rewrite(long double v);

    Qt::Alignment alignment_ = Qt::AlignRight;
    quint8 decimals_ = 2;
    long double maxValue_ = 0;
    long double minValue_ = 0;
    bool showSeparator_ = true;
    bool focusedByMouse_ = false;
    bool enteredOnce_ = false; // entered since the focus last really left
};
