// The report lookup's construction and handlers. The table view has eleven column columns: the
// mark column, nine data columns and the hidden active-flag column; Open binds them to the
// result's fields by position. The marks live only in the query's cached updates, which are
// never applied, and vanish when the query closes at the end of the call.
#include "forms/lookup/C_PesquisaGlobal5Report.h"

#include "core/Errors.h"
#include "data/U_Datamodule_Library.h"
#include "module/MessageService.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

using namespace qelta;
using controls::GridColumn;

// Lets the user pick one row, or mark several, from a caller's SQL and returns the picked values
// as a list of strings. The caller fills parametrosPesquisa and calls Open, which opens the query,
// binds the grid and shows the window; FormShow then runs the first search. Each search rebuilds
// the text through MontaConsulta before adding its conditions. Marks are edits of the SEL field,
// made by setMarks or a double click, and are read back after acceptance. The parameters serve one
// call: they are cleared when it is cancelled, accepted or fails.
TF_PesquisaGlobal5Report* F_PesquisaGlobal5Report = nullptr;

namespace {

constexpr int DataSlots = 9;
const QColor SelectedBackground(10, 36, 106);

std::vector<GridColumn> designSlots() {
    // Eleven is one mark column, DataSlots (9) data columns and one flag column. Index 10, the
    // flag, keeps its default settings.
    std::vector<GridColumn> columns(11);
    columns[0].checkBox = true;
    columns[0].headerAlignment = Qt::AlignCenter;
    for (int i = 1; i <= DataSlots; ++i) {
        columns[size_t(i)].headerAlignment = Qt::AlignCenter;
        columns[size_t(i)].footerAlignment = Qt::AlignCenter;
    }
    return columns;
}

} // namespace

TF_PesquisaGlobal5Report::TF_PesquisaGlobal5Report(QWidget* owner)
    : LookupDialog(owner) {
    setObjectName(QStringLiteral("F_PesquisaGlobal5Report"));
    resize(526, 380);
    Query.setCachedUpdates(true); // the marks are edits of the cache, never applied
    buildToolBar();
    buildSearchPanel();
    buildGrid();
    // stackParts needs all four parts built, and buildMenus needs Word_Search, so the build steps
    // above have to run first.
    stackParts({Panel_ToolBar, Panel1, cxGrid1, pnlMultiplasSelecao}, cxGrid1);
    buildMenus();

    onClicked(B_OK, [this] { B_OKClick(); });
    onClicked(B_Cancela, [this] { B_CancelaClick(); });
    onClicked(B_Localiza, [this] { B_LocalizaClick(); });
    onClicked(b_SelecionarTodos, [this] { b_SelecionarTodosClick(); });
    onClicked(b_DesmarcarTodos, [this] { b_DesmarcarTodosClick(); });
    onClicked(b_InverterSelecao, [this] { b_InverterSelecaoClick(); });
    onClicked(chkAtivos, [this] { chkAtivosClick(); });
    onClicked(chkInativos, [this] { chkInativosClick(); });
    connect(Word_Search, &QLineEdit::textChanged, this,
            [this] { guarded([this] { Word_SearchChange(); }); });
    connect(cxGrid1DBTableView1, &controls::GridTableView::doubleClicked, this,
            [this] { guarded([this] { cxGrid1DBTableView1DblClick(); }); });
    FormCreate();
}

TF_PesquisaGlobal5Report::~TF_PesquisaGlobal5Report() {
    if (F_PesquisaGlobal5Report == this)
        F_PesquisaGlobal5Report = nullptr;
}

void TF_PesquisaGlobal5Report::buildToolBar() {
    const WordToolBar tools = buildWordToolBar();
    Panel_ToolBar = tools.panel;
    ToolBar2 = tools.bar;
    B_Localiza = tools.localiza;
    auto* panel = new QVBoxLayout(Panel_ToolBar);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->addWidget(ToolBar2);
}

