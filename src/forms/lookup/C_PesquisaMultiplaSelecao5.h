// TF_PesquisaMultiplaSelecao5: the lookup dialog with a grid in which the operator selects several
// rows (click, Ctrl+click, Shift with the arrow keys, "Selecionar Tudo"); Open returns the chosen
// column's text of every selected row, or of the current row when none is selected. It searches, orders and accepts a one-row search result as
// the lookup dialog does; a ROWID column is shown in its grid (still left out of the search list).
// A caller creates it for one use, without an owner, and releases it afterwards.
#pragma once

#include "forms/lookup/C_PesquisaGlobal5.h"

#include <QStringList>
#include <memory>

enum pgStyleMultiplaSelecao { pgSingleMultiplaSelecao, pgWordSearchMultiplaSelecao };

class TF_PesquisaMultiplaSelecao5 : public TF_PesquisaGlobal5 {
    Q_OBJECT

public:
    explicit TF_PesquisaMultiplaSelecao5(QWidget* owner = nullptr);

    // A new list owned by the caller, or none when the operator did not accept. A null value in
    // the result column fails with a conversion error that leaves Open.
    std::unique_ptr<QStringList> Open(const QString& SQL, int ResultField, int DefaultField,
                                      int DefaultOperator, pgStyleMultiplaSelecao Style,
                                      const QString& OrderField);

    qelta::db::Query& QueryConsulta; // the dialog's query, named as this window names it
    QToolButton* B_SelecionarTudo;

    void B_SelecionarTudoClick();

private:
    void readSelection(QStringList& list, int ResultField);
};
