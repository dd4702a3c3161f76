// TF_PesquisaGlobal2: an earlier member of the lookup-dialog family, kept with its shared instance
// F_PesquisaGlobal2. It wraps and searches the caller's SQL as the lookup dialog does, with its
// own operator order ("Contendo" first), a "Pesquisar" button inside the search panel, no order
// field, ROWID columns shown and listed, and no single-row rule: the dialog stays open whatever a
// search leaves.
#pragma once

#include "controls/DataGrid.h"
#include "core/Variant.h"
#include "db/Query.h"
#include "forms/lookup/LookupDialog.h"

class QFrame;
class QMenu;

class TF_PesquisaGlobal2 : public LookupDialog {
    Q_OBJECT

public:
    explicit TF_PesquisaGlobal2(QWidget* owner = nullptr);
    ~TF_PesquisaGlobal2() override;

    qelta::Variant Open(const QString& SQL, int ResultField, int DefaultField, int DefaultOperator,
                        pgStyle Style);

    // Components, named as the window's definition names them.
    QWidget* ToolBar1;
    QToolButton* B_OK;
    QToolButton* B_Cancela;
    QFrame* Panel1;
    QToolButton* B_Pesquisa;
    qelta::controls::DataGrid* DBGrid1;
    qelta::db::Query Query;
    QMenu* PopupMenu1;
    QAction* Pesquisar1;
    QAction* OK1;
    QAction* Cancela1;
    QMenu* PopupMenu2;
    QAction* Localizar1;

    // Handlers.
    void FormShow();
    void B_OKClick();
    void B_CancelaClick();
    void B_PesquisaClick();
    void OK1Click();
    void Cancela1Click();
    void Pesquisar1Click();
    void Localizar1Click();
    void DBGrid1DblClick();
    void DBGrid1TitleClick(int column);
    void DBGrid1KeyDown(int key);
    void Word_SearchKeyDown(int key);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildControls();
    void buildMenus();
};

extern TF_PesquisaGlobal2* F_PesquisaGlobal2;
