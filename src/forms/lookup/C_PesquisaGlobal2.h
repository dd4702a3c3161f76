// TF_PesquisaGlobal2: an earlier member of the lookup-dialog family, kept with its shared instance
// F_PesquisaGlobal2. It wraps and searches the caller's SQL as the lookup dialog does, with its
// own operator order ("Contendo" first), a "Pesquisar" button inside the search panel, no order
// field, ROWID columns shown and listed, and no single-row rule: the dialog stays open whatever a
// search leaves.
#pragma once

#include "controls/DataGrid.h"
#include "forms/lookup/LookupDialog.h"

class QFrame;

class TF_PesquisaGlobal2 : public LookupDialog {
    Q_OBJECT

public:
    explicit TF_PesquisaGlobal2(QWidget* owner = nullptr);
    ~TF_PesquisaGlobal2() override;

    qelta::Variant Open(const QString& SQL, int ResultField, int DefaultField, int DefaultOperator,
                        pgStyle Style);

    // Components, named as the window's definition names them (Query, B_OK, B_Cancela and the
    // menus are the lookup dialog's).
    QWidget* ToolBar1;
    QFrame* Panel1;
    QToolButton* B_Pesquisa;
    qelta::controls::DataGrid* DBGrid1;
    QAction* Localizar1;

    // Handlers.
    void FormShow() override;
    void B_PesquisaClick();
    void Pesquisar1Click();
    void Localizar1Click();
    void DBGrid1DblClick();
    void DBGrid1TitleClick(int column);
    void DBGrid1KeyDown(int key);
    void Word_SearchKeyDown(int key);

private:
    void buildControls();
    void buildMenus();
};

extern TF_PesquisaGlobal2* F_PesquisaGlobal2;
