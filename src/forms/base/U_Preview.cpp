// The preview window's construction and handlers. Controls sit at fixed positions in their panels,
// as the window was designed. Every handler runs through the application's guard, so an error of
// the report engine (during generation or printing) reaches the error window and the preview stays
// open.
#include "forms/base/U_Preview.h"

#include "controls/EscShortcut.h"
#include "controls/NumEdit.h"
#include "core/Errors.h"
#include "core/FormatSettings.h"
#include "data/U_Datamodule_Library.h"
#include "forms/base/PreviewFindTexts.h"
#include "lang/LangDispatcher.h"
#include "module/Application.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <limits>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

using qelta::report::ZoomSetting;

TF_Preview* F_Preview = nullptr;

namespace {

const QStringList ZoomItems = {QStringLiteral("Largura da Página"),
                               QStringLiteral("Página Inteira"),
                               QStringLiteral("Tamanho Normal"),
                               QStringLiteral("10%"),
                               QStringLiteral("25%"),
                               QStringLiteral("50%"),
                               QStringLiteral("75%"),
                               QStringLiteral("100%"),
                               QStringLiteral("150%")};

// The save commands' texts in the interface languages: Portuguese, Spanish, English.
struct TextosBotao {
    const char* caption[3];
    const char* hint[3];
};
const TextosBotao PlanilhaTexts = {{"&Planilha", "&Planilla", "&Workbook"},
                                   {"Salvar o relatório como planilha",
                                    "Guardar el informe como planilla",
                                    "Save the report as a workbook"}};
const TextosBotao ExportarTexts = {{"E&xportar", "E&xportar", "E&xport"},
                                   {"Exportar", "Exportar", "Export"}};

// The viewer's status line and the status panel's cancel button, in the same languages.
struct TextosStatus {
    const char* gerando;
    const char* pagina;
    const char* imprimindo;
    const char* cancelar;
    const char* dicaCancelar;
};
const TextosStatus StatusTexts[3] = {
    {"Gerando página %1", "Página %1 de %2", "Imprimindo página %1 de %2", "Cancelar",
     "Parar a geração do relatório"},
    {"Generando página %1", "Página %1 de %2", "Imprimiendo página %1 de %2", "Cancelar",
     "Detener la generación del informe"},
    {"Laying out page %1", "Page %1 of %2", "Printing page %1 of %2", "Cancel",
     "Stop laying out the report"}};

// Where the interface language stands in the tables above.
int indiceIdioma()
{
    const int language =
        DataModule_Library ? DataModule_Library->siLangDispatcher_Main.activeLanguage() : 1;
    return qelta::lang::textIndex(language);
}

void aplicaTextos(QToolButton* button, const TextosBotao& texts)
{
    const int i = indiceIdioma();
    button->setText(QString::fromUtf8(texts.caption[i]));
    button->setToolTip(QString::fromUtf8(texts.hint[i]));
}

QToolButton* speedButton(QWidget* parent, const QString& caption, const QString& hint,
                         QStyle::StandardPixmap glyph, QSize size)
{
    auto* b = new QToolButton(parent);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus); // speed buttons never take the focus
    b->setText(caption);
    b->setToolTip(hint);
    b->setIcon(parent->style()->standardIcon(glyph));
    b->setToolButtonStyle(caption.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextUnderIcon);
    b->setFixedSize(size);
    return b;
}

QFrame* loweredPanel(QWidget* parent, QRect geometry)
{
    auto* p = new QFrame(parent);
    p->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    p->setGeometry(geometry);
    return p;
}

// The largest page number the page field shows whole.
constexpr int MaxPageNumber = 99999;

// The width at which the edit shows a number up to `largest` whole, as typed (focused) and as
// painted with its thousands separators (unfocused): the text and what the edit keeps around it.
int widthToShow(const TNumEdit* edit, long double largest)
{
    const QFontMetrics metrics(edit->font());
    const int text = std::max(
        metrics.horizontalAdvance(TNumEdit::fixedText(largest, edit->decimals(), false)),
        metrics.horizontalAdvance(TNumEdit::fixedText(largest, edit->decimals(), true)));
    return text + edit->width() - edit->textRect().width();
}

