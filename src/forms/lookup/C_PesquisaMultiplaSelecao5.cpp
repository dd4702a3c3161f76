// The multiple-selection lookup: the lookup dialog with multi-row selection in its grid. The
// selection lives in the grid; re-opening the query (a search, a title click) empties it, as the
// rows it named are gone.
#include "forms/lookup/C_PesquisaMultiplaSelecao5.h"

#include <QHBoxLayout>
#include <QToolButton>

using namespace qelta;

TF_PesquisaMultiplaSelecao5::TF_PesquisaMultiplaSelecao5(QWidget* owner)
    : TF_PesquisaGlobal5(owner)
    , QueryConsulta(Query) {
    setObjectName(QStringLiteral("F_PesquisaMultiplaSelecao5"));
    resize(506, 360);
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    Query.afterOpen = nullptr; // no after-open handler: a ROWID column stays visible
    DBGrid1->setMultiSelect(true);
    B_SelecionarTudo = speedButton(ToolBar2, QStringLiteral("Selecionar &Tudo"), 120);
    auto* bar = static_cast<QHBoxLayout*>(ToolBar2->layout());
    bar->insertWidget(bar->indexOf(B_Cancela) + 1, B_SelecionarTudo);
    onClicked(B_SelecionarTudo, [this] { B_SelecionarTudoClick(); });
}

std::unique_ptr<QStringList> TF_PesquisaMultiplaSelecao5::Open(const QString& SQL, int ResultField,
                                                               int DefaultField,
                                                               int DefaultOperator,
                                                               pgStyleMultiplaSelecao Style,
                                                               const QString& OrderField) {
    prepareOpen(SQL, DefaultField, DefaultOperator,
                Style == pgWordSearchMultiplaSelecao ? pgWordSearch : pgSingle, OrderField);
    std::unique_ptr<QStringList> list;
    if (execModal() == Accepted) {
        list = std::make_unique<QStringList>();
        readSelection(*list, ResultField); // an error leaves Open with the query still open
    }
    QueryConsulta.close();
    return list;
}

// The rows the operator selected, in the result's order. With none selected the dialog was
// accepted on its current row (a search that left one row accepts it at once; Enter after moving
// with the arrows alone), and that row is the one meant. A row un-ticked by Ctrl+click stays
// current but is not selected, so it is not returned.
void TF_PesquisaMultiplaSelecao5::readSelection(QStringList& list, int ResultField) {
    const auto readCurrent = [&] {
        list << QueryConsulta.field(ResultField - 1).value().toString();
    };
    const QList<int> rows = DBGrid1->selectedRows();
    if (rows.isEmpty() && !QueryConsulta.isEmpty())
        readCurrent();
    for (int row : rows) {
        QueryConsulta.setRecNo(row + 1);
        readCurrent();
    }
}

void TF_PesquisaMultiplaSelecao5::B_SelecionarTudoClick() {
    QueryConsulta.first();
    while (!QueryConsulta.eof()) {
        DBGrid1->selectRow(int(QueryConsulta.recNo() - 1), true);
        QueryConsulta.next();
    }
}
