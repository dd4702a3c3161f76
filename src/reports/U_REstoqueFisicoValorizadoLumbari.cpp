// The EST026 window: its controls at their design positions, the keys and leave logic of its code
// fields, the lookups, the warehouse routines and the opening with the server-clock check. The
// run behind the report buttons is in U_REstoqueFisicoValorizadoLumbariRun.cpp.
#include "reports/U_REstoqueFisicoValorizadoLumbari.h"

#include "controls/DateEdit.h"
#include "core/Errors.h"
#include "data/U_Qelta.h"
#include "module/Application.h"
#include "module/MessageService.h"
#include "reports/EstoqueFiltros.h"
#include "reports/EstoqueIdade.h"
#include "reports/EstoqueLookups.h"

#include <algorithm>

#include <QButtonGroup>
#include <QCheckBox>
#include <QFocusEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QVBoxLayout>

using estoque::Campo;
using qelta::Variant;
using qelta::module::Application;
using qelta::module::MessageIcon;
using qelta::module::MessageService;

// Builds the filter window of the stock report, shows the description of each code typed or
// picked, and checks the filters before a run. The constructor creates the panels, then
// bindHandlers fills three tables (leave handlers, F3 buttons, accepted keys) that eventFilter and
// filterKey consult for each watched field. A lookup button writes the chosen code into its field
// and calls the field's leave handler, which fetches the description. A refused value shows a
// warning, takes the focus back and throws qelta::Abort, which ends the calling handler or run.
// The company field leads the warehouse field: leaving it loads that company's default warehouse
// again.
TF_REstoqueFisicoValorizadoLumbari* F_REstoqueFisicoValorizadoLumbari = nullptr;

namespace {

// The backspace character is listed because filterKey tests it like a typed one; without it
// Backspace would do nothing in the fields that use this set.
const QString Digits = QStringLiteral("0123456789\b");
// The minus sign is needed for -1, which the chamber and contract fields read as "none".
const QString SignedDigits = QStringLiteral("-0123456789\b");

// The columns of the filter panel in pixels: captions end at 118, code fields run from 123 to 194,
// lookup buttons from 196 to 217, descriptions from 220 to 542. Widening one means moving those to
// its right.
const int CaptionRight = 118;
const int CodeX = 123;
const int CodeWidth = 71;
const int ButtonX = 196;
const int DescriptionX = 220;

QLabel* captionLabel(QWidget* parent, const QString& text, int y) {
    auto* l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setGeometry(CaptionRight - 110, y, 110, 21);
    return l;
}

QLabel* descriptionLabel(QWidget* parent, const QString& text, int y) {
    auto* l = new QLabel(text, parent);
    QFont f(QStringLiteral("MS Sans Serif"), 8);
    f.setBold(true);
    l->setFont(f);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, QColor(0, 0, 128));
    l->setPalette(pal);
    l->setGeometry(DescriptionX, y, 322, 21);
    l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return l;
}

QLineEdit* codeEdit(QWidget* parent, const QString& text, int y, int width = CodeWidth) {
    auto* e = new QLineEdit(text, parent);
    e->setGeometry(CodeX, y, width, 21);
    return e;
}

TSpeedButton* lookupButton(QWidget* parent, int x, int y) {
    auto* b = new TSpeedButton(parent);
    b->setText(QStringLiteral("..."));
    b->setGeometry(x, y, 21, 21);
    return b;
}

// A check box whose caption stands left of the box, in the caption column.
QCheckBox* captionCheckBox(QWidget* parent, const QString& text, int y) {
    auto* c = new QCheckBox(text, parent);
    // Mirroring the layout puts the box at the right end, so its caption lines up with the labels.
    // The width of 112 ends it at 120, just short of the code column at 123.
    c->setLayoutDirection(Qt::RightToLeft);
    c->setGeometry(CaptionRight - 110, y, 110 + 2, 21);
    return c;
}

QFrame* topPanel(QWidget* parent, int height) {
    auto* p = new QFrame(parent);
    p->setFixedHeight(height);
    return p;
}

QPlainTextEdit* memo(QWidget* parent, int y) {
    auto* m = new QPlainTextEdit(parent);
    m->setGeometry(CodeX, y, 71, 58);
    m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Without this a Tab would be typed into the memo and the tab order would stop there.
    m->setTabChangesFocus(true);
    return m;
}

void warning(const QString& text) {
    MessageService::messageDlg(text, MessageIcon::Warning);
}

QString trimmedText(const QLineEdit* e) {
    return e->text().trimmed();
}

// The field's text as a whole number, as the conversion of a text to an integer does: blanks
// around it are allowed, anything else fails with the conversion error.
int toInteger(const QString& text) {
    bool ok = false;
    // toInt also fails on an empty text and on a number outside the int range, such as 3000000000,
    // so both end in the conversion error. Unlike inteiro, this function knows no field: it shows
    // no warning and moves no focus.
    const int n = text.trimmed().toInt(&ok);
    if (!ok)
        throw qelta::ConversionError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return n;
}

} // namespace

// The global follows the newest window; an earlier one stays open but is no longer reachable
// through it.
TF_REstoqueFisicoValorizadoLumbari* CriaREstoqueFisicoValorizadoLumbari(QWidget* owner) {
    auto* form = TF_Print_Form5::Create<TF_REstoqueFisicoValorizadoLumbari>(owner);
    F_REstoqueFisicoValorizadoLumbari = form;
    return form;
}

// The layouts receive the heading and the logo as callables, so both can be worked out when a
// layout asks for them, with the filters as they stand then. The controls do not exist yet while
// these members are initialised.
TF_REstoqueFisicoValorizadoLumbari::TF_REstoqueFisicoValorizadoLumbari(QWidget* owner)
    : TF_Print_Form5(owner)
    , Q_Linha(QStringLiteral("Data_Base"))
    , Layout_Linha(
          Q_Linha, [this] { return cabecalho(); }, [] { return LogotipoEmpresa(); })
    , Q_Idade(QStringLiteral("Data_Base"))
    , Layout_Idade(
          Q_Idade, [this] { return cabecalho(); }, [] { return LogotipoEmpresa(); }) {
    setObjectName(QStringLiteral("F_REstoqueFisicoValorizadoLumbari"));
    setWindowTitle(QStringLiteral("EST026 - Estoque Físico Valorizado"));
    setClientSize(597, 588);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 37, 0, 0);
    column->setSpacing(0);
    buildFilterPanel();
    buildListingPanels();
    buildOptionsPanel();
    column->addWidget(pnlFiltro);
    column->addWidget(pnlChekCamara);
    column->addWidget(pnlListarCaixasProducaoBloqueada);
    // Stretch 1 gives this panel the height that is left: 588 - 37 - 397 - 18 - 18 = 118 pixels,
    // enough for the 80 of Pnl_Opcao.
    column->addWidget(pnlquebra, 1);

    // The tab order and the handler tables store control pointers, so the panels must be complete
    // by now. The check boxes are connected after they got their initial ticks, so building the
    // window runs none of their handlers.
    setTabOrder();
    bindHandlers();
    connectCheckBoxes();
    buildQuery();
}

// Exibe deletes a modal window itself and so ends here too. The global is cleared only if no newer
// window has taken it over.
TF_REstoqueFisicoValorizadoLumbari::~TF_REstoqueFisicoValorizadoLumbari() {
    if (F_REstoqueFisicoValorizadoLumbari == this)
        F_REstoqueFisicoValorizadoLumbari = nullptr;
}

// --- construction

