// TF_Progresso: the progress display of a report run. It opens over the report window as soon as
// the run starts, says what the run is doing (the stock at the base date, the stock query, the
// pages being laid out, the pages being printed) and has a "Cancelar" button; Esc and the
// window's close box cancel too.
//
// The run keeps the event loop going through every long step, so the display repaints and the
// button answers throughout: database work runs on a worker thread while this one waits in an
// event loop (executa), and the layout and the printing go a slice or a page at a time between
// events (diagrama, imprime). A cancel stops the statement under way (cancelRunning, again
// and again until the worker is out of it), the layout or the printing, and the step then throws
// qelta::Cancelled, which the module's guard takes silently.
#pragma once

#include <QDialog>
#include <functional>
#include <memory>

class QLabel;
class QPrinter;
class QProgressBar;
class QPushButton;

namespace qelta::db {
class Database;
}
namespace qelta::report {
class Document;
class Report;
} // namespace qelta::report

class TF_Progresso : public QDialog {
    Q_OBJECT
public:
    enum class Etapa { DataBase, Consulta, Paginas, Impressao };

    // Over `owner`, modal to it, in the interface language (1 Portuguese, 2 Spanish, 3 English;
    // others take Portuguese).
    TF_Progresso(QWidget* owner, int language);
    ~TF_Progresso() override;

    // Shows the display and paints it before returning.
    void mostra();
    // The stage shown; `pagina` and `total` for the pages laid out or printed.
    void etapa(Etapa etapa, int pagina = 0, int total = 0);
    Etapa etapaAtual() const { return etapa_; }

    // Runs `trabalho` (database work on `database`, the component whose connection it uses) on a
    // worker thread, with the busy cursor over the owner, and returns when it ended; rethrows
    // what it threw. Throws Cancelled when the run was cancelled, before or during the work.
    void executa(qelta::db::Database* database, std::function<void()> trabalho);
    // Lays the report out a slice at a time, the page count shown. Throws Cancelled.
    std::shared_ptr<const qelta::report::Document> diagrama(qelta::report::Report& report);
    // Prints the laid-out pages a page at a time ("page n of M"); a cancel drops the job, so
    // nothing is half printed. Throws Cancelled.
    void imprime(qelta::report::Report& report, QPrinter& printer,
                 std::shared_ptr<const qelta::report::Document> pages);

    // What the button does: the run stops at once.
    void cancela();
    bool cancelado() const { return cancelado_; }
    // Throws Cancelled once the run was cancelled.
    void verificaCancelamento() const;

    QLabel* lblEtapa;
    QProgressBar* Barra;
    QPushButton* btnCancelar;

protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    void atualiza();

    int idioma_;
    Etapa etapa_ = Etapa::Consulta;
    bool cancelado_ = false;
};
