// The earlier lookup dialog's construction and handlers. Its search and ordering are the lookup
// dialog's (LookupDialog::searchQuery, orderQuery); Enter anywhere in the search panel searches and
// Enter in the grid accepts.
#include "forms/lookup/C_PesquisaGlobal2.h"

#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>

using namespace qelta;

// Runs a modal pick-list over SQL supplied by the caller and hands back one column of the accepted
// row. Open wraps and opens the query, sets up the search panel when the style asks for it, then
// waits in execAndRead until the dialog ends. Meanwhile the search button and both menu actions
// end in B_PesquisaClick, and a title click ends in DBGrid1TitleClick. Both handlers work on the
// one Query that Open reads its result from.
TF_PesquisaGlobal2* F_PesquisaGlobal2 = nullptr;

namespace {

QStringList operatorsContendoFirst() {
    return {QStringLiteral("Contendo"), QStringLiteral("Iniciado"), QStringLiteral("Finalizado"),
            QStringLiteral("="),        QStringLiteral("<"),        QStringLiteral("<="),
            QStringLiteral(">"),        QStringLiteral(">="),       QStringLiteral("<>")};
}

} // namespace

TF_PesquisaGlobal2::TF_PesquisaGlobal2(QWidget* owner)
    : LookupDialog(owner) {
    setObjectName(QStringLiteral("F_PesquisaGlobal2"));
    resize(705, 440);
    // The controls come before the menus because buildMenus attaches to Panel1 and DBGrid1, and
    // before the click connections because B_Pesquisa is created there.
    buildControls();
    buildMenus();
    onClicked(B_OK, [this] { B_OKClick(); });
    onClicked(B_Cancela, [this] { B_CancelaClick(); });
    onClicked(B_Pesquisa, [this] { B_PesquisaClick(); });
}

TF_PesquisaGlobal2::~TF_PesquisaGlobal2() {
    // Only the shared instance clears the pointer; destroying another instance leaves
    // F_PesquisaGlobal2 as it is.
    if (F_PesquisaGlobal2 == this)
        F_PesquisaGlobal2 = nullptr;
}

void TF_PesquisaGlobal2::buildControls() {
    ToolBar1 = buildPlainToolBar();

    Panel1 = new QFrame(this);
    Panel1->setFixedHeight(51);
    buildSearchControls(Panel1, operatorsContendoFirst());
    QFont bold = ComboBox2->font();
    bold.setBold(true);
    ComboBox2->setFont(bold);
    ComboBox1->setGeometry(6, 3, 145, 22);
    ComboBox2->setGeometry(155, 3, 81, 22);
    Word_Search->setGeometry(240, 3, 250, 22);
    B_Pesquisa = searchButton(Panel1, 90, QPoint(496, 1));
    RadioMaiuscula->setGeometry(6, 29, 90, 18);
    RadioMinuscula->setGeometry(100, 29, 90, 18);
    RadioIdentico->setGeometry(194, 29, 90, 18);

    DBGrid1 = buildQueryGrid([this] { DBGrid1DblClick(); },
                             [this](int column) { DBGrid1TitleClick(column); });
    stackParts({ToolBar1, Panel1, DBGrid1}, DBGrid1);
}

void TF_PesquisaGlobal2::buildMenus() {
    buildWindowMenu(QStringLiteral("&Pesquisar"), false, [this] { Pesquisar1Click(); });
    attachMenu(PopupMenu1, this);
    attachMenu(PopupMenu1, DBGrid1);
    // Enter in the search panel searches.
    Localizar1 = buildAreaMenu(Panel1, QStringLiteral("&Localizar"), [this] { Localizar1Click(); });
}

qelta::Variant TF_PesquisaGlobal2::Open(const QString& SQL, int ResultField, int DefaultField,
                                        int DefaultOperator, pgStyle Style) {
    Query.close();
    Query.setSql(lookup::wrappedSql(QStringLiteral("SELECT * FROM ("), SQL, QStringLiteral(")")));
    Query.open();
    offerSearch(Style == pgWordSearch, B_Pesquisa, Panel1);
    // The column list is filled from the result's own columns, so this step has to follow
    // Query.open.
    if (Style == pgWordSearch) {
        fillColumnList(Query, DefaultField); // a ROWID column included
        selectOperator(DefaultOperator);
    }
    centreOnScreen();
    // ResultField counts from 1 and fields count from 0: ResultField 2 reads field(1). The read is
    // passed as a function because the accepted row is known only once the dialog has ended.
    return execAndRead([&] { return Query.field(ResultField - 1).value(); });
}

void TF_PesquisaGlobal2::FormShow() {
    // isHidden looks at the panel's own hide flag, so the test holds even before the window is on
    // screen, when isVisible would still be false.
    if (!Panel1->isHidden())
        Word_Search->setFocus();
}

void TF_PesquisaGlobal2::DBGrid1DblClick() {
    B_OKClick();
}

void TF_PesquisaGlobal2::Pesquisar1Click() {
    B_PesquisaClick();
}

void TF_PesquisaGlobal2::Localizar1Click() {
    B_PesquisaClick();
    DBGrid1->setFocus();
}

void TF_PesquisaGlobal2::DBGrid1KeyDown(int key) {
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        B_OKClick();
}

void TF_PesquisaGlobal2::Word_SearchKeyDown(int key) {
    // Enter in the search panel is claimed by the panel's menu, which searches.
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        B_PesquisaClick();
}

void TF_PesquisaGlobal2::B_PesquisaClick() {
    searchQuery(Query);
}

void TF_PesquisaGlobal2::DBGrid1TitleClick(int column) {
    orderQuery(Query, DBGrid1->queryModel()->column(column).fieldName);
}