// The page number the page field's value asks for. Its shortest decimal text must read as a whole
// number (a pasted fraction fails). A whole number of 16 digits or more, which that text writes
// with an exponent, asks for a page past the first or the last all the same, and stands for the
// farthest 64-bit number of its sign.
qint64 askedPage(long double value)
{
    const QString text = qelta::floatToStr(double(value));
    qint64 n = 0;
    if (qelta::tryStrToInt64(text, n))
        return n;
    if (std::trunc(value) != value)
        throw qelta::ConversionError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return value < 0 ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
}

QLabel* navyLabel(QWidget* parent, const QString& text, QPoint at)
{
    auto* l = new QLabel(text, parent);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, QColor(0, 0, 128));
    l->setPalette(pal);
    l->move(at);
    return l;
}

} // namespace

TF_Preview::TF_Preview(QWidget* owner)
    : QDialog(owner)
{
    F_Preview = this;
    setWindowTitle(QStringLiteral("Visualização"));
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    resize(979, 692);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);

    ppViewer1 = new qelta::report::Viewer(this);
    ppViewer1->setBackgroundColor(palette().color(QPalette::Dark)); // button shadow
    ppViewer1->setPageColor(palette().color(QPalette::Base));       // window colour
    ppViewer1->setDeadSpace(30);
    ppViewer1->setZoomSetting(ZoomSetting::PageWidth);
    ppViewer1->setFocusPolicy(Qt::NoFocus);
    const TextosStatus& status = StatusTexts[indiceIdioma()];
    qelta::report::ViewerTexts viewerTexts;
    viewerTexts.layingOut = QString::fromUtf8(status.gerando);
    viewerTexts.page = QString::fromUtf8(status.pagina);
    viewerTexts.printing = QString::fromUtf8(status.imprimindo);
    ppViewer1->setTexts(viewerTexts);

    buildToolBar();
    Panel1 = new QFrame(this);
    Panel1->setFixedHeight(15);
    L_Status = new QLabel(QStringLiteral("..."), Panel1);
    QFont bold = L_Status->font();
    bold.setBold(true);
    L_Status->setFont(bold);
    B_Cancelar = new QToolButton(Panel1);
    B_Cancelar->setObjectName(QStringLiteral("B_Cancelar"));
    B_Cancelar->setText(QString::fromUtf8(status.cancelar));
    B_Cancelar->setToolTip(QString::fromUtf8(status.dicaCancelar));
    B_Cancelar->setAutoRaise(true);
    B_Cancelar->setFocusPolicy(Qt::NoFocus);
    B_Cancelar->setFixedHeight(15);
    B_Cancelar->setFont(bold);
    B_Cancelar->hide();
    auto* statusLayout = new QHBoxLayout(Panel1);
    statusLayout->setContentsMargins(2, 0, 2, 0);
    statusLayout->addWidget(L_Status, 1);
    statusLayout->addWidget(B_Cancelar);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolBar1);
    layout->addWidget(ppViewer1, 1);
    BarraLocalizar = new qelta::report::FindBar(ppViewer1, this);
    BarraLocalizar->setTexts(previewFindTexts(indiceIdioma()));
    layout->addWidget(BarraLocalizar);
    layout->addWidget(Panel1);

    buildMenu();
    connectHandlers();
}

TF_Preview::~TF_Preview()
{
    if (F_Preview == this)
        F_Preview = nullptr;
}