QWidget* TF_REstoqueFisicoValorizadoLumbari::codeRow(int y, QLabel*& caption, const QString& text,
                                                     QLineEdit*& field, TSpeedButton*& button,
                                                     int buttonX, QLabel*& description,
                                                     const QString& initialDescription) {
    // Creates one row of the panel and stores its four controls in the members passed by
    // reference. pnlFiltro must exist already, since it becomes their parent. The button position
    // is a parameter because the contract row puts its button at 193 instead of ButtonX.
    caption = captionLabel(pnlFiltro, text, y);
    field = codeEdit(pnlFiltro, QStringLiteral("0"), y);
    button = lookupButton(pnlFiltro, buttonX, y);
    description = descriptionLabel(pnlFiltro, initialDescription, y);
    return field;
}

void TF_REstoqueFisicoValorizadoLumbari::buildFilterPanel() {
    pnlFiltro = topPanel(this, 397);
    pnlFiltro->setObjectName(QStringLiteral("pnlFiltro"));
    const QString todas = QStringLiteral("<Todas>");
    const QString todos = QStringLiteral("<Todos>");
    // Rows are 22 pixels apart, from 6 for the company to 6 + 6 * 22 = 138 for the product. A new
    // row means shifting the fixed positions of those below it.
    codeRow(6, Label2, QStringLiteral("Empresa"), edt_empresa, btn_empresa, ButtonX, Label4, todas);
    codeRow(28, lblAlmoxarifado, QStringLiteral("Almoxarifado"), Edt_Almoxarifado, b_almoxarifado,
            ButtonX, lbl_AlmoxarifadoDescricao, QString());
    codeRow(50, Label3, QStringLiteral("Linha de Produto"), edLinha, b_Linha, ButtonX, lblLinha,
            todas);
    edLinha->setMaxLength(10);
    codeRow(72, Label1, QStringLiteral("Câmara"), edCamara, b_Camara, ButtonX, lblCamara, todas);
    codeRow(94, Label5, QStringLiteral("Contrato"), edContrato, b_Contrato, 193, lblContrato,
            todos);
    codeRow(116, lblConservacao, QStringLiteral("Tipo Conservação"), edtConservacao, btnConservacao,
            ButtonX, txtConservacao, todos);
    codeRow(138, Label6, QStringLiteral("Código Produto"), EdtProduto, SpeedButton1, ButtonX,
            Label8, todos);

    // The mix row starts switched off, in the state ckbMixProdutoClick gives it when the box is
    // cleared. It has to be set here because that handler runs on a change only, and the box
    // starts unticked.
    ckbMixProduto = captionCheckBox(pnlFiltro, QStringLiteral("Mix de Produto"), 160);
    edtMixProduto = codeEdit(pnlFiltro, QString(), 160);
    edtMixProduto->setReadOnly(true);
    edtMixProduto->setBackgroundRole(QPalette::Button);
    btnMixProduto = lookupButton(pnlFiltro, ButtonX, 160);
    btnMixProduto->setEnabled(false);
    txtMixProduto = descriptionLabel(pnlFiltro, QString(), 160);
    txtMixProduto->hide();

    lblSIF = captionLabel(pnlFiltro, QStringLiteral("SIF"), 184);
    MemoSIF = memo(pnlFiltro, 184);

    lblTipoProduto = captionLabel(pnlFiltro, QStringLiteral("Tipo Produto"), 246);
    // The table holds the addresses of the member pointers, so the loop below can create each box
    // and store it in its member.
    const std::pair<QCheckBox**, QString> kinds[] = {
        {&chkTendal, QStringLiteral("Tendal")},
        {&chkDesossa, QStringLiteral("Desossa")},
        {&chkMiudos, QStringLiteral("Miúdos")},
        {&chkSubProduto, QStringLiteral("Sub-Produto")}};
    // Side by side, 82 pixels apart unless a caption needs more: a box never cuts its caption.
    int x = CodeX;
    for (const auto& [box, caption] : kinds) {
        *box = new QCheckBox(caption, pnlFiltro);
        (*box)->setChecked(true);
        // With captions that fit in 80 pixels the boxes start at 123, 205, 287 and 369; a wider
        // caption pushes the following ones to the right.
        const int width = std::max(80, (*box)->sizeHint().width());
        (*box)->setGeometry(x, 246, width, 21);
        x += width + 2;
    }

    ckbDataBase = captionCheckBox(pnlFiltro, QStringLiteral("       Data Base"), 268);
    edtDataBase = new TDateEdit(pnlFiltro);
    edtDataBase->setGeometry(CodeX, 268, 160, 21);
    // Matches the unticked box beside it; ckbDataBaseClick enables the date.
    edtDataBase->setEnabled(false);

    Chk_Periodo = captionCheckBox(pnlFiltro, QStringLiteral("Data Produção"), 290);
    DT_Inicial = new TDateEdit(pnlFiltro);
    DT_Inicial->setGeometry(CodeX, 290, 108, 21);
    Label7 = new QLabel(QStringLiteral("a"), pnlFiltro);
    Label7->setGeometry(CodeX + 112, 290, 10, 21);
    DT_Final = new TDateEdit(pnlFiltro);
    DT_Final->setGeometry(CodeX + 124, 290, 108, 21);
    DT_Inicial->setEnabled(false);
    DT_Final->setEnabled(false);

    Label9 = captionLabel(pnlFiltro, QStringLiteral("Dias Estoque"), 312);
    EdtDiasEstoqueIni = codeEdit(pnlFiltro, QStringLiteral("0"), 312);
    Label10 = new QLabel(QStringLiteral("à"), pnlFiltro);
    Label10->setGeometry(CodeX + CodeWidth + 4, 312, 10, 21);
    // The two defaults, 0 and 9999, form a range that ValidaDiasEstoque accepts as it stands.
    EdtDiasEstoqueFim = new QLineEdit(QStringLiteral("9999"), pnlFiltro);
    EdtDiasEstoqueFim->setGeometry(CodeX + CodeWidth + 16, 312, CodeWidth, 21);

    Label11 = captionLabel(pnlFiltro, QStringLiteral("Espécie Movimento"), 335);
    edtEspecieMovimento = memo(pnlFiltro, 335);
    btnEspecieMovimento = lookupButton(pnlFiltro, ButtonX, 335);

    // The creating helpers set no object name, so a control that is to be found by name has to be
    // entered here by hand.
    const std::pair<QObject*, const char*> names[] = {
        {edt_empresa, "edt_empresa"},
        {btn_empresa, "btn_empresa"},
        {Label4, "Label4"},
        {Edt_Almoxarifado, "Edt_Almoxarifado"},
        {b_almoxarifado, "b_almoxarifado"},
        {lbl_AlmoxarifadoDescricao, "lbl_AlmoxarifadoDescricao"},
        {edLinha, "edLinha"},
        {b_Linha, "b_Linha"},
        {lblLinha, "lblLinha"},
        {edCamara, "edCamara"},
        {b_Camara, "b_Camara"},
        {lblCamara, "lblCamara"},
        {edContrato, "edContrato"},
        {b_Contrato, "b_Contrato"},
        {lblContrato, "lblContrato"},
        {edtConservacao, "edtConservacao"},
        {btnConservacao, "btnConservacao"},
        {txtConservacao, "txtConservacao"},
        {EdtProduto, "EdtProduto"},
        {SpeedButton1, "SpeedButton1"},
        {Label8, "Label8"},
        {ckbMixProduto, "ckbMixProduto"},
        {edtMixProduto, "edtMixProduto"},
        {btnMixProduto, "btnMixProduto"},
        {txtMixProduto, "txtMixProduto"},
        {MemoSIF, "MemoSIF"},
        {chkTendal, "chkTendal"},
        {chkDesossa, "chkDesossa"},
        {chkMiudos, "chkMiudos"},
        {chkSubProduto, "chkSubProduto"},
        {ckbDataBase, "ckbDataBase"},
        {edtDataBase, "edtDataBase"},
        {Chk_Periodo, "Chk_Periodo"},
        {DT_Inicial, "DT_Inicial"},
        {DT_Final, "DT_Final"},
        {EdtDiasEstoqueIni, "EdtDiasEstoqueIni"},
        {EdtDiasEstoqueFim, "EdtDiasEstoqueFim"},
        {edtEspecieMovimento, "edtEspecieMovimento"},
        {btnEspecieMovimento, "btnEspecieMovimento"},
    };
    for (const auto& [object, name] : names)
        object->setObjectName(QString::fromLatin1(name));
}

