// The consultation window base.
#include "forms/base/C_Consult_Form5.h"

#include "controls/DataGrid.h"
#include "core/Errors.h"
#include "db/Query.h"

#include <QApplication>
#include <QPrintDialog>
#include <QToolButton>

namespace {

// Adds the consultation buttons to the working window and re-sorts a grid's query by rewriting its
// SQL text. CliqueTitulo turns the clicked column into a query field, ordenaPorCampo replaces the
// ordering in a copy of the lines, and the query is then given the new text and reopened. The
// current ordering is remembered nowhere but in that text, under the marker line, which is how the
// next click finds it. The markers are compared exactly, case and spaces included.
const QString WhereMarker = QStringLiteral("/* Clausula WHERE */");
const QString OrderMarker = QStringLiteral("/* Clausula ORDER BY */");

// Quotes inside the name are doubled, so a"b becomes "a""b". A quoted identifier is case-sensitive
// in Oracle, so the name must keep the case the field reports.
QString quotedName(QString name) {
    return u'"' + name.replace(u'"', QStringLiteral("\"\"")) + u'"';
}

QToolButton* consultButton(TF_Consult_Form5* form, const char* name, const QString& caption,
                           const QString& hint) {
    QToolButton* b = qelta::forms::navySpeedButton(form->ToolBar1, caption, hint);
    b->setObjectName(QLatin1String(name));
    form->Panel_ToolBar->add(b);
    return b;
}

// The hourglass while the query reopens, the normal cursor afterwards however it ends.
struct HourGlass {
    // Qt stacks override cursors, so each one set here needs exactly one restore.
    HourGlass() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~HourGlass() { QApplication::restoreOverrideCursor(); }
};

} // namespace

void ordenaPorCampo(QStringList& lines, const QString& fieldName) {
    qsizetype last = -1;
    // The last marker wins, so an earlier one, such as in a subquery, keeps its ordering.
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (lines[i].contains(OrderMarker))
            last = i;
    if (last >= 0)
        lines.erase(lines.begin() + last, lines.end());
    else
        lines << WhereMarker;
    lines << OrderMarker << QStringLiteral("ORDER BY ") + quotedName(fieldName);
}

TF_Consult_Form5::TF_Consult_Form5(QWidget* owner)
    : TF_Single_Form5(owner) {
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    B_Sair->setToolTip(QStringLiteral("Fechar a janela"));
    ToolButton1 = qelta::forms::toolBarDivider(ToolBar1);
    ToolButton1->setObjectName(QStringLiteral("ToolButton1"));
    Panel_ToolBar->add(ToolButton1);
    B_Localiza = consultButton(this, "B_Localiza", QStringLiteral("&Localizar"),
                               QStringLiteral("Localiza um registro"));
    b_detalhe = consultButton(this, "b_detalhe", QStringLiteral("&Detalhes"),
                              QStringLiteral("Exibir detalhes do item selecionado"));
    b_imprime = consultButton(this, "b_imprime", QStringLiteral("&Imprime"),
                              QStringLiteral("Imprimir os dados da consulta"));
    b_grafico = consultButton(this, "b_grafico", QStringLiteral("&Gráfico"),
                              QStringLiteral("Exibir o gráfico da consulta"));
    b_grafico->hide();
    PrintDialog1 = new QPrintDialog(this);
    PrintDialog1->setObjectName(QStringLiteral("PrintDialog1"));
    // The call is virtual and made at click time, so a derived window's override runs.
    connect(B_Localiza, &QToolButton::clicked, this,
            [this] { guarded([this] { B_LocalizaClick(); }); });
}

TF_Consult_Form5::~TF_Consult_Form5() = default;

void TF_Consult_Form5::B_LocalizaClick() {
    // Taking the focus away runs the focused control's leave logic now.
    if (QWidget* focused = focusWidget())
        focused->clearFocus();
}

void TF_Consult_Form5::CliqueTitulo(qelta::controls::DataGrid& grid, int column) {
    HourGlass wait;
    qelta::db::Query* query = grid.query();
    // A grid without a query model gives -1 and is refused below, before the query's text is
    // touched.
    const int field = grid.queryModel() ? grid.queryModel()->fieldIndex(column) : -1;
    if (!query || field < 0)
        throw qelta::ComponentError(
            QStringLiteral("Grid column %1 shows no field of a query").arg(column));
    QStringList lines = query->sql();
    ordenaPorCampo(lines, query->field(field).fieldName());
    // If open() throws, the query keeps the new ordering text and the exception goes to the
    // caller.
    query->setSql(lines);
    query->open();
}