void TF_PesquisaGlobal5Report::buildSearchPanel() {
    Panel1 = new QFrame(this);
    Panel1->setFixedHeight(57);
    Panel4 = new QFrame(Panel1);
    Panel5 = new QFrame(Panel4);
    Panel5->setFixedHeight(30);
    buildSearchControls(Panel5, lookupOperators());
    ComboBox1->setGeometry(4, 4, 145, 22);
    ComboBox2->setGeometry(153, 4, 81, 22);
    Word_Search->setGeometry(238, 4, 190, 22);
    pnlAtivo = new QFrame(Panel4);
    pnlAtivo->setFixedHeight(22);
    chkAtivos = new QCheckBox(QStringLiteral("Ativos"), pnlAtivo);
    chkAtivos->setChecked(true);
    chkAtivos->setGeometry(4, 2, 70, 18);
    chkInativos = new QCheckBox(QStringLiteral("Inativos"), pnlAtivo);
    chkInativos->setGeometry(80, 2, 80, 18);
    // Panel5 (30) and pnlAtivo (22) use 52 of the 57 pixels of Panel1. The stretch takes the rest,
    // and also the space of pnlAtivo when Open hides it, so Panel5 stays at the top.
    auto* left = new QVBoxLayout(Panel4);
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(0);
    left->addWidget(Panel5);
    left->addWidget(pnlAtivo);
    left->addStretch(1);

    Panel3 = new QFrame(Panel1);
    Panel3->setFixedWidth(87);
    auto* radios = new QVBoxLayout(Panel3);
    radios->setContentsMargins(2, 1, 2, 1);
    radios->setSpacing(0);
    // buildSearchControls was given Panel5 as the parent, so the buttons are moved here. All three
    // move together because Qt's automatic exclusion works only among radio buttons with the same
    // parent.
    for (QRadioButton* r : {RadioMaiuscula, RadioMinuscula, RadioIdentico}) {
        r->setParent(Panel3);
        radios->addWidget(r);
    }
    auto* row = new QHBoxLayout(Panel1);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(Panel4, 1);
    row->addWidget(Panel3);
}