void TF_REstoqueFisicoValorizadoLumbari::buildListingPanels() {
    pnlChekCamara = topPanel(this, 18);
    chkListarSomenteCaixasDisponivel = new QCheckBox(
        QStringLiteral("Listar Somente Caixas em Câmaras Disponíveis para Venda"), pnlChekCamara);
    chkListarSomenteCaixasDisponivel->setGeometry(CodeX, 0, 400, 17);
    chkListarSomenteCaixasDisponivel->setObjectName(
        QStringLiteral("chkListarSomenteCaixasDisponivel"));
    pnlListarCaixasProducaoBloqueada = topPanel(this, 18);
    ckbListarCaixasProducaoBloqueada =
        new QCheckBox(QStringLiteral("Listar Caixas com Produção \"Bloqueada\""),
                      pnlListarCaixasProducaoBloqueada);
    ckbListarCaixasProducaoBloqueada->setGeometry(CodeX, 0, 400, 17);
    ckbListarCaixasProducaoBloqueada->setObjectName(
        QStringLiteral("ckbListarCaixasProducaoBloqueada"));
}

void TF_REstoqueFisicoValorizadoLumbari::buildOptionsPanel() {
    pnlquebra = new QFrame(this);
    Pnl_Opcao = new QFrame(pnlquebra);
    // Three items: the panel is as tall as they need, and the options panel below the listing
    // panels has the room.
    Pnl_Opcao->setGeometry(0, 0, 597, 80);
    lblValoracao = captionLabel(Pnl_Opcao, QStringLiteral("Opções"), 8);
    rdgOpcoesAnaliticoSintetico = new QWidget(Pnl_Opcao);
    rdgOpcoesAnaliticoSintetico->setObjectName(QStringLiteral("rdgOpcoesAnaliticoSintetico"));
    rdgOpcoesAnaliticoSintetico->setGeometry(CodeX, 4, 329, 61);
    rdgOpcoes = new QButtonGroup(rdgOpcoesAnaliticoSintetico);
    const QString items[] = {
        QStringLiteral("Sintético (por Produto)"),
        QStringLiteral("Analítico (por Produto e Fornecedor"),
        estoque::textoIdade(estoque::TextoIdade::Opcao, estoque::idiomaAtivo())};
    // The index serves as the button id, and opcaoRelatorio returns it: 0 synthetic, 1 analytic, 2
    // ageing. The order of items is therefore part of the meaning. The last item ends at 2 + 19 *
    // 2 + 19 = 59, inside the 61 pixels of its container.
    for (int i = 0; i < 3; ++i) {
        auto* item = new QRadioButton(items[i], rdgOpcoesAnaliticoSintetico);
        item->setGeometry(4, 2 + 19 * i, 320, 19);
        rdgOpcoes->addButton(item, i);
    }
    // One tab stop for the choice, on the item chosen; the arrow keys move between the items.
    connect(rdgOpcoes, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        rdgOpcoes->button(id)->setFocusPolicy(checked ? Qt::StrongFocus : Qt::ClickFocus);
    });
    // Items 1 and 2 have not been toggled yet, so the slot above has not run for them and their
    // focus policy is set by hand. Item 0 is ticked after the connection, so the slot makes it the
    // tab stop.
    rdgOpcoes->button(1)->setFocusPolicy(Qt::ClickFocus);
    rdgOpcoes->button(2)->setFocusPolicy(Qt::ClickFocus);
    rdgOpcoes->button(0)->setChecked(true);
}

// The group is exclusive and item 0 is ticked during construction, so the result is 0, 1 or 2;
// with nothing ticked Qt would return -1.
int TF_REstoqueFisicoValorizadoLumbari::opcaoRelatorio() const {
    return rdgOpcoes->checkedId();
}

// An index without a button leaves the choice as it is. Ticking from code still emits idToggled,
// so the tab stop moves along.
void TF_REstoqueFisicoValorizadoLumbari::setOpcaoRelatorio(int itemIndex) {
    if (QAbstractButton* item = rdgOpcoes->button(itemIndex))
        item->setChecked(true);
}

