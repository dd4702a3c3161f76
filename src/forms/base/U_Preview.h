// TF_Preview: the module's on-screen report viewer. A maximized modal window around the report
// engine's viewer, with page navigation, a page-number field, a zoom choice, printing and a status
// line. A caller sets the report's device to the screen, creates the window, calls Execute and
// releases the window afterwards. The report is generated when the page field first takes the
// focus, which it does as the window opens. Enter in the page field, or leaving it, shows the page
// typed, clamped to the report's pages, and the field then holds the number of the page shown.
//
// The report is laid out in the background: page 1 shows as soon as it is laid out, and while the
// rest follows the status line reads the page count as not final and a "Cancelar" button beside
// it stops the layout and closes the window (a print from the window is dropped the same way).
// The wheel goes on across pages as Page Down and Page Up do; Esc in the open zoom list closes
// the list only. Once the window has closed, the pages it showed are let go.
// Ctrl+F opens a find bar under the pages (report/viewer/FindBar.h); Esc there closes the bar
// only, and the window's Esc works again once the bar is closed.
// A caller may offer, beside Imprime, the commands that save what the window shows without
// running the report again: "Planilha" (the report's own workbook) and "Exportar" (the export
// window); they stay hidden unless offered.
#pragma once

#include "report/viewer/Viewer.h"

#include <QDialog>
#include <functional>

class QComboBox;
class QFrame;
class QLabel;
class QMenu;
class QToolButton;
class TNumEdit;
namespace qelta::report {
class FindBar;
}

class TF_Preview : public QDialog {
    Q_OBJECT
public:
    explicit TF_Preview(QWidget* owner = nullptr);
    ~TF_Preview() override;

    // Binds the viewer to the report and shows the window modally; returns when it closes.
    void Execute(qelta::report::Report& report);
    bool executed() const { return Executed; }
    // Shows "Planilha" and "Exportar", which run these; call before Execute.
    void ofereceExportacao(std::function<void()> planilha, std::function<void()> exportar);

    // Components, named as the window's definition names them.
    qelta::report::Viewer* ppViewer1;
    QFrame* Panel1;
    QLabel* L_Status;
    QToolButton* B_Cancelar; // shown while the report is laid out or printed
    QWidget* ToolBar1;
    QToolButton* B_Sair;
    QToolButton* B_Imprime;
    QToolButton* B_Planilha;
    QToolButton* B_Exportar;
    QFrame* ToolButton7;
    QWidget* Panel4;
    QFrame* Panel2;
    QLabel* Label2;
    QToolButton* SpeedButton3;
    QToolButton* SpeedButton4;
    TNumEdit* NumEdit1;
    QToolButton* SpeedButton5;
    QToolButton* SpeedButton6;
    QFrame* Panel3;
    QLabel* Label3;
    QComboBox* AdrockComboBox1;
    QMenu* PopupMenu1;
    QAction* Imprime1;
    QAction* Irparapgina1;
    QAction* Zoom1;
    QAction* Sair1;
    qelta::report::FindBar* BarraLocalizar; // under the pages, hidden until Ctrl+F
    QAction* Localizar1;                    // Ctrl+F, a shortcut of the window, not of the menu

    // Handlers.
    void FormShow();
    void NumEdit1Enter();
    void NumEdit1Exit();
    void NumEdit1KeyDown(int key, Qt::KeyboardModifiers modifiers);
    // The wheel turned over the page (delta as the wheel reports it, negative downwards): at the
    // bottom of a page it goes on to the top of the next, at the top back to the bottom of the
    // previous, as Page Down and Page Up do. False when it leaves the scrolling to the scroll box.
    bool ppViewer1MouseWheel(int delta);
    void ppViewer1PageChange();
    void ppViewer1StatusChange();
    void AdrockComboBox1Change();
    void SpeedButton3Click();
    void SpeedButton4Click();
    void SpeedButton5Click();
    void SpeedButton6Click();
    void B_ImprimeClick();
    void B_PlanilhaClick();
    void B_ExportarClick();
    void B_SairClick();
    void Imprime1Click();
    void Irparapgina1Click();
    void Zoom1Click();
    void Sair1Click();
    void B_CancelarClick();
    // Whether the last Execute ended through Cancelar while the report was being laid out.
    bool cancelled() const { return Cancelled; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildToolBar();
    void buildMenu();
    void connectHandlers();
    template <typename F> void guarded(F&& handler);
    // Puts the number of the page the viewer shows into the page field.
    void showPageInField();

    bool Executed = false;
    bool Cancelled = false;
    std::function<void()> EventoPlanilha;
    std::function<void()> EventoExportar;
};

// The most recent preview window created through it (the form's module-wide reference).
extern TF_Preview* F_Preview;
