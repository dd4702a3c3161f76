// TF_PesquisaGlobal5: the module's modal pick-list. A caller hands it a complete SELECT text; the
// dialog wraps it between marker lines, shows every row in a data grid, narrows the rows by a word
// typed against a chosen column (nine operators, three case modes), orders them by a title click,
// and returns one column value of the accepted row, or Null when the operator cancels. A search
// that leaves exactly one row accepts it at once.
//
// One shared instance, F_PesquisaGlobal5, lives from start-up to LibExit; the search word, the case
// mode and the state of B_Localiza carry over from one call to the next.
#pragma once

#include "controls/DataGrid.h"
#include "forms/lookup/LookupDialog.h"

class QFrame;
class QWidget;

class TF_PesquisaGlobal5 : public LookupDialog {
    Q_OBJECT

public:
    explicit TF_PesquisaGlobal5(QWidget* owner = nullptr);
    ~TF_PesquisaGlobal5() override;

    // The value of column `ResultField` (1-based) of the accepted row, with its own type, or Null.
    qelta::Variant Open(const QString& SQL, int ResultField, int DefaultField, int DefaultOperator,
                        pgStyle Style, const QString& OrderField);

    // Components, named as the window's definition names them (Query, B_OK, B_Cancela and the
    // menus are the lookup dialog's).
    QFrame* Panel_ToolBar;
    QWidget* ToolBar2;
    QFrame* Bevel_Panel;
    QToolButton* B_Localiza;
    QFrame* Panel1;
    qelta::controls::DataGrid* DBGrid1;
    QAction* Localizar1;

    // Handlers.
    void FormShow() override;
    void B_LocalizaClick();
    void Pesquisar1Click();
    void Localizar1Click();
    void DBGrid1DblClick();
    void DBGrid1TitleClick(int column);
    void Word_SearchChange();
    void Word_SearchKeyDown(int key);
    void QueryAfterOpen();

protected:
    // Steps of Open before the window is shown: the query text built and opened, the search
    // panel prepared for the style.
    void prepareOpen(const QString& SQL, int DefaultField, int DefaultOperator, pgStyle Style,
                     const QString& OrderField);

private:
    void buildToolBar();
    void buildSearchPanel();
    void buildMenus();
};

extern TF_PesquisaGlobal5* F_PesquisaGlobal5;