void TF_PesquisaGlobal5Report::buildGrid() {
    cxGrid1 = new QWidget(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1DBTableView1 = new controls::GridTableView(cxGrid1);
    cxGrid1DBTableView1->setObjectName(QStringLiteral("cxGrid1DBTableView1"));
    // The columns have to exist before the calls below, which address them by index.
    cxGrid1DBTableView1->setColumns(designSlots());
    cxGrid1DBTableView1->setColumnWidth(grdColunSelecionado, 41);
    // The mark column is kept at its 41 pixels although prepareSlots later asks for columns that
    // fit their contents.
    cxGrid1DBTableView1->grid()->keepColumnWidth(grdColunSelecionado);
    cxGrid1DBTableView1->setColumnVisible(grdAtivo, false);
    cxGrid1DBTableView1->setQuery(&Query);
    cxGrid1DBTableView1->setCustomDrawCell(
        [this](controls::CellDraw& cell) { cxGrid1DBTableView1CustomDrawCell(cell); });
    auto* layout = new QVBoxLayout(cxGrid1);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(cxGrid1DBTableView1);
    // cxGrid1 is only a container; the proxy passes the focus given to it in Localizar1Click on to
    // the table view.
    cxGrid1->setFocusProxy(cxGrid1DBTableView1);

    pnlMultiplasSelecao = new QFrame(this);
    pnlMultiplasSelecao->setFixedHeight(25);
    auto glyphButton = [this](QStyle::StandardPixmap glyph, const QString& hint) {
        QToolButton* b = speedButton(pnlMultiplasSelecao, QString(), 25);
        b->setFixedSize(25, 23);
        b->setIcon(style()->standardIcon(glyph));
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
        b->setToolTip(hint);
        return b;
    };
    b_SelecionarTodos =
        glyphButton(QStyle::SP_DialogApplyButton, QStringLiteral("Selecionar Todos"));
    b_DesmarcarTodos =
        glyphButton(QStyle::SP_DialogDiscardButton, QStringLiteral("Desmarcar Todos"));
    b_InverterSelecao = glyphButton(QStyle::SP_BrowserReload, QStringLiteral("Inverter Seleção"));
    auto* marks = new QHBoxLayout(pnlMultiplasSelecao);
    marks->setContentsMargins(2, 1, 2, 1);
    marks->setSpacing(2);
    marks->addWidget(b_SelecionarTodos);
    marks->addWidget(b_DesmarcarTodos);
    marks->addWidget(b_InverterSelecao);
    marks->addStretch(1);
}

void TF_PesquisaGlobal5Report::buildMenus() {
    buildWindowMenu(QStringLiteral("&Localizar"), true, [this] { Pesquisar1Click(); });
    attachMenu(PopupMenu1, this); // the grid has no menu of its own: the form's serves it
    Localizar1 =
        buildAreaMenu(Word_Search, QStringLiteral("Localizar"), [this] { Localizar1Click(); });
}

void TF_PesquisaGlobal5Report::FormCreate() {
    LimpaParametros();
}

void TF_PesquisaGlobal5Report::LimpaParametros() {
    // Assigning a fresh value resets every option at once, so nothing set for one call reaches the
    // next. A caller therefore has to fill the parameters again before each Open.
    parametrosPesquisa = TParametrosPesquisa();
}

bool TF_PesquisaGlobal5Report::activeFilterShown() const {
    // Open sets this flag through setVisible. isHidden reports it whether or not the window itself
    // is on screen, which isVisible would not.
    return !pnlAtivo->isHidden();
}

void TF_PesquisaGlobal5Report::MontaConsulta() {
    // Starts again from the caller's SQL with no condition and no ordering. Closing the query also
    // drops the marks held in its cached updates, so each new search begins with the SEL values
    // the database returns.
    Query.close();
    Query.setSql({QStringLiteral("SELECT T.*  FROM ("), parametrosPesquisa.Sql,
                  QStringLiteral(") T "), lookup::WhereMarker, lookup::OrderMarker});
    Query.open();
}

std::unique_ptr<QStringList> TF_PesquisaGlobal5Report::Open() {
    // The pointer stays null when the user cancels or when an error comes before acceptance. An
    // accepted dialog with no row marked gives an empty list instead, so a caller can tell the two
    // apart.
    std::unique_ptr<QStringList> list;
    try {
        if (DataModule_Library)
            cxGrid1DBTableView1->setLocalizer(&DataModule_Library->cxLocalizer);
        TParametrosPesquisa& p = parametrosPesquisa;
        pnlMultiplasSelecao->setVisible(p.utilizaMultiplasSelecao);
        cxGrid1DBTableView1->setColumnVisible(grdColunSelecionado, p.utilizaMultiplasSelecao);
        // Without a name from the caller, the filter turns on when the SQL text contains ATIVO in
        // either case: "select id, ativo from x" is enough. A name given by the caller is left as
        // it is.
        if (p.nomeCampoAtivo.isEmpty() && p.Sql.toUpper().contains(QLatin1String("ATIVO")))
            p.nomeCampoAtivo = QStringLiteral("ATIVO");
        pnlAtivo->setVisible(!p.nomeCampoAtivo.isEmpty());
        if (!p.nomeCampoAtivo.isEmpty()) {
            cxGrid1DBTableView1->bindColumn(grdAtivo, p.nomeCampoAtivo);
            chkAtivos->setVisible(!p.EscondeCheckAtivoInativo);
            chkInativos->setVisible(!p.EscondeCheckAtivoInativo);
        }
        // The query has to be open before prepareSlots, which reads its field names.
        MontaConsulta();
        offerSearch(true, B_Localiza, Panel1);
        prepareSlots();
        Tag = 1;
        if (execModal() == Accepted) {
            // The list is created before reading, so values collected before a failed conversion
            // still reach the caller through the catch below.
            list = std::make_unique<QStringList>();
            if (p.utilizaMultiplasSelecao)
                readMarkedRows(*list);
            else
                readAcceptedRow(*list);
            // Clearing has to wait until the rows are read: p refers to the same object, and
            // readMarkedRows takes ResultField from it.
            LimpaParametros();
        }
        Query.close();
    } catch (...) {
        // Absorbed without a message: the caller gets what was built (the query stays open until
        // the next call closes it).
        LimpaParametros();
    }
    return list;
}

// Binds the columns to the result's columns by position and fills the search-column list.
void TF_PesquisaGlobal5Report::prepareSlots() {
    const TParametrosPesquisa& p = parametrosPesquisa;
    const bool multi = p.utilizaMultiplasSelecao;
    controls::GridTableView& view = *cxGrid1DBTableView1;
    for (int slot = 1; slot <= DataSlots; ++slot) {
        // Bindings left by an earlier call are removed first, so a slot this result does not fill
        // cannot keep an old field name.
        view.bindColumn(slot, QString());
        view.setColumnVisible(slot, true); // a narrower earlier result hid some
    }
    ComboBox1->clear();
    ComboBox1->addItems(Query.fieldNames());
    int activeEntry = -1;
    int selEntry = -1;
    for (int i = 0; i < ComboBox1->count(); ++i) {
        const QString upper = ComboBox1->itemText(i).toUpper();
        // The field name is uppercased but nomeCampoAtivo is compared as it stands, so a caller's
        // own name matches only when written in capitals.
        if (upper == p.nomeCampoAtivo)
            activeEntry = i;
        if (multi && upper == QLatin1String("SEL"))
            selEntry = i;
        // With marks, field 0 is SEL and goes to slot 0, the mark column. Without them slot 0 is
        // skipped and field 0 goes to slot 1.
        const int slot = multi ? i : i + 1;
        // The view has eleven columns, so the twelfth field fails with marks and the eleventh
        // without. The error ends in the catch of Open, and the caller gets a null pointer without
        // the window being shown.
        if (slot >= view.columnCount())
            throw Error(QStringLiteral("List index out of bounds (%1)").arg(slot));
        view.bindColumn(slot, ComboBox1->itemText(i));
    }
    if (activeEntry >= 0)
        ComboBox1->removeItem(activeEntry);
    // The count is taken with the flag entry gone but SEL still listed. For SEL, ID, NOME, ATIVO
    // with marks n is 3, so slots 3 to 9 are hidden, the flag's slot 3 among them. For ID, NOME,
    // ATIVO without marks n is 2 and hiding also starts at slot 3. Both rely on the flag being the
    // last field.
    const int n = ComboBox1->count();
    for (int slot = multi ? n : n + 1; slot <= DataSlots; ++slot)
        view.setColumnVisible(slot, false);
    if (multi)
        view.setColumnCaption(grdColunSelecionado, QString());
    // However many columns, each as wide as what it shows, so that similar names can be told
    // apart; the last one takes the rest of the grid.
    view.setColumnsFitContents(true);
    // SEL leaves the list only after the count above; removed earlier, it would make n one smaller
    // and hide the last data column.
    if (selEntry >= 0)
        ComboBox1->removeItem(selEntry);
    ComboBox1->setCurrentIndex(-1);
    // DefaultField counts from 1 over the entries still listed, with SEL and the flag gone: "2"
    // selects index 1. Empty or non-numeric text converts to 0 and leaves no column selected.
    const int defaultField = p.DefaultField.toInt();
    ComboBox1->setCurrentIndex(
        defaultField >= 1 && defaultField <= ComboBox1->count() ? defaultField - 1 : -1);
    selectOperator(p.DefaultOperator.toInt());
}

void TF_PesquisaGlobal5Report::readAcceptedRow(QStringList& list) {
    for (int i = 0; i < Query.fieldCount(); ++i)
        list << Query.field(i).value().toString(); // a null cannot be converted: reading stops
}

void TF_PesquisaGlobal5Report::readMarkedRows(QStringList& list) {
    Query.first();
    Query.next();
    // One step past the first row reaches the end both for one row and for none, hence the extra
    // isEmpty test. A lone row is returned with all its columns, marked or not, unlike the single
    // column per row below.
    const bool oneRow = Query.eof() && !Query.isEmpty();
    Query.first();
    if (oneRow) {
        readAcceptedRow(list);
        return;
    }
    const int resultField = parametrosPesquisa.ResultField.toInt();
    db::Field& sel = Query.fieldByName(QStringLiteral("SEL"));
    for (; !Query.eof(); Query.next()) {
        // ResultField is used without subtracting 1, because SEL takes position 0: with SEL, ID,
        // NOME a ResultField of 2 gives NOME. The field reference is taken once and follows the
        // cursor from row to row.
        if (sel.asInteger() == 1)
            list << Query.field(resultField).value().toString();
    }
}

void TF_PesquisaGlobal5Report::FormShow() {
    Word_Search->setFocus();
    Word_Search->selectAll();
    // The boxes are reset without running a search for each; the one search follows.
    const QSignalBlocker quietActive(chkAtivos);
    const QSignalBlocker quietInactive(chkInativos);
    chkInativos->setChecked(false);
    chkAtivos->setChecked(true);
    B_LocalizaClick();
}

bool TF_PesquisaGlobal5Report::FormCloseQuery() {
    // An accepted dialog keeps its parameters, since Open still needs them to read the rows and
    // clears them afterwards.
    if (result() != Accepted)
        LimpaParametros();
    return true;
}

void TF_PesquisaGlobal5Report::done(int result) {
    // The result is stored first because FormCloseQuery reads it, and the base call would set it
    // too late. QDialog sends both accept and reject through done, so this covers each way of
    // ending the dialog.
    setResult(result);
    FormCloseQuery();
    LookupDialog::done(result);
}

void TF_PesquisaGlobal5Report::Pesquisar1Click() {
    B_LocalizaClick();
}

void TF_PesquisaGlobal5Report::Localizar1Click() {
    B_LocalizaClick();
    cxGrid1->setFocus();
}

void TF_PesquisaGlobal5Report::Word_SearchChange() {
    B_Localiza->setEnabled(!Word_Search->text().isEmpty());
}

void TF_PesquisaGlobal5Report::Word_SearchKeyDown(int key) {
    // Enter is claimed by the edit's own menu first, so the search runs once.
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        B_LocalizaClick();
}

void TF_PesquisaGlobal5Report::chkAtivosClick() {
    B_LocalizaClick();
}

void TF_PesquisaGlobal5Report::chkInativosClick() {
    B_LocalizaClick();
}

void TF_PesquisaGlobal5Report::B_LocalizaClick() {
    const bool activeFilter = activeFilterShown();
    // With neither situation ticked the method returns before touching the query, so the rows and
    // marks on screen stay as they were.
    if (activeFilter && !chkAtivos->isChecked() && !chkInativos->isChecked()) {
        module::MessageService::show({QStringLiteral("Informe uma das situações, \"Ativo\" ou "
                                                     "\"Inativo\" !"),
                                      windowTitle(), module::MessageIcon::Information,
                                      QMessageBox::Ok});
        return;
    }
    // The flag line below is appended rather than replaced, so starting from the bare text keeps
    // such lines from piling up over repeated searches.
    MontaConsulta();
    {
        WaitCursor hourglass;
        QStringList lines = Query.sql();
        lookup::insertCondition(lines, searchCondition());
        if (activeFilter) {
            const QString& name = parametrosPesquisa.nomeCampoAtivo;
            // One box ticked adds a test on the flag: Ativos alone gives "= 1", Inativos alone "=
            // 0". Both ticked add only an empty line, so rows of either kind are kept.
            if (chkAtivos->isChecked() && !chkInativos->isChecked())
                lines << QStringLiteral(" AND ") + name + QStringLiteral(" = 1 ");
            else if (chkInativos->isChecked() && !chkAtivos->isChecked())
                lines << QStringLiteral(" AND ") + name + QStringLiteral(" = 0 ");
            else
                lines << QString();
        }
        Query.close();
        Query.setSql(lines);
        Query.open();
    }
    // This stands outside the block so that the wait cursor is gone before a lone row closes the
    // dialog.
    singleRowRule(Query, [this] { B_OKClick(); });
}

void TF_PesquisaGlobal5Report::cxGrid1DBTableView1DblClick() {
    if (Query.isEmpty())
        return;
    if (parametrosPesquisa.utilizaMultiplasSelecao) {
        // The double-clicked row is marked so that readMarkedRows includes it, along with rows
        // marked earlier.
        Query.edit();
        Query.fieldByName(QStringLiteral("SEL")).setAsInteger(1);
        Query.post();
    }
    B_OKClick();
}

void TF_PesquisaGlobal5Report::cxGrid1DBTableView1CustomDrawCell(controls::CellDraw& cell) {
    if (cell.selected) {
        cell.textColor = Qt::white;
        cell.background = SelectedBackground;
        return;
    }
    // The flag column is hidden but its text can still be read. Red marks rows whose flag is not
    // 1, and only while the filter panel is shown; otherwise the column may still be bound to a
    // name from an earlier call.
    const bool active = cxGrid1DBTableView1->text(cell.row, grdAtivo) == QLatin1String("1");
    cell.textColor = active || !activeFilterShown() ? QColor(Qt::black) : QColor(Qt::red);
}

void TF_PesquisaGlobal5Report::setMarks(const std::function<int(int)>& mark) {
    if (Query.isEmpty())
        return;
    controls::GridTableView& view = *cxGrid1DBTableView1;
    view.queryModel()->fetchAll(); // every row of the display order, not just those in view
    // The loop below moves the query's cursor through the rows; the bookmark brings the user back
    // to the row that was current.
    const db::Bookmark remembered = Query.bookmark();
    db::Field& sel = Query.fieldByName(QStringLiteral("SEL"));
    // The order is taken first: a view sorted by the mark column re-sorts as the marks change.
    std::vector<int> rows;
    for (int row = 0; row < view.displayRowCount(); ++row)
        rows.push_back(view.queryRowAt(row));
    for (int row : rows) {
        // Row numbers from the view start at 0 and record numbers at 1, so row 0 is record 1.
        Query.setRecNo(row + 1);
        Query.edit();
        // The function receives the current mark and returns the new one, which lets the three
        // buttons share this loop.
        sel.setAsInteger(mark(sel.asInteger()));
        Query.post();
    }
    Query.gotoBookmark(remembered);
}

void TF_PesquisaGlobal5Report::b_SelecionarTodosClick() {
    setMarks([](int) { return 1; });
}

void TF_PesquisaGlobal5Report::b_DesmarcarTodosClick() {
    setMarks([](int) { return 0; });
}

void TF_PesquisaGlobal5Report::b_InverterSelecaoClick() {
    // Any value other than 0 counts as marked and becomes 0, so marks 1, 0, 1 turn into 0, 1, 0.
    setMarks([](int current) { return current == 0 ? 1 : 0; });
}
