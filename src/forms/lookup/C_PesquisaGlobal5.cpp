// The lookup dialog's construction and handlers. The query text is rebuilt by every call; a
// search rewrites the line after the WHERE marker and a title click the lines after the ORDER BY
// marker, so each replaces only its own part. A search or ordering the database refuses leaves the
// query closed and the grid empty; the error reaches the exception hook and the dialog stays open.
#include "forms/lookup/C_PesquisaGlobal5.h"

#include "core/Errors.h"

#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace qelta;

// Narrows and orders a wrapped SELECT in a modal window and returns one value from the row the
// user accepts. Open leaves the preparation to prepareOpen, which opens the query, sets up the
// search panel and records in Tag whether a word search is offered; FormShow then reads Tag to
// place the focus. The button, the window menu and the edit's menu all reach B_LocalizaClick,
// where a search that leaves one row accepts it through B_OKClick, as a double click does.
TF_PesquisaGlobal5* F_PesquisaGlobal5 = nullptr;

TF_PesquisaGlobal5::TF_PesquisaGlobal5(QWidget* owner)
    : LookupDialog(owner) {
    setObjectName(QStringLiteral("F_PesquisaGlobal5"));
    resize(540, 438);
    buildToolBar();
    buildSearchPanel();
    DBGrid1 = buildQueryGrid([this] { DBGrid1DblClick(); },
                             [this](int column) { DBGrid1TitleClick(column); });
    // The hook uses DBGrid1, so the grid has to be built before anything opens Query.
    Query.afterOpen = [this](db::Query&) { QueryAfterOpen(); };
    stackParts({Panel_ToolBar, Panel1, DBGrid1}, DBGrid1);
    buildMenus();

    onClicked(B_OK, [this] { B_OKClick(); });
    onClicked(B_Cancela, [this] { B_CancelaClick(); });
    onClicked(B_Localiza, [this] { B_LocalizaClick(); });
    connect(Word_Search, &QLineEdit::textChanged, this,
            [this] { guarded([this] { Word_SearchChange(); }); });
}

TF_PesquisaGlobal5::~TF_PesquisaGlobal5() {
    // Another instance going away must not clear the shared pointer.
    if (F_PesquisaGlobal5 == this)
        F_PesquisaGlobal5 = nullptr;
}

void TF_PesquisaGlobal5::buildToolBar() {
    const WordToolBar tools = buildWordToolBar();
    Panel_ToolBar = tools.panel;
    ToolBar2 = tools.bar;
    B_Localiza = tools.localiza;
    Bevel_Panel = new QFrame(Panel_ToolBar);
    Bevel_Panel->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    Bevel_Panel->setFixedHeight(3);
    auto* panel = new QVBoxLayout(Panel_ToolBar);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->setSpacing(0);
    panel->addWidget(ToolBar2, 1);
    panel->addWidget(Bevel_Panel);
}

void TF_PesquisaGlobal5::buildSearchPanel() {
    Panel1 = new QFrame(this);
    Panel1->setFixedHeight(54);
    buildSearchControls(Panel1, lookupOperators());
    ComboBox1->setGeometry(6, 4, 145, 22);
    ComboBox2->setGeometry(155, 4, 81, 22);
    Word_Search->setGeometry(240, 4, 196, 22);
    RadioMaiuscula->setGeometry(6, 30, 90, 18);
    RadioMinuscula->setGeometry(100, 30, 90, 18);
    RadioIdentico->setGeometry(194, 30, 90, 18);
}

void TF_PesquisaGlobal5::buildMenus() {
    buildWindowMenu(QStringLiteral("&Localizar"), true, [this] { Pesquisar1Click(); });
    attachMenu(PopupMenu1, this); // the form's menu, and the grid's
    attachMenu(PopupMenu1, DBGrid1);
    Localizar1 =
        buildAreaMenu(Word_Search, QStringLiteral("Localizar"), [this] { Localizar1Click(); });
}

qelta::Variant TF_PesquisaGlobal5::Open(const QString& SQL, int ResultField, int DefaultField,
                                        int DefaultOperator, pgStyle Style,
                                        const QString& OrderField) {
    prepareOpen(SQL, DefaultField, DefaultOperator, Style, OrderField);
    // The function runs after the dialog ends, so it reads the row current at that moment;
    // ResultField 1 reads field(0).
    return execAndRead([&] { return Query.field(ResultField - 1).value(); });
}

void TF_PesquisaGlobal5::prepareOpen(const QString& SQL, int DefaultField, int DefaultOperator,
                                     pgStyle Style, const QString& OrderField) {
    Query.close();
    Query.setSql(lookup::wrappedSql(QStringLiteral("SELECT * FROM ("), SQL, QStringLiteral(")"),
                                    OrderField));
    Query.open();
    const bool offered = Style == pgWordSearch;
    offerSearch(offered, B_Localiza, Panel1);
    if (offered) {
        // The list is filled first and the ROWID entry taken out afterwards, as there is nothing
        // to drop until the columns are listed.
        fillColumnList(Query, DefaultField);
        dropRowidEntry();
        selectOperator(DefaultOperator);
    }
    // FormShow reads this while the window is being shown, so it has to be set before execAndRead:
    // 1 puts the focus in the word, 0 in the grid.
    Tag = offered ? 1 : 0;
}

void TF_PesquisaGlobal5::FormShow() {
    if (Tag == 1) {
        Word_Search->setFocus();
        // The word may be left over from an earlier call; selecting it lets the first key typed
        // replace it.
        Word_Search->selectAll();
    } else {
        DBGrid1->setFocus();
    }
}

void TF_PesquisaGlobal5::QueryAfterOpen() {
    // Hiding affects the grid only. The column stays in the query, so a ResultField position still
    // counts it.
    DBGrid1->hideColumnsNamed(QStringLiteral("ROWID"));
}

void TF_PesquisaGlobal5::DBGrid1DblClick() {
    B_OKClick();
}

void TF_PesquisaGlobal5::Pesquisar1Click() {
    B_LocalizaClick();
}

void TF_PesquisaGlobal5::Localizar1Click() {
    B_LocalizaClick();
    DBGrid1->setFocus();
}

void TF_PesquisaGlobal5::Word_SearchChange() {
    // This governs the button alone: the menu handlers call B_LocalizaClick directly, so they can
    // still search with an empty word.
    B_Localiza->setEnabled(!Word_Search->text().isEmpty());
}

void TF_PesquisaGlobal5::Word_SearchKeyDown(int key) {
    // Enter is claimed by the edit's own menu first, so the search runs once.
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        B_LocalizaClick();
}

void TF_PesquisaGlobal5::B_LocalizaClick() {
    searchQuery(Query);
    // The rule is applied here and not in DBGrid1TitleClick, so a title click does not itself
    // accept a lone row.
    singleRowRule(Query, [this] { B_OKClick(); });
}

void TF_PesquisaGlobal5::DBGrid1TitleClick(int column) {
    orderQuery(Query, DBGrid1->queryModel()->column(column).fieldName);
}
