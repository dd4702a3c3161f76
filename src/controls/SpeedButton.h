// TSpeedButton: a flat button that never takes the focus and whose click handler is a plain
// assignable member, so a form can capture the handler bound to it and bind another in its place.
// A mouse or keyboard click runs the handler through the module application's guard (an error
// reaches the exception hook); Click() runs it directly, whether or not the button is enabled,
// as a click made from code does.
#pragma once

#include <QToolButton>
#include <functional>

class TSpeedButton : public QToolButton {
    Q_OBJECT
public:
    using NotifyEvent = std::function<void(QObject* sender)>;

    explicit TSpeedButton(QWidget* parent = nullptr);
    ~TSpeedButton() override;

    // The handler bound to the button's click; empty does nothing.
    NotifyEvent OnClick;

    // Calls the handler with the button as sender; exceptions pass to the caller.
    void Click();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool captionFitsStyleLayout() const;
    void paintGlyphAboveCaption();
};