void TF_REstoqueFisicoValorizadoLumbari::setTabOrder() {
    // The lookup buttons are not in this chain; F3 in the field does their work from the keyboard.
    // A new field has to be inserted here at its place, or it keeps the position Qt gave it when
    // it was created.
    const QList<QWidget*> order = {edt_empresa,
                                   Edt_Almoxarifado,
                                   edLinha,
                                   edCamara,
                                   edContrato,
                                   edtConservacao,
                                   EdtProduto,
                                   ckbMixProduto,
                                   edtMixProduto,
                                   MemoSIF,
                                   chkTendal,
                                   chkDesossa,
                                   chkMiudos,
                                   chkSubProduto,
                                   ckbDataBase,
                                   edtDataBase,
                                   Chk_Periodo,
                                   DT_Inicial,
                                   DT_Final,
                                   EdtDiasEstoqueIni,
                                   EdtDiasEstoqueFim,
                                   edtEspecieMovimento,
                                   chkListarSomenteCaixasDisponivel,
                                   ckbListarCaixasProducaoBloqueada,
                                   rdgOpcoes->button(0),
                                   rdgOpcoes->button(1),
                                   rdgOpcoes->button(2)};
    // The class name is needed because this method has the same name and hides Qt's static
    // function. Each call puts one control right after its predecessor, so the pairs must be
    // linked from first to last.
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

void TF_REstoqueFisicoValorizadoLumbari::bindHandlers() {
    using Self = TF_REstoqueFisicoValorizadoLumbari;
    // Turns a member handler into the callable form used by OnClick and the leave table. The inner
    // lambda copies the member pointer, because it lives on after bindHandlers has returned.
    auto bind = [this](void (Self::*handler)(QObject*)) {
        return [this, handler](QObject* sender) { (this->*handler)(sender); };
    };
    // The report buttons are bound before the base's creation hook captures them.
    B_Visualiza->OnClick = bind(&Self::Imprime_Visualiza);
    B_Imprime->OnClick = bind(&Self::Imprime_Visualiza);
    OnShow = bind(&Self::FormShow);

    // One row per field that has a lookup button: field, button, click handler, leave handler and
    // accepted characters. An empty last entry means that typing is not filtered, as for the
    // company, whose text is checked by inteiro when it is left.
    const std::tuple<QWidget*, TSpeedButton*, void (Self::*)(QObject*), void (Self::*)(QObject*),
                     QString>
        fields[] = {
            {edt_empresa, btn_empresa, &Self::btn_empresaClick, &Self::edt_empresaExit, {}},
            {Edt_Almoxarifado,
             b_almoxarifado,
             &Self::b_almoxarifadoClick,
             &Self::Edt_AlmoxarifadoExit,
             {}},
            {edLinha, b_Linha, &Self::b_LinhaClick, &Self::edLinhaExit, Digits},
            {edCamara, b_Camara, &Self::b_CamaraClick, &Self::edCamaraExit, SignedDigits},
            {edContrato, b_Contrato, &Self::b_ContratoClick, &Self::edContratoExit, SignedDigits},
            {edtConservacao, btnConservacao, &Self::btnConservacaoClick, &Self::edtConservacaoExit,
             SignedDigits},
            {EdtProduto, SpeedButton1, &Self::SpeedButton1Click, &Self::EdtProdutoExit, {}},
            {edtMixProduto, btnMixProduto, &Self::btnMixProdutoClick, &Self::edtMixProdutoExit, {}},
            {edtEspecieMovimento,
             btnEspecieMovimento,
             &Self::btnEspecieMovimentoClick,
             &Self::edtEspecieMovimentoExit,
             {}},
        };
    for (const auto& [field, button, click, exit, accepted] : fields) {
        button->OnClick = bind(click);
        exitHandlers_.emplace_back(field, bind(exit));
        f3Buttons_.emplace_back(field, button);
        if (!accepted.isEmpty())
            keyFilters_.emplace_back(field, accepted);
        // eventFilter receives the events of this field only because of this call; without it the
        // leave handler, F3 and the key filter would not work for it.
        field->installEventFilter(this);
    }
    // The day fields have no lookup button, so they are bound apart from the table and get no F3
    // entry.
    for (QWidget* days :
         {static_cast<QWidget*>(EdtDiasEstoqueIni), static_cast<QWidget*>(EdtDiasEstoqueFim)}) {
        keyFilters_.emplace_back(days, SignedDigits);
        days->installEventFilter(this);
    }
    exitHandlers_.emplace_back(EdtDiasEstoqueIni, bind(&Self::EdtDiasEstoqueIniExit));
    exitHandlers_.emplace_back(EdtDiasEstoqueFim, bind(&Self::EdtDiasEstoqueFimExit));
    const std::pair<TDateEdit*, Campo> dates[] = {{edtDataBase, Campo::DataBase},
                                                  {DT_Inicial, Campo::DataProducaoInicial},
                                                  {DT_Final, Campo::DataProducaoFinal}};
    for (const auto& [date, campo] : dates) {
        // The names of a structured binding cannot be captured directly in C++17, hence the copies
        // made in the capture list.
        exitHandlers_.emplace_back(
            date, [this, date = date, campo = campo](QObject*) { dataSaida(date, campo); });
        date->installEventFilter(this);
    }
}

void TF_REstoqueFisicoValorizadoLumbari::connectCheckBoxes() {
    using Self = TF_REstoqueFisicoValorizadoLumbari;
    // A check box's click handler runs whenever its state changes, from the mouse or from code.
    const std::pair<QCheckBox*, void (Self::*)(QObject*)> boxes[] = {
        {ckbMixProduto, &Self::ckbMixProdutoClick}, {chkTendal, &Self::chkTendalClick},
        {chkDesossa, &Self::chkDesossaClick},       {chkMiudos, &Self::chkMiudosClick},
        {chkSubProduto, &Self::chkSubProdutoClick}, {ckbDataBase, &Self::ckbDataBaseClick},
        {Chk_Periodo, &Self::Chk_PeriodoClick},
    };
    for (const auto& [box, handler] : boxes)
        connect(box, &QCheckBox::toggled, this, [this, box = box, handler = handler] {
            // The handler runs inside guard because it is called from a Qt signal, which an
            // exception must not leave.
            Application::instance().guard(box, [&] { (this->*handler)(box); });
        });
    // idClicked reports clicks by the user, so unlike the toggled connections above it does not
    // fire when setOpcaoRelatorio changes the choice.
    connect(rdgOpcoes, &QButtonGroup::idClicked, this, [this] {
        Application::instance().guard(rdgOpcoes,
                                      [this] { rdgOpcoesAnaliticoSinteticoClick(rdgOpcoes); });
    });
}

// --- keys and focus

bool TF_REstoqueFisicoValorizadoLumbari::filterKey(QObject* watched, QEvent* event) {
    // Returns true to swallow the key and false to let it go on. The cast holds because
    // eventFilter calls this for KeyPress events alone. F3 in a field without a button falls
    // through and ends as an untyped key.
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_F3) {
        for (const auto& [field, button] : f3Buttons_)
            if (field == watched) {
                Application::instance().guard(button, [b = button] { b->Click(); });
                return true;
            }
    }
    // The memo would otherwise start a new line on Enter. The lines it gets from the lookup are
    // added by btnEspecieMovimentoClick.
    if (watched == edtEspecieMovimento &&
        (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
        focusNextPrevChild(true); // Enter leaves the species memo as Tab does
        return true;
    }
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false; // a shortcut, not a typed character
    const QString text = key->text();
    if (text.size() != 1 || (text[0].category() == QChar::Other_Control && text[0] != u'\b'))
        return false; // not a typed character: navigation, shortcuts, paste
    // In edCamara an "a" is swallowed and "-" passes; in edLinha "-" is swallowed as well. A field
    // absent from the table takes any character. Pasted text does not come through here, which is
    // why inteiro and real check the whole text again.
    for (const auto& [field, accepted] : keyFilters_)
        if (field == watched)
            return !accepted.contains(text[0]);
    return false;
}

bool TF_REstoqueFisicoValorizadoLumbari::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
        // Keys watched on the window itself are left to the base class; the tables know nothing
        // but the fields.
        if (watched != this && filterKey(watched, event))
            return true;
        break;
    case QEvent::FocusIn:
        entered_ = watched;
        if (watched == edtEspecieMovimento)
            edtEspecieMovimentoEnter(watched);
        break;
    case QEvent::FocusOut: {
        // The leave logic runs when the focus goes to another control of this window, not when a
        // dialog or a menu opens over it; and only for a field that had the focus: one that
        // refuses its value takes the focus back before the field Tab was going to ever gets it.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // Leaving before entered_ is touched keeps the field marked as entered, so its check still
        // runs when the focus later moves to another control.
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
            break;
        if (watched != entered_)
            break;
        // Cleared before the handler runs: a refusal calls setFocus on the same field, and its
        // FocusIn sets entered_ again. Clearing it afterwards would erase that mark, and the next
        // attempt to leave would skip the check.
        entered_ = nullptr;
        for (const auto& [field, handler] : exitHandlers_)
            if (field == watched)
                Application::instance().guard(watched, [&, h = handler] { h(watched); });
        break;
    }
    default:
        break;
    }
    return TF_Print_Form5::eventFilter(watched, event); // QDialog's
}

// --- opening

void TF_REstoqueFisicoValorizadoLumbari::Exibe(bool Modal) {
    // A window that is not modal is shown at once, without the clock check, and is not deleted
    // here.
    if (!Modal) {
        show();
        return;
    }
    // Deletes the window on each way out of the modal path: after the dialog, after the clock
    // warning, or when reading the server time throws. The window must therefore be on the heap,
    // and the caller must not use its pointer after Exibe(true).
    struct Destroy {
        TF_REstoqueFisicoValorizadoLumbari* form;
        ~Destroy() { delete form; }
    } destroy{this};
    const qelta::DateTime servidor = DataHoraServidor();
    const qelta::DateTime local = qelta::now();
    // Times count in days, so 0.125 is three hours either way. With the server at 12:00, a local
    // clock at 08:50 is refused, since 09:00 is later, while one at 09:10 goes on.
    if (servidor - 0.125 > local || servidor + 0.125 < local) {
        warning(QStringLiteral("Data/hora do servidor é muito diferente do computador local."));
        return;
    }
    exec();
}

