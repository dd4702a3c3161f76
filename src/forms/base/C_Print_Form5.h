// TF_Print_Form5: the window every report of the module derives from. It brings the report tool
// bar (Visualiza, Imprime, Sair; Envia and Exportar hidden), the keyboard behaviour of a filter
// window (Enter moves to the next control), a printer dialog, the preview entry point, and the
// guard that keeps a report from being started twice while its handler is still running: the
// report window's modal preview and the report engine keep processing window messages, so a
// second click can arrive inside the first one's handler.
//
// Creation follows the form-definition order of the original framework: the derived report's
// constructor builds its controls and binds its handler to B_Visualiza->OnClick and
// B_Imprime->OnClick; FormCreate then captures those handlers and puts the guard in their place.
// Create<T>() does both steps; a derived report with creation logic of its own declares its own
// FormCreate and calls this one from it (the guard is installed there and nowhere else).
#pragma once

#include "controls/SpeedButton.h"
#include "forms/base/ReportExports.h"

#include <QDialog>
#include <QPointer>
#include <memory>

class QFrame;
class QPrintDialog;
class QPrinter;
class QToolBar;
class TF_Progresso;

namespace qelta::db {
class Query;
}
namespace qelta::report {
class Report;
}

class TF_Print_Form5 : public QDialog {
    Q_OBJECT
public:
    explicit TF_Print_Form5(QWidget* owner = nullptr);
    ~TF_Print_Form5() override;

    // Constructs the form and runs its creation hook, as loading a form definition does.
    template <class T, class... Args> static T* Create(Args&&... args) {
        T* form = new T(std::forward<Args>(args)...);
        form->FormCreate(form);
        return form;
    }

    // Components, in the order the form defines them.
    QPrintDialog* PrintDialog1;
    QFrame* Panel_ToolBar;
    QFrame* Panel_TopToolBar;
    QWidget* ToolBar1;
    TSpeedButton* B_Sair;
    TSpeedButton* B_Imprime;
    TSpeedButton* B_Visualiza;
    QFrame* Bevel_Panel;
    TSpeedButton* B_Envia;
    TSpeedButton* B_Exportar;
    QFrame* ToolButton1;

    // Filled by a derived report for the export routines; no routine of the base reads them.
    qelta::db::Query* MainTable = nullptr;
    qelta::report::Report* ppRelatorio = nullptr;
    int QuantidadeColunas = 0;
    int forma_exportar = 0;
    QString caminho;

    // The show hook bound by the form definition; a derived report binds its own FormShow here.
    TSpeedButton::NotifyEvent OnShow;

    // Handlers.
    void FormCreate(QObject* sender);
    void FormShow(QObject* sender);
    // Enter handling; `key` is the typed character, set to 0 when the key is consumed.
    void FormKeyPress(QObject* sender, QChar& key);
    void B_VisualizaClick(QObject* sender);
    void B_ImprimeClick(QObject* sender);
    void B_SairClick(QObject* sender);
    void ToolButton6Click(QObject* sender);
    void B_ConfiguraClick(QObject* sender);

    // Shows the report in the module's preview window; the caller has set the device to the
    // screen. The window is released also when showing fails.
    void Preview(QObject* sender, qelta::report::Report& Report);

    // Export services (ReportExports.h): the direct workbook, the spreadsheet program's workbook
    // and the PDF; exportar_relatorio opens the export window over a query and a report.
    void exportar_excel(qelta::db::Query& Q_Registro, const QString& caminho,
                        int NumeroTotalColunas);
    void exportar_excel2(qelta::db::Query& Q_Registro, const QString& caminho);
    void exportar_pdf(qelta::report::Report& ppRelatorio, const QString& caminho);
    void exportar_relatorio(qelta::db::Query& Q_Registro, qelta::report::Report& ppRelatorio,
                            int NumeroTotalColunas);

    // The form's key preview: while on, FormKeyPress sees every key typed in the form first.
    bool keyPreview() const { return KeyPreview; }
    void setKeyPreview(bool on) { KeyPreview = on; }

    // The spreadsheet-file component exportar_excel2 writes through; its sheets accumulate over
    // the form's exports.
    qelta::exporting::XlsWorkbook& XLS() { return Exportacao.XLS; }

    // True while a report button's handler runs.
    bool reportRunning() const { return BotaoClicado; }

    // The progress display of the run under way, shown over the window at once; a report's run
    // opens it first thing, and the guard closes it when the run ends, however it ends.
    TF_Progresso& iniciaProgresso();
    // The display of the run under way, nullptr when the run opened none or none runs.
    TF_Progresso* progresso() const;
    // Cancels the run under way as the display's "Cancelar" does; nothing between runs.
    void cancelRun();

    // The texts of the base's items in the interface language (1 Portuguese, 2 Spanish,
    // 3 English; other numbers keep the design texts).
    void applyLanguage(int language);

protected:
    // Open an exported file: the spreadsheet program, else the desktop's default application,
    // else a warning.
    void abrir_planilha(const QString& arquivo) { Exportacao.abrir_planilha(arquivo); }
    void abrir_excel(const QString& arquivo) { Exportacao.abrir_excel(arquivo); }
    void abrir_openoffice(const QString& arquivo) { Exportacao.abrir_openoffice(arquivo); }

    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // Gives the form a fixed client area, as its single border does.
    void setClientSize(int width, int height);

private:
    void buildToolBar();
    void ChamaEventoVisualiza(QObject* sender);
    void ChamaEventoImprime(QObject* sender);
    void runGuarded(const TSpeedButton::NotifyEvent& handler, QObject* sender);
    bool handleEnter(QObject* watched);
    // Sees every key of the application first; acts on those typed in this form.
    bool previewKey(QObject* watched, QEvent* event);
    class KeyPreviewFilter;

    qelta::exporting::ReportExports Exportacao{this};
    bool BotaoClicado = false;
    QPointer<TF_Progresso> progresso_;
    bool KeyPreview = true;
    TSpeedButton::NotifyEvent EventoVisualizaFilho;
    TSpeedButton::NotifyEvent EventoImprimeFilho;
    std::unique_ptr<QPrinter> printer_;
    KeyPreviewFilter* keyPreviewFilter_;
};

// The most recent report form created through it.
extern TF_Print_Form5* F_Print_Form5;
