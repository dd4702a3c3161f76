// The lookup dialog's construction and handlers. The query text is rebuilt by every call; a
// search rewrites the line after the WHERE marker and a title click the lines after the ORDER BY
// marker, so each replaces only its own part. A search or ordering the database refuses leaves the
// query closed and the grid empty; the error reaches the exception hook and the dialog stays open.
#include "forms/lookup/C_PesquisaGlobal5.h"

#include "core/Errors.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace qelta;

TF_PesquisaGlobal5* F_PesquisaGlobal5 = nullptr;

TF_PesquisaGlobal5::TF_PesquisaGlobal5(QWidget* owner)
    : LookupDialog(owner)
    , Query(QStringLiteral("Data_Base")) {
    setObjectName(QStringLiteral("F_PesquisaGlobal5"));
    resize(540, 438);
    buildToolBar();
    buildSearchPanel();
    DBGrid1 = new controls::DataGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setQuery(&Query);
    Query.afterOpen = [this](db::Query&) { QueryAfterOpen(); };

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Panel_ToolBar);
    layout->addWidget(Panel1);
    layout->addWidget(DBGrid1, 1);
    buildMenus();

    connect(B_OK, &QToolButton::clicked, this, [this] { guarded([this] { B_OKClick(); }); });
    connect(B_Cancela, &QToolButton::clicked, this,
            [this] { guarded([this] { B_CancelaClick(); }); });
    connect(B_Localiza, &QToolButton::clicked, this,
            [this] { guarded([this] { B_LocalizaClick(); }); });
    connect(Word_Search, &QLineEdit::textChanged, this,
            [this] { guarded([this] { Word_SearchChange(); }); });
    connect(DBGrid1, &QAbstractItemView::doubleClicked, this,
            [this] { guarded([this] { DBGrid1DblClick(); }); });
    connect(DBGrid1, &controls::DataGrid::titleClick, this,
            [this](int column) { guarded([this, column] { DBGrid1TitleClick(column); }); });
}

TF_PesquisaGlobal5::~TF_PesquisaGlobal5() {
    if (F_PesquisaGlobal5 == this)
        F_PesquisaGlobal5 = nullptr;
}

void TF_PesquisaGlobal5::buildToolBar() {
    Panel_ToolBar = new QFrame(this);
    Panel_ToolBar->setFixedHeight(37);
    Panel_ToolBar->setAutoFillBackground(true);
    QPalette white = Panel_ToolBar->palette();
    white.setColor(QPalette::Window, Qt::white);
    Panel_ToolBar->setPalette(white);
    ToolBar2 = new QWidget(Panel_ToolBar);
    B_OK = speedButton(ToolBar2, QStringLiteral("&OK"));
    QFont bold = B_OK->font();
    bold.setBold(true);
    B_OK->setFont(bold);
    QPalette navy = B_OK->palette();
    navy.setColor(QPalette::ButtonText, QColor(0, 0, 128));
    B_OK->setPalette(navy);
    B_Cancela = speedButton(ToolBar2, QStringLiteral("&Cancela"));
    auto* divider = new QFrame(ToolBar2);
    divider->setFrameStyle(QFrame::VLine | QFrame::Sunken);
    divider->setFixedSize(8, 26);
    B_Localiza = speedButton(ToolBar2, QStringLiteral("&Localizar"));
    B_Localiza->setToolTip(QStringLiteral("Localiza um registro"));
    B_Localiza->setEnabled(false);
    auto* bar = new QHBoxLayout(ToolBar2);
    bar->setContentsMargins(2, 2, 2, 2);
    bar->setSpacing(0);
    for (QWidget* w : std::initializer_list<QWidget*>{B_OK, B_Cancela, divider, B_Localiza})
        bar->addWidget(w);
    bar->addStretch(1);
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
    PopupMenu1 = new QMenu(this);
    Pesquisar1 = menuItem(PopupMenu1, QStringLiteral("&Localizar"), QKeySequence(Qt::Key_F3),
                          [this] { Pesquisar1Click(); });
    PopupMenu1->addSeparator();
    OK1 = menuItem(PopupMenu1, QStringLiteral("OK"), QKeySequence(Qt::Key_Return),
                   [this] { OK1Click(); });
    Cancela1 = menuItem(PopupMenu1, QStringLiteral("Cancela"), QKeySequence(Qt::Key_Escape),
                        [this] { Cancela1Click(); });
    attachMenu(PopupMenu1, this); // the form's menu, and the grid's
    attachMenu(PopupMenu1, DBGrid1);

    PopupMenu2 = new QMenu(this);
    Localizar1 = menuItem(PopupMenu2, QStringLiteral("Localizar"), QKeySequence(Qt::Key_Return),
                          [this] { Localizar1Click(); });
    Word_Search->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Word_Search, &QWidget::customContextMenuRequested, PopupMenu2,
            [this](const QPoint& at) { PopupMenu2->popup(Word_Search->mapToGlobal(at)); });
    claimEnter(Word_Search, Localizar1);
}