void TF_Preview::buildToolBar()
{
    ToolBar1 = new QWidget(this);
    ToolBar1->setFixedHeight(55);
    const QSize big(65, 50);
    const QSize small(25, 25);
    B_Sair = speedButton(ToolBar1, QStringLiteral("&Sair"), QStringLiteral("Fechar a janela"),
                         QStyle::SP_DialogCloseButton, big);
    B_Imprime =
        speedButton(ToolBar1, QStringLiteral("&Imprime"), QStringLiteral("Imprimir o relatório"),
                    QStyle::SP_FileDialogDetailedView, big);
    B_Planilha = speedButton(ToolBar1, QStringLiteral("&Planilha"), {},
                             QStyle::SP_FileDialogContentsView, big);
    B_Planilha->setObjectName(QStringLiteral("B_Planilha"));
    B_Planilha->hide();
    B_Exportar = speedButton(ToolBar1, QStringLiteral("E&xportar"), QStringLiteral("Exportar"),
                             QStyle::SP_DialogSaveButton, big);
    B_Exportar->setObjectName(QStringLiteral("B_Exportar"));
    B_Exportar->hide();
    ToolButton7 = new QFrame(ToolBar1);
    ToolButton7->setFrameStyle(QFrame::VLine | QFrame::Sunken);
    ToolButton7->setFixedSize(8, 50);
    Panel4 = new QWidget(ToolBar1);

    Panel2 = loweredPanel(Panel4, QRect(0, 0, 155, 49));
    Label2 = navyLabel(Panel2, QStringLiteral("Paginação"), QPoint(5, 3));
    SpeedButton3 = speedButton(Panel2, {}, QStringLiteral("Primeira página"),
                               QStyle::SP_MediaSkipBackward, small);
    SpeedButton4 = speedButton(Panel2, {}, QStringLiteral("Página anterior"),
                               QStyle::SP_MediaSeekBackward, small);
    NumEdit1 = new TNumEdit(Panel2);
    NumEdit1->setObjectName(QStringLiteral("NumEdit1"));
    SpeedButton5 = speedButton(Panel2, {}, QStringLiteral("Próxima página"),
                               QStyle::SP_MediaSeekForward, small);
    SpeedButton6 = speedButton(Panel2, {}, QStringLiteral("Última página"),
                               QStyle::SP_MediaSkipForward, small);
    SpeedButton3->move(4, 20);
    SpeedButton4->move(29, 20);
    NumEdit1->setToolTip(QStringLiteral("Ir para a página ..."));
    NumEdit1->setContextMenuPolicy(Qt::NoContextMenu); // the window's menu, not the edit's own
    NumEdit1->setAlignment(Qt::AlignHCenter);
    NumEdit1->setDecimals(0);
    NumEdit1->setShowSeparator(true);
    QFont numFont = NumEdit1->font();
    numFont.setPointSize(10);
    numFont.setBold(true);
    NumEdit1->setFont(numFont);
    NumEdit1->setValue(1);
    NumEdit1->setGeometry(56, 21, 34, 24);
    // A plant's whole stock runs to thousands of pages: the field widens to show every digit of
    // a five-digit page number, and what follows it in the toolbar moves along.
    const int grown = std::max(0, widthToShow(NumEdit1, MaxPageNumber) - NumEdit1->width());
    NumEdit1->resize(NumEdit1->width() + grown, NumEdit1->height());
    Panel2->resize(Panel2->width() + grown, Panel2->height());
    SpeedButton5->move(92 + grown, 20);
    SpeedButton6->move(117 + grown, 20);

    Panel3 = loweredPanel(Panel4, QRect(155 + grown, 0, 138, 49));
    Label3 = navyLabel(Panel3, QStringLiteral("Zoom"), QPoint(5, 3));
    AdrockComboBox1 = new QComboBox(Panel3);
    AdrockComboBox1->setToolTip(QStringLiteral("Zoom"));
    AdrockComboBox1->addItems(ZoomItems);
    AdrockComboBox1->setGeometry(7, 20, 124, 24);
    // The designed width cuts "Largura da Página" in this font: the list widens to its longest
    // item, and its panel with it.
    AdrockComboBox1->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    const int zoomGrown = std::max(0, AdrockComboBox1->sizeHint().width() - 124);
    AdrockComboBox1->resize(124 + zoomGrown, 24);
    Panel3->resize(138 + zoomGrown, 49);
    Panel4->setFixedSize(543 + grown + zoomGrown, 50);

    auto* bar = new QHBoxLayout(ToolBar1);
    bar->setContentsMargins(0, 2, 0, 3);
    bar->setSpacing(0);
    bar->addWidget(B_Sair);
    bar->addWidget(B_Imprime);
    bar->addWidget(B_Planilha);
    bar->addWidget(B_Exportar);
    bar->addWidget(ToolButton7);
    bar->addWidget(Panel4);
    bar->addStretch(1);
}

