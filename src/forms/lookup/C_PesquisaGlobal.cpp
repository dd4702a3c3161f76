// The oldest lookup dialog and OrdenaGrid. The word is bound as a parameter, so whatever is typed
// is compared as a value; the ordering rewrites the caller's text around its first "where" and
// "order by", with comments marking the direction it chose.
#include "forms/lookup/C_PesquisaGlobal.h"

#include "core/Errors.h"
#include "module/MessageService.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QToolButton>

using namespace qelta;

// Runs a caller's query in a grid and hands back the row the user accepts. The constructor builds
// the controls and menus; Open runs the dialog, returns one field of the accepted row and keeps
// the whole row in Results for GetResults. FormShow opens the query, and each later search binds
// the word's pattern before reopening it. A click on a column title goes to OrdenaGrid, a free
// function that works on the query of whatever grid it is given.
TF_PesquisaGlobal* F_PesquisaGlobal = nullptr;

TF_PesquisaGlobal::TF_PesquisaGlobal(QWidget* owner)
    : LookupDialog(owner) {
    setObjectName(QStringLiteral("F_PesquisaGlobal"));
    resize(426, 336);
    // Controls come before menus and click handlers: buildMenus attaches to DBGrid1 and Panel1,
    // and B_Pesquisa is also created in buildControls.
    buildControls();
    buildMenus();
    onClicked(B_OK, [this] { B_OKClick(); });
    onClicked(B_Cancela, [this] { B_CancelaClick(); });
    onClicked(B_Pesquisa, [this] { B_PesquisaClick(); });
}

TF_PesquisaGlobal::~TF_PesquisaGlobal() {
    // The global is cleared only when it points to this dialog, so destroying another instance
    // leaves it alone.
    if (F_PesquisaGlobal == this)
        F_PesquisaGlobal = nullptr;
}

void TF_PesquisaGlobal::buildControls() {
    ToolBar1 = buildPlainToolBar();

    Panel1 = new QFrame(this);
    Panel1->setFixedHeight(62);
    Label1 = new QLabel(QStringLiteral("Modo de Pesquisa:"), Panel1);
    Label1->move(6, 4);
    RadioButton1 = new QRadioButton(QStringLiteral("Conteúdo"), Panel1);
    RadioButton1->setToolTip(
        QStringLiteral("Considera o conteúdo do campo para executar a pesquisa"));
    // The three radio buttons exclude one another because they share Panel1 as parent; this one
    // gives the search its initial mode.
    RadioButton1->setChecked(true);
    RadioButton2 = new QRadioButton(QStringLiteral("Iniciado por"), Panel1);
    RadioButton2->setToolTip(
        QStringLiteral("Considera o início do campo para executar a pesquisa"));
    RadioButton3 = new QRadioButton(QStringLiteral("Finalizado por"), Panel1);
    RadioButton3->setToolTip(QStringLiteral("Considera o final do campo para executar a pesquisa"));
    RadioButton1->setGeometry(110, 2, 80, 18);
    RadioButton2->setGeometry(192, 2, 90, 18);
    RadioButton3->setGeometry(284, 2, 100, 18);
    Word_Search = new QLineEdit(QStringLiteral("%"), Panel1);
    Word_Search->setObjectName(QStringLiteral("Word_Search"));
    Word_Search->setGeometry(6, 30, 311, 22);
    B_Pesquisa = searchButton(Panel1, 95, QPoint(322, 28));

    DBGrid1 = buildQueryGrid([this] { DBGrid1DblClick(); },
                             [this](int column) { DBGrid1TitleClick(column); });
    stackParts({ToolBar1, Panel1, DBGrid1}, DBGrid1);
}

void TF_PesquisaGlobal::buildMenus() {
    buildWindowMenu(QStringLiteral("&Pesquisar"), false, [this] { Pesquisar1Click(); });
    attachMenu(PopupMenu1, DBGrid1); // the grid's only: the form has no menu

    PopupMenu2 = new QMenu(this);
    Pesquisar2 = menuItem(PopupMenu2, QStringLiteral("&Localizar"), QKeySequence(Qt::Key_Return),
                          [this] { Pesquisar2Click(); });
    attachMenu(PopupMenu2, Panel1);
}

