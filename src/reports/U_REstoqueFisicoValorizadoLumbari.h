// TF_REstoqueFisicoValorizadoLumbari: the window of report EST026, "Estoque Físico Valorizado".
// A report form with the filter panel (company, warehouse, product line, chamber, contract,
// conservation type, product, product mix, SIF numbers, classification, base date, production
// period, days in stock, movement species, two listing options, synthetic or analytic form), the
// stock query Q_Linha with its optional regions, and the run behind Visualiza and Imprime.
//
// Code fields run their leave logic when the focus leaves them for another control of the window
// (not when a dialog opens over it); F3 in a code field runs its lookup button's handler. Both
// report buttons run Imprime_Visualiza through the base's guard.
#pragma once

#include "core/DateTime.h"
#include "core/Variant.h"
#include "db/Query.h"
#include "forms/base/C_Print_Form5.h"
#include "report/Report.h"
#include "reports/EstoqueIdadeLayout.h"
#include "reports/EstoqueReportLayout.h"
#include "reports/EstoqueWorkbook.h"

#include <functional>
#include <memory>

class QButtonGroup;
class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class TDateEdit;

namespace estoque {
enum class Campo;
}

class TF_REstoqueFisicoValorizadoLumbari : public TF_Print_Form5 {
    Q_OBJECT
public:
    explicit TF_REstoqueFisicoValorizadoLumbari(QWidget* owner = nullptr);
    ~TF_REstoqueFisicoValorizadoLumbari() override;

    // Shows the window: modally after the server-clock check (the form is destroyed when this
    // returns), or non-modally without it.
    void Exibe(bool Modal);

    // --- filter panel
    QFrame* pnlFiltro;
    QLabel* Label2;
    QLineEdit* edt_empresa;
    TSpeedButton* btn_empresa;
    QLabel* Label4;
    QLabel* lblAlmoxarifado;
    QLineEdit* Edt_Almoxarifado;
    TSpeedButton* b_almoxarifado;
    QLabel* lbl_AlmoxarifadoDescricao;
    QLabel* Label3;
    QLineEdit* edLinha;
    TSpeedButton* b_Linha;
    QLabel* lblLinha;
    QLabel* Label1;
    QLineEdit* edCamara;
    TSpeedButton* b_Camara;
    QLabel* lblCamara;
    QLabel* Label5;
    QLineEdit* edContrato;
    TSpeedButton* b_Contrato;
    QLabel* lblContrato;
    QLabel* lblConservacao;
    QLineEdit* edtConservacao;
    TSpeedButton* btnConservacao;
    QLabel* txtConservacao;
    QLabel* Label6;
    QLineEdit* EdtProduto;
    TSpeedButton* SpeedButton1;
    QLabel* Label8;
    QCheckBox* ckbMixProduto;
    QLineEdit* edtMixProduto;
    TSpeedButton* btnMixProduto;
    QLabel* txtMixProduto;
    QLabel* lblSIF;
    QPlainTextEdit* MemoSIF;
    QLabel* lblTipoProduto;
    QCheckBox* chkTendal;
    QCheckBox* chkDesossa;
    QCheckBox* chkMiudos;
    QCheckBox* chkSubProduto;
    QCheckBox* ckbDataBase;
    TDateEdit* edtDataBase;
    QCheckBox* Chk_Periodo;
    TDateEdit* DT_Inicial;
    QLabel* Label7;
    TDateEdit* DT_Final;
    QLabel* Label9;
    QLineEdit* EdtDiasEstoqueIni;
    QLabel* Label10;
    QLineEdit* EdtDiasEstoqueFim;
    QLabel* Label11;
    QPlainTextEdit* edtEspecieMovimento;
    TSpeedButton* btnEspecieMovimento;
    QFrame* pnlChekCamara;
    QCheckBox* chkListarSomenteCaixasDisponivel;
    QFrame* pnlListarCaixasProducaoBloqueada;
    QCheckBox* ckbListarCaixasProducaoBloqueada;
    QFrame* pnlquebra;
    QFrame* Pnl_Opcao;
    QLabel* lblValoracao;
    QWidget* rdgOpcoesAnaliticoSintetico;
    QButtonGroup* rdgOpcoes;
    // 0 synthetic, 1 analytic, 2 the stock's age (OpcaoIdade).
    int opcaoRelatorio() const;
    void setOpcaoRelatorio(int itemIndex);

    // --- the stock query and the report over it
    qelta::db::Query Q_Linha;
    EstoqueReportLayout Layout_Linha;
    qelta::report::Report& ppReport_Linha() { return Layout_Linha.ppReport_Linha(); }
    // The ageing form: its statement, derived at each run from Q_Linha's text as the run
    // switched it (EstoqueIdade.h), and its report over it.
    qelta::db::Query Q_Idade;
    EstoqueIdadeLayout Layout_Idade;
    // The form the last run chose, its query (open after the run) and its report.
    bool idade() const { return opcaoRelatorio() == OpcaoIdade; }
    qelta::db::Query& consultaAtiva() { return idade() ? Q_Idade : Q_Linha; }
    qelta::report::Report& relatorioAtivo() {
        return idade() ? Layout_Idade.ppReport_Idade() : ppReport_Linha();
    }
    // What the page header prints of the filters, taken from the controls as they are now.
    TCabecalhoEstoque cabecalho() const;

