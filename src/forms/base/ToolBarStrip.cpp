// The tool-bar strip lays its three parts out by hand: the spacer and the tool bar keep their
// designed heights whatever the window's width, and the bottom line overlaps the last pixel of
// the tool bar as the bevel did.
#include "forms/base/ToolBarStrip.h"

#include <QHBoxLayout>
#include <QResizeEvent>
#include <QToolButton>

namespace qelta::forms {

namespace {

constexpr int SpacerHeight = 5;
constexpr int ToolBarTop = 5;
constexpr int ToolBarHeight = 30;
constexpr int BevelHeight = 3;
// The tool bar's 30 pixels less the layout's margins of 2 above and 2 below; changing one of these
// means changing the others.
constexpr int ButtonHeight = 26;

QFrame* whitePanel(QWidget* parent, const QString& name) {
    auto* panel = new QFrame(parent);
    panel->setObjectName(name);
    panel->setFrameStyle(QFrame::NoFrame);
    fillBackground(panel, Qt::white);
    return panel;
}

} // namespace

// Without the auto-fill flag a plain child widget lets its parent show through, whatever its
// palette says. The other palette colours are kept.
void fillBackground(QWidget* widget, const QColor& colour) {
    QPalette pal = widget->palette();
    pal.setColor(QPalette::Window, colour);
    widget->setPalette(pal);
    widget->setAutoFillBackground(true);
}

ToolBarStrip::ToolBarStrip(QWidget* parent)
    : QFrame(parent) {
    setObjectName(QStringLiteral("Panel_ToolBar"));
    setFrameStyle(QFrame::NoFrame);
    fillBackground(this, Qt::white);
    setFixedHeight(Height);

    Panel_TopToolBar = whitePanel(this, QStringLiteral("Panel_TopToolBar"));
    ToolBar1 = whitePanel(this, QStringLiteral("ToolBar1"));
    items_ = new QHBoxLayout(ToolBar1);
    items_->setContentsMargins(0, 2, 0, 2);
    items_->setSpacing(0);
    // This stretch takes the spare width and so packs the items to the left. It must be in place
    // before the first add(), which inserts in front of it.
    items_->addStretch(1);

    Panel_Separator_1 = whitePanel(ToolBar1, QStringLiteral("Panel_Separator_1"));
    Panel_Separator_1->setFixedSize(1, ButtonHeight);
    add(Panel_Separator_1);

    // Created after the tool bar, so it is stacked above it and stays visible where the two
    // overlap.
    Bevel_Panel = new QFrame(this);
    Bevel_Panel->setObjectName(QStringLiteral("Bevel_Panel"));
    Bevel_Panel->setFrameStyle(QFrame::HLine | QFrame::Sunken);
}

void ToolBarStrip::add(QWidget* item) {
    item->setParent(ToolBar1);
    // With the separator and the stretch in the layout, count() is 2 and the new item goes in at
    // 1, between them; items therefore appear in the order they were added.
    items_->insertWidget(items_->count() - 1, item); // before the closing stretch
}

// The strip itself has no layout, so its three parts get their geometry only here; a part added to
// it directly needs a line of its own.
void ToolBarStrip::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    const int w = event->size().width();
    Panel_TopToolBar->setGeometry(0, 0, w, SpacerHeight);
    ToolBar1->setGeometry(0, ToolBarTop, w, ToolBarHeight);
    Bevel_Panel->setGeometry(0, Height - BevelHeight, w, BevelHeight);
}

// The size is fixed, so a longer caption does not widen the button and the caller must choose a
// size that fits. The parent owns the button; placing it, for instance with ToolBarStrip::add(),
// is left to the caller.
QToolButton* navySpeedButton(QWidget* parent, const QString& caption, const QString& hint,
                             QSize size) {
    auto* b = new QToolButton(parent);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus); // speed buttons never take the focus
    b->setText(caption);
    b->setToolTip(hint);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setFixedSize(size);
    // Changed on a copy and set back, so the family and size the button already had are kept.
    QFont bold = b->font();
    bold.setBold(true);
    b->setFont(bold);
    QPalette pal = b->palette();
    pal.setColor(QPalette::ButtonText, Navy);
    pal.setColor(QPalette::WindowText, Navy);
    b->setPalette(pal);
    return b;
}

QFrame* toolBarDivider(QWidget* parent) {
    auto* divider = new QFrame(parent);
    divider->setFrameStyle(QFrame::VLine | QFrame::Sunken);
    // The frame is 8 pixels wide for a thin line, which leaves space on both sides of it, and as
    // tall as the buttons.
    divider->setFixedSize(8, ButtonHeight);
    return divider;
}

} // namespace qelta::forms