qelta::Variant TF_PesquisaGlobal::Open() {
    centreOnScreen();
    return execAndRead([this] {
        std::vector<Variant> row;
        for (int i = 0; i < Query.fieldCount(); ++i)
            row.push_back(Query.field(i).value());
        // ResultField counts from 1 and the query's fields from 0, so 2 reads field(1). Results is
        // replaced only after this read, so a read that throws leaves the former row in place.
        Variant result = Query.field(ResultField - 1).value();
        Results = std::move(row);
        return result;
    });
}

qelta::Variant TF_PesquisaGlobal::GetResults(int index) const {
    // Indexes run from 1 to the number of columns; while Results is empty, every index throws.
    if (index < 1 || size_t(index) > Results.size())
        throw ComponentError(QStringLiteral("Index %1 out of range (the last accepted row has %2 "
                                            "columns)")
                                 .arg(index)
                                 .arg(Results.size()));
    return Results[size_t(index - 1)];
}

void TF_PesquisaGlobal::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape)
        return; // Esc cancels from the grid only (its menu's shortcut)
    LookupDialog::keyPressEvent(event);
}

void TF_PesquisaGlobal::FormShow() {
    Pesquisar1->setEnabled(WordSearch);
    Word_Search->clear();
    if (WordSearch) {
        Panel1->show();
        Word_Search->setFocus();
        // The pattern must be bound before the query opens below. Without WordSearch the parameter
        // is left untouched.
        setWordParameter();
    } else {
        Panel1->hide();
    }
    Query.close();
    Query.open();
}

void TF_PesquisaGlobal::setWordParameter() {
    const QString word = lookup::trimControls(lookup::upperAZ(Word_Search->text()));
    const QString percent = QStringLiteral("%");
    // This starting value serves the third mode, "Finalizado por". For the word ABC the modes give
    // %ABC%, ABC% and %ABC.
    QString pattern = percent + word;
    if (RadioButton1->isChecked())
        pattern = percent + word + percent;
    else if (RadioButton2->isChecked())
        pattern = word + percent;
    Query.paramByName(QStringLiteral("WordSearch")).setAsString(pattern);
}

void TF_PesquisaGlobal::B_PesquisaClick() {
    setWordParameter();
    // Closing first makes the open run the query again with the new pattern.
    Query.close();
    Query.open();
}

void TF_PesquisaGlobal::DBGrid1DblClick() {
    B_OKClick();
}

void TF_PesquisaGlobal::Pesquisar1Click() {
    B_PesquisaClick();
}

void TF_PesquisaGlobal::Pesquisar2Click() {
    B_PesquisaClick();
    // Focus leaves the word for the grid, so the next keys act on the results.
    DBGrid1->setFocus();
}

void TF_PesquisaGlobal::DBGrid1TitleClick(int column) {
    OrdenaGrid(DBGrid1, column);
}

void OrdenaGrid(controls::DataGrid* grid, int column) {
    WaitCursor hourglass;
    db::Query* query = grid ? grid->query() : nullptr;
    if (!query)
        return;
    // Changing the text keeps the values of the parameters still present.
    const QString previous = query->text();
    const QString field = grid->queryModel()->column(column).fieldName;
    // The current text goes back in, direction marks included, so each click builds on the
    // ordering left by the last one.
    query->setText(lookup::ordenaTexto(previous, field));
    try {
        query->close();
        query->open();
    } catch (...) {
        module::MessageService::messageDlg(QStringLiteral("Erro no filtro!"),
                                           module::MessageIcon::Error);
        // The previous text brings back the former ordering and its marks, and the grid is filled
        // again before Abort ends the click. If this reopening fails too, its own exception leaves
        // instead of Abort.
        query->setText(previous);
        query->close();
        query->open();
        throw Abort();
    }
}
