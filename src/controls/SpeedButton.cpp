// The flat button's click routing. The handler is looked up at click time, not at construction,
// so rebinding OnClick takes effect for the next click.
#include "controls/SpeedButton.h"

#include "module/Application.h"

TSpeedButton::TSpeedButton(QWidget* parent)
    : QToolButton(parent) {
    setAutoRaise(true);
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QToolButton::clicked, this,
            [this] { qelta::module::Application::instance().guard(this, [this] { Click(); }); });
}

TSpeedButton::~TSpeedButton() = default;

void TSpeedButton::Click() {
    if (OnClick)
        OnClick(this);
}
