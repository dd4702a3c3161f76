// TF_PesquisaGlobal5Report: the lookup dialog of report filters. It searches as the lookup dialog
// does and adds a parameter record filled by the caller before Open, an optional filter on an
// active-flag column ("Ativos", "Inativos", inactive rows drawn in red), an optional mode in which
// the operator ticks rows in a mark column, and a result given back as a list of texts.
//
// The dialog opens already searched (by the word left from the previous call and the active
// filter); a search that leaves one row, also that first one, accepts it at once. Errors while
// Open prepares, shows or reads the dialog are absorbed: the parameters are reset and Open returns
// what it had built. One shared instance, F_PesquisaGlobal5Report, lives from start-up to LibExit.
#pragma once

#include "controls/GridTableView.h"
#include "core/Variant.h"
#include "forms/lookup/LookupDialog.h"

#include <QStringList>
#include <memory>

class QCheckBox;
class QFrame;

struct TParametrosPesquisa {
    QString Sql;
    qelta::Variant ResultField = qelta::Variant::integer(1);
    qelta::Variant DefaultField = qelta::Variant::integer(2);
    qelta::Variant DefaultOperator = qelta::Variant::integer(3);
    QString nomeCampoAtivo;
    pgStyle Style = pgWordSearch;
    bool utilizaMultiplasSelecao = false;
    bool EscondeCheckAtivoInativo = false;
};

class TF_PesquisaGlobal5Report : public LookupDialog {
    Q_OBJECT

public:
    explicit TF_PesquisaGlobal5Report(QWidget* owner = nullptr);
    ~TF_PesquisaGlobal5Report() override;

    TParametrosPesquisa parametrosPesquisa;

    // A new list owned by the caller, or none when the operator did not accept or preparing
    // failed.
    std::unique_ptr<QStringList> Open();
    void MontaConsulta();
    void LimpaParametros();

    // Components, named as the window's definition names them (Query, B_OK, B_Cancela and the
    // menus are the lookup dialog's).
    QFrame* Panel_ToolBar;
    QWidget* ToolBar2;
    QToolButton* B_Localiza;
    QFrame* Panel1;
    QFrame* Panel3;
    QFrame* Panel4;
    QFrame* Panel5;
    QFrame* pnlAtivo;
    QCheckBox* chkAtivos;
    QCheckBox* chkInativos;
    qelta::controls::GridTableView* cxGrid1DBTableView1; // inside cxGrid1
    QWidget* cxGrid1;
    QFrame* pnlMultiplasSelecao;
    QToolButton* b_SelecionarTodos;
    QToolButton* b_DesmarcarTodos;
    QToolButton* b_InverterSelecao;
    QAction* Localizar1;

    // Column slots of the table view.
    static constexpr int grdColunSelecionado = 0;
    static constexpr int grdAtivo = 10;

    // Handlers.
    void FormCreate();
    void FormShow() override;
    bool FormCloseQuery();
    void B_LocalizaClick();
    void Pesquisar1Click();
    void Localizar1Click();
    void Word_SearchChange();
    void Word_SearchKeyDown(int key);
    void chkAtivosClick();
    void chkInativosClick();
    void cxGrid1DBTableView1DblClick();
    void cxGrid1DBTableView1CustomDrawCell(qelta::controls::CellDraw& cell);
    void b_SelecionarTodosClick();
    void b_DesmarcarTodosClick();
    void b_InverterSelecaoClick();

protected:
    void done(int result) override;

private:
    void buildToolBar();
    void buildSearchPanel();
    void buildGrid();
    void buildMenus();
    void prepareSlots();
    void setMarks(const std::function<int(int)>& mark);
    void readAcceptedRow(QStringList& list);
    void readMarkedRows(QStringList& list);
    bool activeFilterShown() const;
};

extern TF_PesquisaGlobal5Report* F_PesquisaGlobal5Report;
