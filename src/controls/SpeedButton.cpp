// The flat button's click routing. The handler is looked up at click time, not at construction,
// so rebinding OnClick takes effect for the next click.
#include "controls/SpeedButton.h"

#include "module/Application.h"

#include <algorithm>

#include <QStyleOptionToolButton>
#include <QStylePainter>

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

void TSpeedButton::paintEvent(QPaintEvent* event) {
    if (toolButtonStyle() != Qt::ToolButtonTextUnderIcon || captionFitsStyleLayout()) {
        QToolButton::paintEvent(event);
        return;
    }
    paintGlyphAboveCaption();
}

// The style's glyph-above-caption layout adds margins and spacing a short tool-bar button has no
// room for, and then cuts the caption at the bottom edge.
bool TSpeedButton::captionFitsStyleLayout() const {
    return sizeHint().height() <= height();
}

// A short button keeps its caption whole and shrinks the glyph into the height that is left, the
// way a fixed-size tool-bar button of the desktop ERP draws.
void TSpeedButton::paintGlyphAboveCaption() {
    QStylePainter p(this);
    QStyleOptionToolButton opt;
    initStyleOption(&opt);
    const bool raised = opt.state & (QStyle::State_MouseOver | QStyle::State_Sunken | QStyle::State_On);
    if (raised && (opt.state & QStyle::State_Enabled))
        p.drawPrimitive(QStyle::PE_PanelButtonTool, opt);

    const QFontMetrics metrics(font());
    const int captionHeight = metrics.height();
    const int glyphSide = std::max(0, std::min(iconSize().height(), height() - captionHeight - 1));
    const int top = (height() - glyphSide - captionHeight) / 2;
    const int shift = (opt.state & QStyle::State_Sunken) ? 1 : 0;
    if (glyphSide > 0 && !icon().isNull()) {
        const QIcon::Mode mode = isEnabled() ? QIcon::Normal : QIcon::Disabled;
        const QPixmap glyph = icon().pixmap(QSize(glyphSide, glyphSide), devicePixelRatio(), mode);
        p.drawPixmap((width() - glyphSide) / 2 + shift, top + shift, glyph);
    }
    const QRect captionBox(shift, top + glyphSide + shift, width(), captionHeight);
    p.drawItemText(captionBox, Qt::AlignHCenter | Qt::AlignTop | Qt::TextShowMnemonic, palette(),
                   isEnabled(), text(), QPalette::ButtonText);
}