    // --- run state, rewritten at every run
    double v_sequencialLinha = 0;
    double vUtilizaFiltroSIF = 0;
    double vUtilizaFiltroEspecieMovimento = 0;
    double vUtilizaFiltroMixProduto = 0;
    QString cabecalhoSIF;
    QString cabecalhoEspecieMovimento;
    QString cabecalhoMixProduto;
    qelta::DateTime EmissaoConsulta = 0; // when the stock query last opened

    // What the workbook of the last run says besides its rows: the header texts as they are now,
    // the time of the run and the products' conservation types.
    TPlanilhaEstoque planilhaEstoque() const;
    // The preview's "Planilha": asks for a file and writes the workbook of the rows the run read.
    void PlanilhaClick(QWidget* janela);

    // When set, the run hands the report over to it instead of showing or printing it, with the
    // stock query open (the batch command writes its files there).
    std::function<void(qelta::report::Report&)> SaidaEmArquivo;

    // --- handlers
    void FormShow(QObject* sender);
    void btn_empresaClick(QObject* sender);
    void edt_empresaExit(QObject* sender);
    void b_almoxarifadoClick(QObject* sender);
    void Edt_AlmoxarifadoExit(QObject* sender);
    void b_LinhaClick(QObject* sender);
    void edLinhaExit(QObject* sender);
    void b_CamaraClick(QObject* sender);
    void edCamaraExit(QObject* sender);
    void b_ContratoClick(QObject* sender);
    void edContratoExit(QObject* sender);
    void btnConservacaoClick(QObject* sender);
    void edtConservacaoExit(QObject* sender);
    void SpeedButton1Click(QObject* sender);
    void EdtProdutoExit(QObject* sender);
    void ckbMixProdutoClick(QObject* sender);
    void btnMixProdutoClick(QObject* sender);
    void edtMixProdutoExit(QObject* sender);
    void chkTendalClick(QObject* sender);
    void chkDesossaClick(QObject* sender);
    void chkMiudosClick(QObject* sender);
    void chkSubProdutoClick(QObject* sender);
    void ckbDataBaseClick(QObject* sender);
    void Chk_PeriodoClick(QObject* sender);
    void EdtDiasEstoqueIniExit(QObject* sender);
    void EdtDiasEstoqueFimExit(QObject* sender);
    void btnEspecieMovimentoClick(QObject* sender);
    void edtEspecieMovimentoEnter(QObject* sender);
    void edtEspecieMovimentoExit(QObject* sender);
    void rdgOpcoesAnaliticoSinteticoClick(QObject* sender);
    void Imprime_Visualiza(QObject* Sender);
    void Q_LinhaBeforeOpen(qelta::db::Query& DataSet);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct CodeField; // a code field's keys, leave handler and lookup button

    void buildFilterPanel();
    void buildListingPanels();
    void buildOptionsPanel();
    void setTabOrder();
    void bindHandlers();
    void connectCheckBoxes();
    void buildQuery();
    QWidget* codeRow(int y, QLabel*& caption, const QString& text, QLineEdit*& field,
                     TSpeedButton*& button, int buttonX, QLabel*& description,
                     const QString& initialDescription);
    bool filterKey(QObject* watched, QEvent* event);

    // Lookup helpers over the shared dialogs.
    void pesquisaCodigo(QLineEdit* field, TSpeedButton* button, const QString& sql,
                        int defaultOperator,
                        void (TF_REstoqueFisicoValorizadoLumbari::*exit)(QObject*));
    QString sqlContrato() const;
    QString sqlProduto() const;
    void rotuloPorCodigoInteiro(QLineEdit* field, estoque::Campo campo, QLabel* label,
                                const QString& tabela, const QString& coluna, const QString& chave,
                                const QString& semRegistro, const QString& todos);
    void classificacaoClick(QCheckBox* next);

    // A value the window cannot use: the warning naming the field, the focus back in the field
    // and the silent abort.
    [[noreturn]] void recusa(QWidget* field, const QString& text) const;
    // The field's text as the run reads it, refused when it is no number.
    int inteiro(QLineEdit* field, estoque::Campo campo) const;
    double real(QLineEdit* field, estoque::Campo campo) const;
    void dataSaida(TDateEdit* field, estoque::Campo campo);
    // Every number, date and code of the filters readable and on record, before the run uses any.
    void validaFiltros();

    // Routines of the window.
    void ValidaPeriodo();
    void ValidaDiasEstoque();
    void PesquisaAlmoxarifado(int CodigoEmpresa, QString CodigoAlmoxarifado, bool AbrePesquisa);
    void CarregaAlmoxarifadoPadrao(const QString& CodigoEmpresa);

    // Steps of the run.
    void validaMix();
    void preparaFiltros();
    void insereSIF();
    void insereEspecies();
    void insereMix();
    void verificaDataBase();
    void geraEstoqueDataBase();
    void abreConsulta();
    void abreIdade();
    void saida(QObject* Sender);

    std::vector<std::pair<QWidget*, std::function<void(QObject*)>>> exitHandlers_;
    std::vector<std::pair<QWidget*, TSpeedButton*>> f3Buttons_;
    std::vector<std::pair<QWidget*, QString>> keyFilters_;
    QObject* entered_ = nullptr; // the field of this window that last got the focus
};

// The most recent EST026 window created through the report entry.
extern TF_REstoqueFisicoValorizadoLumbari* F_REstoqueFisicoValorizadoLumbari;

// Creates the window as the report entry does (creation hook included).
TF_REstoqueFisicoValorizadoLumbari* CriaREstoqueFisicoValorizadoLumbari(QWidget* owner);
