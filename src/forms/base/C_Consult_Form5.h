// TF_Consult_Form5: the base of consultation windows. To the working window it adds a search
// button, detail, print and chart buttons for derived windows to bind (the chart one hidden), a
// printer dialog, and two behaviours: the search button first takes the focus away from the
// focused control, so its leave logic (validation, description lookup) runs before a search, and
// a click on a grid's column title re-orders the grid's query by that column.
//
// The ordering works on the query's text through two comment lines it shares with the lookup
// dialogs: conditions go after "/* Clausula WHERE */", and everything from the last
// "/* Clausula ORDER BY */" on is the ordering, replaced at each title click. The column's name is
// always written as a quoted identifier, so no field name can change the statement.
#pragma once

#include "forms/base/C_Form5.h"

class QPrintDialog;
#include <QStringList>

namespace qelta::controls {
class DataGrid;
}

class TF_Consult_Form5 : public TF_Single_Form5 {
    Q_OBJECT
public:
    explicit TF_Consult_Form5(QWidget* owner = nullptr);
    ~TF_Consult_Form5() override;

    // Components, named as the window's definition names them.
    QFrame* ToolButton1;
    QToolButton* B_Localiza;
    QToolButton* b_detalhe;
    QToolButton* b_imprime;
    QToolButton* b_grafico;
    QPrintDialog* PrintDialog1;

    // Handlers. Derived windows that bind their own search call this one first.
    virtual void B_LocalizaClick();
    // Re-orders the grid's query by the field shown in `column` and opens it again; connect a
    // grid's titleClick to it.
    void CliqueTitulo(qelta::controls::DataGrid& grid, int column);
};

// The query text `lines` ordered by `fieldName` instead of its current ordering.
void ordenaPorCampo(QStringList& lines, const QString& fieldName);
