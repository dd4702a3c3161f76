// The root window's frame. The client size is the designed one; the window is centred on its
// screen the first time it is shown, after the derived window has set its own size.
#include "forms/base/C_Global_Form5.h"

#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>

TF_Global_Form5::TF_Global_Form5(QWidget* owner)
    : QDialog(owner) {
    setWindowTitle(QStringLiteral("<Inserir um Título>"));
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, Qt::white);
    setPalette(pal);
    setFixedSize(398, 210);

    Panel_ToolBar = new qelta::forms::ToolBarStrip(this);
    Panel_TopToolBar = Panel_ToolBar->Panel_TopToolBar;
    ToolBar1 = Panel_ToolBar->ToolBar1;
    Panel_Separator_1 = Panel_ToolBar->Panel_Separator_1;
    Bevel_Panel = Panel_ToolBar->Bevel_Panel;

    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->setSpacing(0);
    frame->addWidget(Panel_ToolBar);
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("ClientArea"));
    client->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    client_ = new QVBoxLayout(client);
    client_->setContentsMargins(0, 0, 0, 0);
    client_->setSpacing(0);
    frame->addWidget(client, 1);
}

void TF_Global_Form5::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!placed_ && !event->spontaneous()) {
        placed_ = true;
        centreOnScreen();
    }
}

void TF_Global_Form5::centreOnScreen() {
    const QScreen* s = screen();
    if (!s)
        return;
    QRect frame = frameGeometry();
    frame.moveCenter(s->availableGeometry().center());
    move(frame.topLeft());
}