void TF_REstoqueFisicoValorizadoLumbari::FormShow(QObject* sender) {
    TF_Print_Form5::FormShow(sender);
    // Each show puts the session's company back in the field, over whatever was typed before.
    edt_empresa->setText(EmpresaAtual().toString());
    // Setting a text moves no focus, so the leave handler is called directly to fill in the
    // company's name.
    edt_empresaExit(sender);
    CarregaAlmoxarifadoPadrao(edt_empresa->text());
}

// --- lookups

void TF_REstoqueFisicoValorizadoLumbari::pesquisaCodigo(
    QLineEdit* field, TSpeedButton* button, const QString& sql, int defaultOperator,
    void (TF_REstoqueFisicoValorizadoLumbari::*exit)(QObject*)) {
    // Shared by the single-code lookups. A null result leaves field and description untouched.
    // Otherwise the code is written and the field's leave handler is called by hand, because
    // setText causes no focus change; it validates and describes the code just as if it had been
    // typed.
    const Variant result = estoque::pesquisaGlobal(sql, defaultOperator);
    if (result.isNull())
        return;
    field->setText(result.toString());
    (this->*exit)(button);
}

void TF_REstoqueFisicoValorizadoLumbari::btn_empresaClick(QObject* /*sender*/) {
    // The list is limited to the companies for which qelta.permissao_empresa returns 1.
    pesquisaCodigo(edt_empresa, btn_empresa,
                   QStringLiteral("select codigo_empresa \"Código Empresa\", razao_social \"Razão "
                                  "Social\" from qelta_fis.empresa  where "
                                  "qelta.permissao_empresa(empresa.codigo_empresa) = 1"),
                   1, &TF_REstoqueFisicoValorizadoLumbari::edt_empresaExit);
}

void TF_REstoqueFisicoValorizadoLumbari::b_LinhaClick(QObject* /*sender*/) {
    edLinha->setFocus();
    // The added row '0' stands for all lines, the value edLinhaExit labels "<Todas>".
    pesquisaCodigo(edLinha, b_Linha,
                   QStringLiteral("SELECT /*PRG# 8303*/ * from( select codigo_linha \"Código\",   "
                                  "     descricao  \"Linha\"   from qelta_ven.linha  union all "
                                  "select '0' \"Código\",        ' <Todas>' \"Linha\"   from dual "
                                  ") order by \"Linha\"  "),
                   1, &TF_REstoqueFisicoValorizadoLumbari::edLinhaExit);
}

void TF_REstoqueFisicoValorizadoLumbari::b_CamaraClick(QObject* /*sender*/) {
    edCamara->setFocus();
    // The two added rows offer the special codes 0 and -1 that edCamaraExit understands. Their
    // leading blanks, two for "<Todas>" and one for "<Sem Câmara>", sort them in that order ahead
    // of the real names under a binary sort.
    pesquisaCodigo(
        edCamara, b_Camara,
        QStringLiteral("SELECT /*PRG# 8303*/ * from( select codigo_camara \"Código\",        "
                       "descricao||' - '||codigo_camara \"Câmara\" , numero_camara \"Número "
                       "Câmara\"   from qelta_mat.camara  union all select 0 \"Id\",        '  "
                       "<Todas>' \"Câmara\" ,0 \"Número Câmara\"   from dual  union all select -1 "
                       "\"Id\",        ' <Sem Câmara>' \"Câmara\" ,0 \"Número Câmara\"  from dual "
                       ") order by \"Câmara\"  "),
        1, &TF_REstoqueFisicoValorizadoLumbari::edCamaraExit);
}

QString TF_REstoqueFisicoValorizadoLumbari::sqlContrato() const {
    // Reading the company through inteiro means that a bad one is refused before any search opens,
    // and that only a number enters the SQL text. Company 3 gives decode(3,0,codigo_empresa,3),
    // which is 3; company 0 compares the column with itself, so the company does not restrict the
    // list.
    const int empresa = inteiro(edt_empresa, Campo::Empresa);
    return QStringLiteral("SELECT /*PRG# 8303*/ * from( select id_ordem_venda \"Id\",        "
                          "substr(descricao,1,55) \"Ordem venda\",        "
                          "numero_referencia_cliente \"Número ref.\"   from qelta_ven.ordem_venda "
                          "  where codigo_empresa = decode(%1,0,codigo_empresa,%1)  union all "
                          "select 0 \"Id\",        '  <Todos>' \"Ordem venda\",        ' ' "
                          "\"Número ref.\"   from dual  union all select -1 \"Id\",        ' <Sem "
                          "Contrato>' \"Ordem venda\",        ' ' \"Número ref.\"   from dual ) "
                          "order by \"Ordem venda\"  ")
        .arg(empresa);
}

void TF_REstoqueFisicoValorizadoLumbari::b_ContratoClick(QObject* /*sender*/) {
    edContrato->setFocus();
    pesquisaCodigo(edContrato, b_Contrato, sqlContrato(), 1,
                   &TF_REstoqueFisicoValorizadoLumbari::edContratoExit);
}

void TF_REstoqueFisicoValorizadoLumbari::btnConservacaoClick(QObject* /*sender*/) {
    edtConservacao->setFocus();
    pesquisaCodigo(edtConservacao, btnConservacao,
                   QStringLiteral("select id_tipo_conservacao \"Código\",          descricao      "
                                  "     \"Descrição\"  from qelta_ven.tipo_conservacao        "
                                  "order by id_tipo_conservacao          "),
                   3, &TF_REstoqueFisicoValorizadoLumbari::edtConservacaoExit);
}

QString TF_REstoqueFisicoValorizadoLumbari::sqlProduto() const {
    QString sql = QStringLiteral("select p.codigo_produto \"Código Produto\",        p.descricao "
                                 "\"Descrição\"   from qelta_ven.produto p,        qelta_ven.linha "
                                 "l  where l.sequencial_linha = p.sequencial_linha ");
    if (edLinha->text() != u"0")
        sql += QStringLiteral("   and l.codigo_linha = %1 ").arg(inteiro(edLinha, Campo::Linha));
    if (edtConservacao->text() != u"0")
        sql += QStringLiteral("   and p.id_tipo_conservacao = %1 ")
                   .arg(inteiro(edtConservacao, Campo::Conservacao));
    return QStringLiteral("select * from ( ") + sql +
           QStringLiteral(" union all select '0' \"Código Produto\",        '<Todos>' "
                          "\"Descrição\"   from dual ) order by \"Código Produto\" ");
}

void TF_REstoqueFisicoValorizadoLumbari::SpeedButton1Click(QObject* /*sender*/) {
    pesquisaCodigo(EdtProduto, SpeedButton1, sqlProduto(), 1,
                   &TF_REstoqueFisicoValorizadoLumbari::EdtProdutoExit);
}

void TF_REstoqueFisicoValorizadoLumbari::btnMixProdutoClick(QObject* /*sender*/) {
    pesquisaCodigo(edtMixProduto, btnMixProduto,
                   QStringLiteral("SELECT pm.id_produto_mix \"Código\",        pm.descricao "
                                  "\"Descrição\"    FROM qelta_ven.produto_mix pm  ORDER BY "
                                  "pm.id_produto_mix ASC"),
                   1, &TF_REstoqueFisicoValorizadoLumbari::edtMixProdutoExit);
}

void TF_REstoqueFisicoValorizadoLumbari::b_almoxarifadoClick(QObject* /*sender*/) {
    // Does not use pesquisaCodigo, because PesquisaAlmoxarifado with its last argument true opens
    // the search and writes field and description itself.
    PesquisaAlmoxarifado(inteiro(edt_empresa, Campo::Empresa), Edt_Almoxarifado->text(), true);
}

