// TF_Single_Form5: a working window on the root frame. It adds the exit button "&Sair" to the
// tool bar, Esc through the window's pop-up menu (which clicks the button, so a derived window
// that gives the button another handler gets it on Esc too), and Enter moving to the next
// control: the window sees every key before the focused control does. Creating the window first
// lets the application handle the messages already waiting, so the screen is repainted before a
// slow window builds.
#pragma once

#include "forms/base/C_Global_Form5.h"
#include "module/Application.h"

class QMenu;
class QToolButton;

class TF_Single_Form5 : public TF_Global_Form5 {
    Q_OBJECT
public:
    explicit TF_Single_Form5(QWidget* owner = nullptr);
    ~TF_Single_Form5() override;

    QToolButton* B_Sair;
    QMenu* PopupMenu3;
    QAction* Sair1;

    // Handlers. A derived window that handles one of these events calls the base's from its own.
    virtual void B_SairClick();
    void Sair1Click();
    void FormKeyPress(QWidget* focused, QKeyEvent* event);
    virtual void FormShow();

protected:
    void FormCreate();
    void FormDestroy();
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // Runs a handler through the module's application object, so an error reaches the error
    // window and never unwinds through Qt.
    template <typename F> void guarded(F&& handler);
};

template <typename F> void TF_Single_Form5::guarded(F&& handler) {
    qelta::module::Application::instance().guard(this, std::forward<F>(handler));
}