void TF_Preview::buildMenu()
{
    PopupMenu1 = new QMenu(this);
    Imprime1 = PopupMenu1->addAction(QStringLiteral("Imprime"));
    Imprime1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    PopupMenu1->addSeparator();
    Irparapgina1 = PopupMenu1->addAction(QStringLiteral("Ir para página ..."));
    Irparapgina1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    Zoom1 = PopupMenu1->addAction(QStringLiteral("Zoom"));
    Zoom1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    PopupMenu1->addSeparator();
    Sair1 = PopupMenu1->addAction(QStringLiteral("Sair"));
    Sair1->setShortcut(QKeySequence(Qt::Key_Escape));
    qelta::controls::givesEscToOpenLists(Sair1); // Esc in the open zoom list closes the list
    // The menu's shortcuts work anywhere in the window, as the window's own context menu.
    addActions({Imprime1, Irparapgina1, Zoom1, Sair1});
    Localizar1 = new QAction(this);
    Localizar1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    addAction(Localizar1);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(mapToGlobal(at)); });
}

void TF_Preview::connectHandlers()
{
    connect(NumEdit1, &TNumEdit::entered, this, [this] { guarded([this] { NumEdit1Enter(); }); });
    connect(NumEdit1, &TNumEdit::exited, this, [this] { guarded([this] { NumEdit1Exit(); }); });
    connect(NumEdit1, &TNumEdit::keyDown, this, [this](int key, Qt::KeyboardModifiers mods) {
        guarded([&] { NumEdit1KeyDown(key, mods); });
    });
    ppViewer1->scrollBox()->viewport()->installEventFilter(this);
    ppViewer1->scrollBox()->verticalScrollBar()->installEventFilter(this);
    connect(ppViewer1, &qelta::report::Viewer::pageChanged, this, &TF_Preview::ppViewer1PageChange);
    connect(ppViewer1, &qelta::report::Viewer::statusChanged, this,
            &TF_Preview::ppViewer1StatusChange);
    connect(ppViewer1, &qelta::report::Viewer::workingChanged, B_Cancelar, &QWidget::setVisible);
    connect(B_Cancelar, &QToolButton::clicked, this, [this] { guarded([this] { B_CancelarClick(); }); });
    // An error of the layout in the background reaches the error window as one of a handler.
    ppViewer1->onLayoutError = [this](std::exception_ptr error) {
        guarded([&] { std::rethrow_exception(error); });
    };
    connect(AdrockComboBox1, &QComboBox::activated, this,
            [this] { guarded([this] { AdrockComboBox1Change(); }); });
    const std::pair<QToolButton*, void (TF_Preview::*)()> clicks[] = {
        {SpeedButton3, &TF_Preview::SpeedButton3Click},
        {SpeedButton4, &TF_Preview::SpeedButton4Click},
        {SpeedButton5, &TF_Preview::SpeedButton5Click},
        {SpeedButton6, &TF_Preview::SpeedButton6Click},
        {B_Imprime, &TF_Preview::B_ImprimeClick},
        {B_Planilha, &TF_Preview::B_PlanilhaClick},
        {B_Exportar, &TF_Preview::B_ExportarClick},
        {B_Sair, &TF_Preview::B_SairClick},
    };
    for (const auto& [button, handler] : clicks)
        connect(button, &QToolButton::clicked, this,
                [this, handler = handler] { guarded([&] { (this->*handler)(); }); });
    const std::pair<QAction*, void (TF_Preview::*)()> menu[] = {
        {Imprime1, &TF_Preview::Imprime1Click},
        {Irparapgina1, &TF_Preview::Irparapgina1Click},
        {Zoom1, &TF_Preview::Zoom1Click},
        {Sair1, &TF_Preview::Sair1Click},
    };
    connect(Localizar1, &QAction::triggered, BarraLocalizar, &qelta::report::FindBar::open);
    for (const auto& [action, handler] : menu)
        connect(action, &QAction::triggered, this,
                [this, handler = handler] { guarded([&] { (this->*handler)(); }); });
}