void TF_REstoqueFisicoValorizadoLumbari::btnEspecieMovimentoClick(QObject* /*sender*/) {
    if (!btnEspecieMovimento->isEnabled())
        return;
    edtEspecieMovimento->setFocus();
    const QStringList chosen = estoque::pesquisaMultipla(
        QStringLiteral("SELECT E.CODIGO_ESPECIE \"Espécie\",        E.DESCRICAO \"Descrição\"   "
                       "FROM QELTA_MAT.ESPECIE E ORDER BY E.CODIGO_ESPECIE"));
    // Each code goes on a line of its own after those already there. Nothing is replaced, and a
    // code picked twice appears twice.
    for (const QString& code : chosen)
        edtEspecieMovimento->appendPlainText(code);
}

// --- leave handlers

void TF_REstoqueFisicoValorizadoLumbari::edt_empresaExit(QObject* /*sender*/) {
    // An emptied field means all companies. The same rule, empty becomes 0, holds for the other
    // code fields except the mix.
    if (edt_empresa->text().isEmpty())
        edt_empresa->setText(QStringLiteral("0"));
    if (edt_empresa->text() != u"0") {
        // Called for its check alone: a text that is no whole number throws here, before the
        // company is looked up.
        inteiro(edt_empresa, Campo::Empresa);
        const Variant nome = BuscaValor(
            QStringLiteral("QELTA_FIS.Empresa"), QStringLiteral("Razao_Social"),
            QStringLiteral("Codigo_empresa"), QString(), Variant::string(edt_empresa->text()));
        Label4->setText(nome.isNull() ? QString() : nome.toString());
    } else {
        Label4->setText(QStringLiteral("<Todas>"));
    }
    // Runs on each leave, even with the company unchanged, so a warehouse chosen earlier is
    // replaced by the default.
    CarregaAlmoxarifadoPadrao(edt_empresa->text());
}

void TF_REstoqueFisicoValorizadoLumbari::Edt_AlmoxarifadoExit(QObject* /*sender*/) {
    if (Edt_Almoxarifado->text().isEmpty())
        Edt_Almoxarifado->setText(QStringLiteral("0"));
    PesquisaAlmoxarifado(inteiro(edt_empresa, Campo::Empresa), Edt_Almoxarifado->text(), false);
}

void TF_REstoqueFisicoValorizadoLumbari::edLinhaExit(QObject* /*sender*/) {
    if (edLinha->text().isEmpty())
        edLinha->setText(QStringLiteral("0"));
    // The line code is looked up as text, so it is not converted here; validaFiltros checks that
    // it is a number before a run.
    if (edLinha->text() != u"0") {
        const Variant d =
            BuscaValor(QStringLiteral("QELTA_VEN.LINHA"), QStringLiteral("DESCRICAO"),
                       QStringLiteral("CODIGO_LINHA"), QString(), Variant::string(edLinha->text()));
        lblLinha->setText(d.isNull() ? QString() : d.toString());
    } else {
        lblLinha->setText(QStringLiteral("<Todas>"));
    }
}

// The chamber and contract fields: -1 is "none", 0 "all", any other code is looked up.
void TF_REstoqueFisicoValorizadoLumbari::rotuloPorCodigoInteiro(
    QLineEdit* field, Campo campo, QLabel* label, const QString& tabela, const QString& coluna,
    const QString& chave, const QString& semRegistro, const QString& todos) {
    // A lone minus can be typed, since the key filter accepts it, and counts as 0 like an empty
    // field.
    if (field->text().isEmpty() || field->text() == u"-")
        field->setText(QStringLiteral("0"));
    const int n = inteiro(field, campo);
    // For the chamber, -1 shows "<Sem Câmara>", 0 shows "<Todas>", and 7 is looked up, with an
    // empty label if no record answers. A null semRegistro would turn the special case off, and -1
    // would be looked up like any other code.
    if (n == -1 && !semRegistro.isNull()) {
        label->setText(semRegistro);
    } else if (n != 0) {
        const Variant d = BuscaValor(tabela, coluna, chave, QString(), Variant::integer(n));
        label->setText(d.isNull() ? QString() : d.toString());
    } else {
        label->setText(todos);
    }
}

void TF_REstoqueFisicoValorizadoLumbari::edCamaraExit(QObject* /*sender*/) {
    rotuloPorCodigoInteiro(edCamara, Campo::Camara, lblCamara, QStringLiteral("QELTA_MAT.CAMARA"),
                           QStringLiteral("DESCRICAO"), QStringLiteral("CODIGO_CAMARA"),
                           QStringLiteral("<Sem Câmara>"), QStringLiteral("<Todas>"));
}

void TF_REstoqueFisicoValorizadoLumbari::edContratoExit(QObject* /*sender*/) {
    rotuloPorCodigoInteiro(edContrato, Campo::Contrato, lblContrato,
                           QStringLiteral("QELTA_VEN.ORDEM_VENDA"), QStringLiteral("DESCRICAO"),
                           QStringLiteral("ID_ORDEM_VENDA"), QStringLiteral(" <Sem Contrato>"),
                           QStringLiteral("<Todos>"));
}

void TF_REstoqueFisicoValorizadoLumbari::edtConservacaoExit(QObject* /*sender*/) {
    if (edtConservacao->text().isEmpty())
        edtConservacao->setText(QStringLiteral("0"));
    const int n = inteiro(edtConservacao, Campo::Conservacao);
    // -1 has no meaning of its own here: any code but 0 is looked up.
    if (n != 0) {
        const Variant d =
            BuscaValor(QStringLiteral("QELTA_VEN.TIPO_CONSERVACAO"), QStringLiteral("DESCRICAO"),
                       QStringLiteral("ID_TIPO_CONSERVACAO"), QString(), Variant::integer(n));
        txtConservacao->setText(d.isNull() ? QString() : d.toString());
    } else {
        txtConservacao->setText(QStringLiteral("<Todos>"));
    }
}

void TF_REstoqueFisicoValorizadoLumbari::EdtProdutoExit(QObject* /*sender*/) {
    if (EdtProduto->text().isEmpty())
        EdtProduto->setText(QStringLiteral("0"));
    if (EdtProduto->text() == u"0") {
        Label8->setText(QStringLiteral("<Todos>"));
        return;
    }
    // The product must exist and also belong to the line and conservation type currently chosen.
    // In each decode a 0 compares the column with itself, which lifts that restriction.
    qelta::db::Query q(QStringLiteral("Data_Base"));
    q.setSql({QStringLiteral(" Select p.descricao from qelta_ven.produto p , qelta_ven.linha l "),
              QStringLiteral("   where l.codigo_linha  = "
                             "decode(:codigo_linha,0,codigo_linha,:codigo_linha) "),
              QStringLiteral("     and p.id_tipo_conservacao = "
                             "decode(:id_tipo_conservacao,0,id_tipo_conservacao,:id_tipo_"
                             "conservacao) "),
              QStringLiteral("     and p.codigo_produto  = :codigo_produto  and "
                             "l.sequencial_linha = p.sequencial_linha ")});
    q.paramByName(QStringLiteral("codigo_produto")).setAsFloat(real(EdtProduto, Campo::Produto));
    q.paramByName(QStringLiteral("codigo_linha")).setAsString(edLinha->text());
    q.paramByName(QStringLiteral("id_tipo_conservacao"))
        .setAsFloat(real(edtConservacao, Campo::Conservacao));
    q.open();
    if (!q.eof()) {
        Label8->setText(q.fieldByName(QStringLiteral("descricao")).asString());
        return;
    }
    warning(QStringLiteral("Produto não encontrado para esta linha ou não cadastrado no sistema!"));
    EdtProduto->setText(QStringLiteral("0"));
    EdtProduto->setFocus();
}

