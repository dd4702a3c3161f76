// TF_Global_Form5: the root of the module's ordinary windows. A fixed-size window, centred on the
// screen, with the white tool-bar strip across its top; a derived window puts its buttons into
// the strip and its controls into the client area below it.
#pragma once

#include "forms/base/ToolBarStrip.h"

#include <QDialog>

class QVBoxLayout;

class TF_Global_Form5 : public QDialog {
    Q_OBJECT
public:
    explicit TF_Global_Form5(QWidget* owner = nullptr);

    // Components, named as the window's definition names them.
    qelta::forms::ToolBarStrip* Panel_ToolBar;
    QFrame* Panel_TopToolBar;
    QWidget* ToolBar1;
    QFrame* Panel_Separator_1;
    QFrame* Bevel_Panel;

protected:
    // The area under the tool bar; derived windows add their controls here.
    QVBoxLayout* clientLayout() const { return client_; }
    void showEvent(QShowEvent* event) override;

private:
    void centreOnScreen();

    QVBoxLayout* client_;
    bool placed_ = false;
};