template <typename F> void TF_Preview::guarded(F&& handler)
{
    qelta::module::Application::instance().guard(this, std::forward<F>(handler));
}

void TF_Preview::ofereceExportacao(std::function<void()> planilha,
                                   std::function<void()> exportar)
{
    EventoPlanilha = std::move(planilha);
    EventoExportar = std::move(exportar);
    aplicaTextos(B_Planilha, PlanilhaTexts);
    aplicaTextos(B_Exportar, ExportarTexts);
    B_Planilha->setVisible(bool(EventoPlanilha));
    B_Exportar->setVisible(bool(EventoExportar));
}

void TF_Preview::Execute(qelta::report::Report& report)
{
    Cancelled = false;
    ppViewer1->setReport(&report);
    setWindowState(windowState() | Qt::WindowMaximized);
    exec();
    // Closed while the layout went on: the rest is of no use, and the report's data may go.
    ppViewer1->cancel();
    BarraLocalizar->dismiss(); // its search holds the pages too
    // Nothing shows the pages once the window has closed: a listing of a whole plant gives its
    // memory back now rather than when the window is released, or the next run finds it held.
    ppViewer1->setReport(nullptr);
    report.releaseDocument();
#if defined(__GLIBC__)
    // The pages were a great many small blocks: the C library keeps what they freed for the
    // process unless asked to hand it back to the system.
    malloc_trim(0);
#endif
}

void TF_Preview::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    FormShow();
    // The page field is the first control that takes the focus; its enter handler generates.
    NumEdit1->setFocus(Qt::TabFocusReason);
}

void TF_Preview::FormShow()
{
    Executed = false;
    const QSignalBlocker quiet(AdrockComboBox1);
    AdrockComboBox1->setCurrentIndex(0);
}

void TF_Preview::NumEdit1Enter()
{
    if (Executed)
        return;
    ppViewer1->startGenerating();
    Executed = true;
}

void TF_Preview::NumEdit1Exit()
{
    // Clamped while still 64 bits wide: narrowed to int first, 4294967299 would wrap to page 3.
    // While the layout goes on, a page past those laid out is waited for.
    const qint64 last = ppViewer1->generating() ? std::numeric_limits<int>::max() - 1
                                                : std::max(ppViewer1->pageCount(), 1);
    ppViewer1->gotoPage(int(std::clamp<qint64>(askedPage(NumEdit1->value()), 1, last)));
    // For a number beyond the pages the viewer shows the first or last, or stays where it was;
    // the field then holds the page shown rather than the number typed.
    showPageInField();
}

void TF_Preview::NumEdit1KeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    QScrollBar* v = ppViewer1->scrollBox()->verticalScrollBar();
    QScrollBar* h = ppViewer1->scrollBox()->horizontalScrollBar();
    const bool ctrlOnly = modifiers == Qt::ControlModifier;
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        NumEdit1Exit();
        break;
    case Qt::Key_PageUp:
        if (v->value() == 0) {
            ppViewer1->priorPage();
            v->setValue(v->maximum()); // the bottom of the page before
        } else {
            v->setValue(v->value() - 10 * v->singleStep());
        }
        break;
    case Qt::Key_PageDown:
        if (v->value() == v->maximum()) {
            ppViewer1->nextPage();
            v->setValue(0);
        } else {
            v->setValue(v->value() + 10 * v->singleStep());
        }
        break;
    case Qt::Key_Home:
        ctrlOnly ? ppViewer1->firstPage() : v->setValue(0);
        break;
    case Qt::Key_End:
        ctrlOnly ? ppViewer1->lastPage() : v->setValue(v->maximum());
        break;
    case Qt::Key_Left:
        h->setValue(h->value() - h->singleStep());
        break;
    case Qt::Key_Right:
        h->setValue(h->value() + h->singleStep());
        break;
    case Qt::Key_Up:
        v->setValue(v->value() - v->singleStep());
        break;
    case Qt::Key_Down:
        v->setValue(v->value() + v->singleStep());
        break;
    default:
        break;
    }
}