void TF_REstoqueFisicoValorizadoLumbari::edtMixProdutoExit(QObject* /*sender*/) {
    // With the box unticked there is no mix to check: ckbMixProdutoClick has emptied the field and
    // made it read-only.
    if (!ckbMixProduto->isChecked())
        return;
    if (edtMixProduto->text().isEmpty()) {
        txtMixProduto->clear();
        return;
    }
    const Variant d = BuscaValor(QStringLiteral("QELTA_VEN.PRODUTO_MIX"),
                                 QStringLiteral("DESCRICAO"), QStringLiteral("ID_PRODUTO_MIX"),
                                 QString(), Variant::real(real(edtMixProduto, Campo::Mix)));
    if (!d.isNull()) {
        txtMixProduto->setText(d.toString());
        return;
    }
    // An unknown mix is removed and not turned into 0, because an empty text is this field's
    // neutral value.
    warning(QStringLiteral("Mix de Produto não encontrado ou não cadastrado no sistema!"));
    edtMixProduto->clear();
    txtMixProduto->clear();
}

void TF_REstoqueFisicoValorizadoLumbari::EdtDiasEstoqueIniExit(QObject* /*sender*/) {
    if (EdtDiasEstoqueIni->text().isEmpty())
        EdtDiasEstoqueIni->setText(QStringLiteral("0"));
}

void TF_REstoqueFisicoValorizadoLumbari::EdtDiasEstoqueFimExit(QObject* /*sender*/) {
    // An emptied final value becomes 0, not the initial 9999. With 30 as the first day,
    // ValidaDiasEstoque then refuses the range, since 0 is less than 30.
    if (EdtDiasEstoqueFim->text().isEmpty())
        EdtDiasEstoqueFim->setText(QStringLiteral("0"));
}

void TF_REstoqueFisicoValorizadoLumbari::edtEspecieMovimentoEnter(QObject* /*sender*/) {
    // Switched off while the memo has the focus and on again by edtEspecieMovimentoExit. The two
    // form a pair: if the leave handler did not run, the setting would stay off for the whole
    // window.
    setKeyPreview(false);
}

void TF_REstoqueFisicoValorizadoLumbari::edtEspecieMovimentoExit(QObject* /*sender*/) {
    setKeyPreview(true);
}

// --- boxes

void TF_REstoqueFisicoValorizadoLumbari::ckbMixProdutoClick(QObject* /*sender*/) {
    // Ticking and unticking both empty the code and its description, so no old mix is left behind
    // in a field that is switched off.
    const bool on = ckbMixProduto->isChecked();
    edtMixProduto->setReadOnly(!on);
    edtMixProduto->setBackgroundRole(on ? QPalette::Base : QPalette::Button);
    edtMixProduto->clear();
    txtMixProduto->clear();
    txtMixProduto->setVisible(on);
    btnMixProduto->setEnabled(on);
}

// Keeps at least one product kind ticked. When the last one is cleared, the next in the ring
// Tendal, Desossa, Miúdos, Sub-Produto, Tendal is ticked. Clearing a lone Tendal ticks Desossa;
// that change runs chkDesossaClick, which finds a ticked box and stops.
void TF_REstoqueFisicoValorizadoLumbari::classificacaoClick(QCheckBox* next) {
    if (!chkTendal->isChecked() && !chkDesossa->isChecked() && !chkMiudos->isChecked() &&
        !chkSubProduto->isChecked())
        next->setChecked(true);
}

void TF_REstoqueFisicoValorizadoLumbari::chkTendalClick(QObject*) {
    classificacaoClick(chkDesossa);
}

void TF_REstoqueFisicoValorizadoLumbari::chkDesossaClick(QObject*) {
    classificacaoClick(chkMiudos);
}

void TF_REstoqueFisicoValorizadoLumbari::chkMiudosClick(QObject*) {
    classificacaoClick(chkSubProduto);
}

void TF_REstoqueFisicoValorizadoLumbari::chkSubProdutoClick(QObject*) {
    classificacaoClick(chkTendal);
}

void TF_REstoqueFisicoValorizadoLumbari::ckbDataBaseClick(QObject* /*sender*/) {
    if (ckbDataBase->isChecked()) {
        edtDataBase->setEnabled(true);
        // A base date also ticks the listing of blocked production. The box stays enabled, so the
        // user can clear it, and it is not restored when the base date is switched off.
        ckbListarCaixasProducaoBloqueada->setChecked(true);
    } else {
        edtDataBase->setEnabled(false);
        edtDataBase->clear();
    }
}

void TF_REstoqueFisicoValorizadoLumbari::Chk_PeriodoClick(QObject* /*sender*/) {
    // Unlike the base date, the two dates keep their values when disabled. ValidaPeriodo and
    // validaFiltros pass over them while the box is unticked.
    DT_Inicial->setEnabled(Chk_Periodo->isChecked());
    DT_Final->setEnabled(Chk_Periodo->isChecked());
}

void TF_REstoqueFisicoValorizadoLumbari::rdgOpcoesAnaliticoSinteticoClick(QObject* /*sender*/) {}

// --- warehouse routines

void TF_REstoqueFisicoValorizadoLumbari::PesquisaAlmoxarifado(int CodigoEmpresa,
                                                              QString CodigoAlmoxarifado,
                                                              bool AbrePesquisa) {
    // Labels a typed code, or lets the user pick one when AbrePesquisa is true. The code is taken
    // by value because a pick replaces it. A typed 0 needs no query.
    if (CodigoAlmoxarifado.trimmed() == u"0" && !AbrePesquisa) {
        lbl_AlmoxarifadoDescricao->setText(QStringLiteral("<Todos>"));
        return;
    }
    const QString empresa = QStringLiteral("'%1'").arg(CodigoEmpresa);
    const QString lista =
        QStringLiteral(" SELECT a.codigo_almoxarifado \"Código\"        ,a.nome \"Descrição\"     "
                       "   ,a.ativo     FROM qelta_mat.almoxarifado a   WHERE a.codigo_empresa = "
                       "decode(") +
        empresa + QStringLiteral(",0,a.codigo_empresa,") + empresa + QStringLiteral(") ") +
        QStringLiteral("  ORDER BY a.codigo_almoxarifado ");
    if (AbrePesquisa) {
        const std::optional<QStringList> row = estoque::pesquisaRelatorio(lista);
        CodigoAlmoxarifado = row && !row->isEmpty() ? row->at(0) : QStringLiteral("0");
    }
    if (CodigoAlmoxarifado == u"0") {
        lbl_AlmoxarifadoDescricao->setText(QStringLiteral("<Todos>"));
        Edt_Almoxarifado->setText(QStringLiteral("0"));
        return;
    }
    qelta::db::Query q(QStringLiteral("Data_Base"));
    // Wraps the same list that the search shows, so a code is found only among the warehouses of
    // the chosen company, or of all when it is 0. The quoted alias must match the one in lista
    // exactly, accent included. A picked code passes through here as well, which fills field and
    // description.
    q.setSql({QStringLiteral(" SELECT T.* FROM ( "), lista, QStringLiteral(" ) T"),
              QStringLiteral(" WHERE \"Código\" = :codigo_almoxarifado ")});
    q.paramByName(QStringLiteral("codigo_almoxarifado")).setAsString(CodigoAlmoxarifado);
    q.open();
    if (!q.eof()) {
        lbl_AlmoxarifadoDescricao->setText(q.fieldByName(QStringLiteral("Descrição")).asString());
        Edt_Almoxarifado->setText(q.fieldByName(QStringLiteral("Código")).asString());
        return;
    }
    MessageService::show({QStringLiteral("Almoxarifado não localizado!"),
                          QStringLiteral("..:: Atenção ::.."), MessageIcon::Warning,
                          QMessageBox::Ok});
    // The unknown code stays in the field to be corrected, with its description blank. Nothing is
    // thrown, so the caller carries on.
    Edt_Almoxarifado->setFocus();
    lbl_AlmoxarifadoDescricao->clear();
}

