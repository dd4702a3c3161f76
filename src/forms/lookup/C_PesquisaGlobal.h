// TF_PesquisaGlobal: the oldest member of the lookup-dialog family, kept with its shared instance
// F_PesquisaGlobal. The caller writes the dialog's query itself; the typed word reaches it as the
// bound parameter :WordSearch (never as part of the text), with three match modes. Open returns
// one column of the accepted row and keeps every column of it for GetResults.
//
// OrdenaGrid orders the query under any data grid by a clicked column, switching between
// ascending and descending on repeated clicks of the same column.
#pragma once

#include "controls/DataGrid.h"
#include "core/Variant.h"
#include "db/Query.h"
#include "forms/lookup/LookupDialog.h"

#include <vector>

class QFrame;
class QLabel;
class QMenu;

class TF_PesquisaGlobal : public LookupDialog {
    Q_OBJECT

public:
    explicit TF_PesquisaGlobal(QWidget* owner = nullptr);
    ~TF_PesquisaGlobal() override;

    // Set by the caller before Open, with the text of Query.
    int ResultField = 1;
    bool WordSearch = false;
    // Every column value of the last accepted row.
    std::vector<qelta::Variant> Results;

    qelta::Variant Open();
    // Column `index` (1-based) of the last accepted row.
    qelta::Variant GetResults(int index) const;

    // Components, named as the window's definition names them (Query, B_OK, B_Cancela and the
    // menus are the lookup dialog's).
    QWidget* ToolBar1;
    QFrame* Panel1;
    QLabel* Label1;
    QRadioButton* RadioButton1;
    QRadioButton* RadioButton2;
    QRadioButton* RadioButton3;
    QToolButton* B_Pesquisa;
    qelta::controls::DataGrid* DBGrid1;
    QAction* Pesquisar2;

    // Handlers.
    void FormShow() override;
    void B_PesquisaClick();
    void Pesquisar1Click();
    void Pesquisar2Click();
    void DBGrid1DblClick();
    void DBGrid1TitleClick(int column);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildControls();
    void buildMenus();
    void setWordParameter();
};

// Orders the query under `grid` by the field of `column`: ascending, or descending when the text
// already orders ascending by it. A re-ordering the database refuses shows "Erro no filtro!",
// puts the previous text back and ends the action with the silent abort.
void OrdenaGrid(qelta::controls::DataGrid* grid, int column);

extern TF_PesquisaGlobal* F_PesquisaGlobal;
