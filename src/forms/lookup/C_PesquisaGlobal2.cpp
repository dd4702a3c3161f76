// The earlier lookup dialog's construction and handlers. Its search and ordering are the lookup
// dialog's (LookupDialog::searchQuery, orderQuery); Enter anywhere in the search panel searches and
// Enter in the grid accepts.
#include "forms/lookup/C_PesquisaGlobal2.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

using namespace qelta;

TF_PesquisaGlobal2* F_PesquisaGlobal2 = nullptr;

namespace {

QStringList operatorsContendoFirst() {
    return {QStringLiteral("Contendo"), QStringLiteral("Iniciado"), QStringLiteral("Finalizado"),
            QStringLiteral("="),        QStringLiteral("<"),        QStringLiteral("<="),
            QStringLiteral(">"),        QStringLiteral(">="),       QStringLiteral("<>")};
}

} // namespace

TF_PesquisaGlobal2::TF_PesquisaGlobal2(QWidget* owner)
    : LookupDialog(owner)
    , Query(QStringLiteral("Data_Base")) {
    setObjectName(QStringLiteral("F_PesquisaGlobal2"));
    resize(705, 440);
    buildControls();
    buildMenus();
    connect(B_OK, &QToolButton::clicked, this, [this] { guarded([this] { B_OKClick(); }); });
    connect(B_Cancela, &QToolButton::clicked, this,
            [this] { guarded([this] { B_CancelaClick(); }); });
    connect(B_Pesquisa, &QToolButton::clicked, this,
            [this] { guarded([this] { B_PesquisaClick(); }); });
    connect(DBGrid1, &QAbstractItemView::doubleClicked, this,
            [this] { guarded([this] { DBGrid1DblClick(); }); });
    connect(DBGrid1, &controls::DataGrid::titleClick, this,
            [this](int column) { guarded([this, column] { DBGrid1TitleClick(column); }); });
}

TF_PesquisaGlobal2::~TF_PesquisaGlobal2() {
    if (F_PesquisaGlobal2 == this)
        F_PesquisaGlobal2 = nullptr;
}

void TF_PesquisaGlobal2::buildControls() {
    ToolBar1 = new QWidget(this);
    ToolBar1->setFixedHeight(30);
    B_OK = speedButton(ToolBar1, QStringLiteral("&OK"));
    B_Cancela = speedButton(ToolBar1, QStringLiteral("&Cancela"));
    auto* bar = new QHBoxLayout(ToolBar1);
    bar->setContentsMargins(2, 2, 2, 2);
    bar->setSpacing(0);
    bar->addWidget(B_OK);
    bar->addWidget(B_Cancela);
    bar->addStretch(1);

    Panel1 = new QFrame(this);
    Panel1->setFixedHeight(51);
    buildSearchControls(Panel1, operatorsContendoFirst());
    QFont bold = ComboBox2->font();
    bold.setBold(true);
    ComboBox2->setFont(bold);
    ComboBox1->setGeometry(6, 3, 145, 22);
    ComboBox2->setGeometry(155, 3, 81, 22);
    Word_Search->setGeometry(240, 3, 250, 22);
    B_Pesquisa = speedButton(Panel1, QStringLiteral("&Pesquisar"), 90);
    B_Pesquisa->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    B_Pesquisa->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    B_Pesquisa->move(496, 1);
    RadioMaiuscula->setGeometry(6, 29, 90, 18);
    RadioMinuscula->setGeometry(100, 29, 90, 18);
    RadioIdentico->setGeometry(194, 29, 90, 18);

    DBGrid1 = new controls::DataGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setQuery(&Query);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolBar1);
    layout->addWidget(Panel1);
    layout->addWidget(DBGrid1, 1);
}

void TF_PesquisaGlobal2::buildMenus() {
    PopupMenu1 = new QMenu(this);
    Pesquisar1 = menuItem(PopupMenu1, QStringLiteral("&Pesquisar"), QKeySequence(Qt::Key_F3),
                          [this] { Pesquisar1Click(); });
    OK1 = menuItem(PopupMenu1, QStringLiteral("OK"), QKeySequence(Qt::Key_Return),
                   [this] { OK1Click(); });
    Cancela1 = menuItem(PopupMenu1, QStringLiteral("Cancela"), QKeySequence(Qt::Key_Escape),
                        [this] { Cancela1Click(); });
    attachMenu(PopupMenu1, this);
    attachMenu(PopupMenu1, DBGrid1);

    PopupMenu2 = new QMenu(this);
    Localizar1 = menuItem(PopupMenu2, QStringLiteral("&Localizar"), QKeySequence(Qt::Key_Return),
                          [this] { Localizar1Click(); });
    Panel1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Panel1, &QWidget::customContextMenuRequested, PopupMenu2,
            [this](const QPoint& at) { PopupMenu2->popup(Panel1->mapToGlobal(at)); });
    claimEnter(Panel1, Localizar1); // Enter in the search panel searches
}

qelta::Variant TF_PesquisaGlobal2::Open(const QString& SQL, int ResultField, int DefaultField,
                                        int DefaultOperator, pgStyle Style) {
    Query.close();
    Query.setSql(lookup::wrappedSql(QStringLiteral("SELECT * FROM ("), SQL, QStringLiteral(")")));
    Query.open();
    if (Style == pgWordSearch) {
        B_Pesquisa->show();
        Panel1->show();
        Pesquisar1->setEnabled(true);
        fillColumnList(Query, DefaultField); // a ROWID column included
        selectOperator(DefaultOperator);
    } else {
        B_Pesquisa->hide();
        Panel1->hide();
        Pesquisar1->setEnabled(false);
    }
    if (QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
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

void TF_PesquisaGlobal2::showEvent(QShowEvent* event) {
    LookupDialog::showEvent(event);
    guarded([this] { FormShow(); });
}

void TF_PesquisaGlobal2::FormShow() {
    if (!Panel1->isHidden())
        Word_Search->setFocus();
}

void TF_PesquisaGlobal2::B_OKClick() {
    accept();
}

void TF_PesquisaGlobal2::B_CancelaClick() {
    reject();
}

void TF_PesquisaGlobal2::OK1Click() {
    B_OKClick();
}

void TF_PesquisaGlobal2::Cancela1Click() {
    B_CancelaClick();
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