qelta::Variant TF_PesquisaGlobal5::Open(const QString& SQL, int ResultField, int DefaultField,
                                        int DefaultOperator, pgStyle Style,
                                        const QString& OrderField) {
    prepareOpen(SQL, DefaultField, DefaultOperator, Style, OrderField);
    Variant result = Variant::null();
    if (execModal() == Accepted && Query.active()) {
        try {
            result = Query.field(ResultField - 1).value();
        } catch (...) {
            Query.close();
            throw;
        }
    }
    Query.close();
    return result;
}

void TF_PesquisaGlobal5::prepareOpen(const QString& SQL, int DefaultField, int DefaultOperator,
                                     pgStyle Style, const QString& OrderField) {
    Query.close();
    Query.setSql(lookup::wrappedSql(QStringLiteral("SELECT * FROM ("), SQL, QStringLiteral(")"),
                                    OrderField));
    Query.open();
    if (Style == pgWordSearch) {
        B_Localiza->show();
        Panel1->show();
        Pesquisar1->setEnabled(true);
        fillColumnList(Query, DefaultField);
        dropRowidEntry();
        selectOperator(DefaultOperator);
        Tag = 1;
    } else {
        B_Localiza->hide();
        Panel1->hide();
        Pesquisar1->setEnabled(false);
        Tag = 0;
    }
}

void TF_PesquisaGlobal5::showEvent(QShowEvent* event) {
    LookupDialog::showEvent(event);
    guarded([this] { FormShow(); });
}

void TF_PesquisaGlobal5::FormShow() {
    if (Tag == 1) {
        Word_Search->setFocus();
        Word_Search->selectAll();
    } else {
        DBGrid1->setFocus();
    }
}

void TF_PesquisaGlobal5::QueryAfterOpen() {
    DBGrid1->hideColumnsNamed(QStringLiteral("ROWID"));
}

void TF_PesquisaGlobal5::B_OKClick() {
    accept();
}

void TF_PesquisaGlobal5::B_CancelaClick() {
    reject();
}

void TF_PesquisaGlobal5::OK1Click() {
    B_OKClick();
}

void TF_PesquisaGlobal5::DBGrid1DblClick() {
    B_OKClick();
}

void TF_PesquisaGlobal5::Cancela1Click() {
    B_CancelaClick();
}

void TF_PesquisaGlobal5::Pesquisar1Click() {
    B_LocalizaClick();
}

void TF_PesquisaGlobal5::Localizar1Click() {
    B_LocalizaClick();
    DBGrid1->setFocus();
}

void TF_PesquisaGlobal5::Word_SearchChange() {
    B_Localiza->setEnabled(!Word_Search->text().isEmpty());
}

void TF_PesquisaGlobal5::Word_SearchKeyDown(int key) {
    // Enter is claimed by the edit's own menu first, so the search runs once.
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        B_LocalizaClick();
}

void TF_PesquisaGlobal5::B_LocalizaClick() {
    searchQuery(Query);
    singleRowRule(Query, [this] { B_OKClick(); });
}

void TF_PesquisaGlobal5::DBGrid1TitleClick(int column) {
    orderQuery(Query, DBGrid1->queryModel()->column(column).fieldName);
}