bool TF_Preview::eventFilter(QObject* watched, QEvent* event)
{
    QScrollArea* box = ppViewer1->scrollBox();
    if (event->type() == QEvent::Wheel &&
        (watched == box->viewport() || watched == box->verticalScrollBar())) {
        const auto* wheel = static_cast<QWheelEvent*>(event);
        bool turned = false;
        if (wheel->modifiers() == Qt::NoModifier)
            guarded([&] { turned = ppViewer1MouseWheel(wheel->angleDelta().y()); });
        return turned;
    }
    return QDialog::eventFilter(watched, event);
}

bool TF_Preview::ppViewer1MouseWheel(int delta)
{
    QScrollBar* v = ppViewer1->scrollBox()->verticalScrollBar();
    const int page = ppViewer1->absolutePageNo();
    if (delta < 0 && v->value() == v->maximum() && page < ppViewer1->pageCount()) {
        ppViewer1->nextPage();
        v->setValue(0);
        return true;
    }
    if (delta > 0 && v->value() == 0 && page > 1) {
        ppViewer1->priorPage();
        v->setValue(v->maximum()); // the bottom of the page before
        return true;
    }
    return false;
}

void TF_Preview::ppViewer1PageChange()
{
    showPageInField();
}

void TF_Preview::showPageInField()
{
    NumEdit1->setValue(ppViewer1->absolutePageNo());
}

void TF_Preview::ppViewer1StatusChange()
{
    L_Status->setText(ppViewer1->status());
}

void TF_Preview::AdrockComboBox1Change()
{
    const QString text = AdrockComboBox1->currentText();
    const qsizetype item = ZoomItems.indexOf(text);
    if (item == 0)
        ppViewer1->setZoomSetting(ZoomSetting::PageWidth);
    else if (item == 1)
        ppViewer1->setZoomSetting(ZoomSetting::WholePage);
    else if (item == 2)
        ppViewer1->setZoomPercentage(100);
    else if (item > 2)
        ppViewer1->setZoomPercentage(text.chopped(1).toInt());
    NumEdit1->setFocus(Qt::OtherFocusReason);
}

void TF_Preview::SpeedButton3Click()
{
    ppViewer1->firstPage();
}
void TF_Preview::SpeedButton4Click()
{
    ppViewer1->priorPage();
}
void TF_Preview::SpeedButton5Click()
{
    ppViewer1->nextPage();
}
void TF_Preview::SpeedButton6Click()
{
    ppViewer1->lastPage();
}
void TF_Preview::B_ImprimeClick()
{
    ppViewer1->print();
}
void TF_Preview::B_PlanilhaClick()
{
    if (EventoPlanilha)
        EventoPlanilha();
}
void TF_Preview::B_ExportarClick()
{
    if (EventoExportar)
        EventoExportar();
}
void TF_Preview::B_SairClick()
{
    close();
}
void TF_Preview::Imprime1Click()
{
    B_Imprime->click();
}
void TF_Preview::Irparapgina1Click()
{
    NumEdit1->setFocus(Qt::ShortcutFocusReason);
}
void TF_Preview::Zoom1Click()
{
    AdrockComboBox1->setFocus(Qt::ShortcutFocusReason);
}
void TF_Preview::Sair1Click()
{
    B_Sair->click();
}

void TF_Preview::B_CancelarClick()
{
    const bool laying = ppViewer1->generating();
    ppViewer1->cancel();
    if (!laying)
        return; // a print dropped; the pages stay
    Cancelled = true;
    close();
}