void TF_REstoqueFisicoValorizadoLumbari::CarregaAlmoxarifadoPadrao(const QString& CodigoEmpresa) {
    {
        // The inner block ends the life of this query before PesquisaAlmoxarifado opens its own.
        qelta::db::Query q(QStringLiteral("Data_Base"));
        q.setSql({QStringLiteral(" SELECT p.almoxarifado_padrao "),
                  QStringLiteral("   FROM qelta_ven.parametros p "),
                  QStringLiteral("  WHERE p.codigo_empresa = :codigo_empresa ")});
        // With 0, all companies, there is no single default to read, so the session's company
        // supplies it.
        if (CodigoEmpresa != u"0")
            q.paramByName(QStringLiteral("codigo_empresa")).setAsString(CodigoEmpresa);
        else
            q.paramByName(QStringLiteral("codigo_empresa")).setValue(EmpresaAtual());
        q.open();
        // A company without a parameter row gets 0, which stands for all warehouses.
        Edt_Almoxarifado->setText(
            q.eof() ? QStringLiteral("0")
                    : QString::number(
                          q.fieldByName(QStringLiteral("almoxarifado_padrao")).asInteger()));
    }
    // Works on a number only: an empty company would throw the conversion error. edt_empresaExit
    // prevents that by writing 0 first.
    PesquisaAlmoxarifado(toInteger(CodigoEmpresa), Edt_Almoxarifado->text(), false);
}

// --- validations

void TF_REstoqueFisicoValorizadoLumbari::ValidaPeriodo() {
    if (!Chk_Periodo->isChecked())
        return;
    // Equal dates pass, giving a period of one day; an empty end does not.
    if (DT_Inicial->isEmpty() || DT_Final->isEmpty() || DT_Final->date() < DT_Inicial->date()) {
        MessageService::messageDlg(QStringLiteral("Período inválido!"), MessageIcon::Error);
        DT_Inicial->setFocus();
        // The user has been told already, so Abort serves just to stop the caller.
        throw qelta::Abort();
    }
}

void TF_REstoqueFisicoValorizadoLumbari::ValidaDiasEstoque() {
    auto refuse = [](QLineEdit* field, const QString& text) {
        warning(text);
        if (field->isEnabled() && field->isVisible())
            field->setFocus();
        throw qelta::Abort();
    };
    // Blanks count as empty here, while the leave handlers replace only a truly empty text with 0.
    if (trimmedText(EdtDiasEstoqueIni).isEmpty())
        refuse(EdtDiasEstoqueIni,
               QStringLiteral("ATENÇÃO! É necessário informar a quantidade de Dias Estoque "
                              "Inicial. Por favor verifique."));
    if (trimmedText(EdtDiasEstoqueFim).isEmpty())
        refuse(EdtDiasEstoqueFim,
               QStringLiteral("ATENÇÃO! É necessário informar a quantidade de Dias Estoque Final. "
                              "Por favor verifique."));
    // A text that is no number throws a conversion error here without naming the field;
    // validaFiltros gives the message for the field itself when it has run before. Equal values
    // pass, while 10 to 5 is refused at the final field.
    const double inicial = Variant::string(trimmedText(EdtDiasEstoqueIni)).toDouble();
    const double final = Variant::string(trimmedText(EdtDiasEstoqueFim)).toDouble();
    if (final < inicial)
        refuse(EdtDiasEstoqueFim,
               QStringLiteral("ATENÇÃO! A quantidade de Dias Estoque Final não pode ser menor que "
                              "a quantidade de Dias Estoque Inicial. Por favor verifique."));
}

// Does not return: it ends in a throw, and real depends on that, having no value to return after
// its catch. A disabled or hidden field gets the warning but not the focus.
void TF_REstoqueFisicoValorizadoLumbari::recusa(QWidget* field, const QString& text) const {
    warning(text);
    if (field->isEnabled() && field->isVisible())
        field->setFocus();
    throw qelta::Abort();
}

// Reads a field as a whole number or refuses it. Empty text, letters and values outside the int
// range are all refused. The text itself is not rewritten, so "007" stays as typed while 7 is
// returned.
int TF_REstoqueFisicoValorizadoLumbari::inteiro(QLineEdit* field, Campo campo) const {
    bool ok = false;
    const int n = field->text().trimmed().toInt(&ok);
    if (!ok)
        recusa(field, estoque::textoNumeroInvalido(campo, field->text(), estoque::idiomaAtivo()));
    return n;
}

// As inteiro, but for codes read as a double, so a product code too large for an int is still
// accepted.
double TF_REstoqueFisicoValorizadoLumbari::real(QLineEdit* field, Campo campo) const {
    try {
        return Variant::string(field->text()).toDouble();
    } catch (const qelta::ConversionError&) {
        recusa(field, estoque::textoNumeroInvalido(campo, field->text(), estoque::idiomaAtivo()));
    }
}

// A typed date the calendar does not have stays in the field for the operator to mend.
void TF_REstoqueFisicoValorizadoLumbari::dataSaida(TDateEdit* field, Campo campo) {
    if (field->hasInvalidText())
        recusa(field, estoque::textoDataInvalida(campo, field->text(), estoque::idiomaAtivo()));
}

void TF_REstoqueFisicoValorizadoLumbari::validaFiltros() {
    const std::pair<QLineEdit*, Campo> codigos[] = {{edt_empresa, Campo::Empresa},
                                                    {edLinha, Campo::Linha},
                                                    {edCamara, Campo::Camara},
                                                    {edContrato, Campo::Contrato},
                                                    {edtConservacao, Campo::Conservacao}};
    // The first pass checks the form of all fields and the last loop asks the database, so a
    // typing error is reported before any lookup. The first refusal throws, so the user sees one
    // message at a time.
    for (const auto& [field, campo] : codigos)
        inteiro(field, campo);
    // The warehouse is checked as a number alone; PesquisaAlmoxarifado reports an unknown one when
    // its field is left.
    inteiro(Edt_Almoxarifado, Campo::Almoxarifado);
    real(EdtProduto, Campo::Produto);
    if (ckbMixProduto->isChecked() && !edtMixProduto->text().isEmpty())
        real(edtMixProduto, Campo::Mix);
    // An empty count of days has a message of its own.
    for (const auto& [field, campo] : {std::pair{EdtDiasEstoqueIni, Campo::DiasEstoqueInicial},
                                       std::pair{EdtDiasEstoqueFim, Campo::DiasEstoqueFinal}})
        if (!trimmedText(field).isEmpty())
            real(field, campo);
    const std::pair<TDateEdit*, Campo> datas[] = {{edtDataBase, Campo::DataBase},
                                                  {DT_Inicial, Campo::DataProducaoInicial},
                                                  {DT_Final, Campo::DataProducaoFinal}};
    for (const auto& [field, campo] : datas)
        if (field->isEnabled())
            dataSaida(field, campo);
    // A code with no record would filter on nothing and give an empty report.
    for (const auto& [field, campo] : codigos) {
        // Converting to a number and back removes blanks and leading zeros, so "007" is looked up
        // as "7".
        const QString codigo = QString::number(inteiro(field, campo));
        if (!estoque::codigoCadastrado(campo, codigo))
            recusa(field, estoque::textoSemCadastro(campo, codigo, estoque::idiomaAtivo()));
    }
}
