// The report-form base: tool bar, translated texts, key preview with Enter handling, the guarded
// report buttons, preview and printer dialog.
//
// Key preview is an application event filter that looks only at keys whose receiver is the focus
// widget of this form, so the form sees each key once and before the control does, and a modal
// dialog opened from the form (a lookup, the preview) is left alone.
#include "forms/base/C_Print_Form5.h"

#include "core/Errors.h"
#include "data/U_Datamodule_Library.h"
#include "forms/base/U_Preview.h"
#include "module/Application.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QShowEvent>
#include <QStyle>
#include <QTextEdit>

TF_Print_Form5* F_Print_Form5 = nullptr;

namespace {

struct ItemTexts {
    const char* caption[3];
    const char* hint[3];
};

// Portuguese, Spanish, English.
const char* const FormCaption[3] = {"Relatorio", "Reporte", "Report"};
const ItemTexts VisualizaTexts = {
    {"&Visualiza", "&Ver", "&View"},
    {"Exibir o relatório em vídeo", "Vea el informe en video", "View the report on video"}};
const ItemTexts ImprimeTexts = {
    {"&Imprime", "&Imprime", "&Print"},
    {"Imprimir o relatório", "Imprimir el informe", "Print the report"}};
const ItemTexts EnviaTexts = {{"&Envia", "&Envia", "&Send"},
                              {"Enviar E-mail", "Enviar correo", "Send E-mail"}};
const ItemTexts SairTexts = {{"&Sair", "&Salir", "E&xit"},
                             {"Fechar a janela", "Cierre la ventana", "Close the window"}};

void applyTexts(TSpeedButton* button, const ItemTexts& texts, int index) {
    button->setText(QString::fromUtf8(texts.caption[index]));
    button->setToolTip(QString::fromUtf8(texts.hint[index]));
}

TSpeedButton* reportButton(QWidget* bar, int left, const QString& caption, const QString& hint,
                           QStyle::StandardPixmap glyph) {
    auto* b = new TSpeedButton(bar);
    b->setText(caption);
    b->setToolTip(hint);
    b->setIcon(bar->style()->standardIcon(glyph));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setIconSize(QSize(16, 16));
    QFont f(QStringLiteral("MS Sans Serif"), 8);
    f.setBold(true);
    b->setFont(f);
    QPalette pal = b->palette();
    pal.setColor(QPalette::ButtonText, QColor(0, 0, 128));
    b->setPalette(pal);
    b->setGeometry(left, 2, 65, 26);
    return b;
}

QFrame* whitePanel(QWidget* parent) {
    auto* p = new QFrame(parent);
    p->setAutoFillBackground(true);
    QPalette pal = p->palette();
    pal.setColor(QPalette::Window, Qt::white);
    p->setPalette(pal);
    return p;
}

bool isMemo(const QWidget* w) {
    return qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QTextEdit*>(w);
}

} // namespace

// A filter object of its own, so that a derived form's own eventFilter (installed on its fields)
// never sees the application's keys a second time.
class TF_Print_Form5::KeyPreviewFilter : public QObject {
public:
    explicit KeyPreviewFilter(TF_Print_Form5* form)
        : QObject(form)
        , form_(form) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        return form_->previewKey(watched, event);
    }

private:
    TF_Print_Form5* form_;
};

TF_Print_Form5::TF_Print_Form5(QWidget* owner)
    : QDialog(owner)
    , printer_(std::make_unique<QPrinter>()) {
    F_Print_Form5 = this;
    setObjectName(QStringLiteral("F_Print_Form5"));
    setWindowTitle(QStringLiteral("Relatorio"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);

    PrintDialog1 = new QPrintDialog(printer_.get(), this);
    PrintDialog1->setOption(QAbstractPrintDialog::PrintPageRange, true);
    buildToolBar();
    setClientSize(481, 199);

    B_Visualiza->OnClick = [this](QObject* sender) { B_VisualizaClick(sender); };
    B_Imprime->OnClick = [this](QObject* sender) { B_ImprimeClick(sender); };
    B_Sair->OnClick = [this](QObject* sender) { B_SairClick(sender); };
    OnShow = [this](QObject* sender) { FormShow(sender); };

    if (DataModule_Library) {
        qelta::lang::LangDispatcher& dispatcher = DataModule_Library->siLangDispatcher_Main;
        connect(&dispatcher, &qelta::lang::LangDispatcher::languageChanged, this,
                &TF_Print_Form5::applyLanguage);
        applyLanguage(dispatcher.activeLanguage());
    }
    keyPreviewFilter_ = new KeyPreviewFilter(this);
    qApp->installEventFilter(keyPreviewFilter_);
}

TF_Print_Form5::~TF_Print_Form5() {
    qApp->removeEventFilter(keyPreviewFilter_);
    if (F_Print_Form5 == this)
        F_Print_Form5 = nullptr;
}

void TF_Print_Form5::buildToolBar() {
    Panel_ToolBar = whitePanel(this);
    Panel_ToolBar->setObjectName(QStringLiteral("Panel_ToolBar"));
    Panel_TopToolBar = whitePanel(Panel_ToolBar);
    ToolBar1 = whitePanel(Panel_ToolBar);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));

    B_Sair = reportButton(ToolBar1, 260, QStringLiteral("&Sair"), QStringLiteral("Fechar a janela"),
                          QStyle::SP_DialogCloseButton);
    B_Imprime = reportButton(ToolBar1, 65, QStringLiteral("&Imprime"),
                             QStringLiteral("Imprimir o relatório"), QStyle::SP_DialogSaveButton);
    B_Visualiza = reportButton(ToolBar1, 0, QStringLiteral("&Visualiza"),
                               QStringLiteral("Exibir o relatório em vídeo"),
                               QStyle::SP_FileDialogContentsView);
    B_Envia = reportButton(ToolBar1, 195, QStringLiteral("&Envia"), QStringLiteral("Enviar E-mail"),
                           QStyle::SP_ArrowRight);
    B_Envia->hide();
    B_Exportar = reportButton(ToolBar1, 130, QStringLiteral("E&xportar"),
                              QStringLiteral("Exportar"), QStyle::SP_DriveFDIcon);
    B_Exportar->hide();
    B_Sair->setObjectName(QStringLiteral("B_Sair"));
    B_Imprime->setObjectName(QStringLiteral("B_Imprime"));
    B_Visualiza->setObjectName(QStringLiteral("B_Visualiza"));
    B_Envia->setObjectName(QStringLiteral("B_Envia"));
    B_Exportar->setObjectName(QStringLiteral("B_Exportar"));

    ToolButton1 = new QFrame(ToolBar1);
    ToolButton1->setFrameStyle(QFrame::VLine | QFrame::Sunken);
    ToolButton1->setGeometry(325, 2, 8, 26);

    Bevel_Panel = new QFrame(Panel_ToolBar);
    Bevel_Panel->setFrameStyle(QFrame::HLine | QFrame::Sunken);
}

void TF_Print_Form5::setClientSize(int width, int height) {
    setFixedSize(width, height);
}

void TF_Print_Form5::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    const int w = width();
    Panel_ToolBar->setGeometry(0, 0, w, 37);
    Panel_TopToolBar->setGeometry(0, 0, w, 5);
    ToolBar1->setGeometry(0, 5, w, 30);
    Bevel_Panel->setGeometry(0, 34, w, 3);
}

void TF_Print_Form5::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    qelta::module::Application::instance().guard(this, [this] {
        if (OnShow)
            OnShow(this);
    });
}

void TF_Print_Form5::applyLanguage(int language) {
    if (language < 1 || language > 3)
        return;
    const int i = language - 1;
    const QString title = windowTitle();
    for (const char* caption : FormCaption)
        if (title == QString::fromUtf8(caption)) {
            // Only the base's own caption; a report keeps the caption it set for itself.
            setWindowTitle(QString::fromUtf8(FormCaption[i]));
            break;
        }
    applyTexts(B_Visualiza, VisualizaTexts, i);
    applyTexts(B_Imprime, ImprimeTexts, i);
    applyTexts(B_Envia, EnviaTexts, i);
    applyTexts(B_Sair, SairTexts, i);
}

void TF_Print_Form5::FormCreate(QObject* /*sender*/) {
    qelta::module::Application::processMessages();
    EventoVisualizaFilho = B_Visualiza->OnClick;
    EventoImprimeFilho = B_Imprime->OnClick;
    B_Visualiza->OnClick = [this](QObject* sender) { ChamaEventoVisualiza(sender); };
    B_Imprime->OnClick = [this](QObject* sender) { ChamaEventoImprime(sender); };
    BotaoClicado = false;
}

void TF_Print_Form5::FormShow(QObject* /*sender*/) {}

void TF_Print_Form5::B_VisualizaClick(QObject* /*sender*/) {}

void TF_Print_Form5::B_ImprimeClick(QObject* /*sender*/) {}

void TF_Print_Form5::B_SairClick(QObject* /*sender*/) {
    close();
}

void TF_Print_Form5::ToolButton6Click(QObject* /*sender*/) {
    close();
}

void TF_Print_Form5::B_ConfiguraClick(QObject* /*sender*/) {
    PrintDialog1->exec();
}

void TF_Print_Form5::ChamaEventoVisualiza(QObject* sender) {
    runGuarded(EventoVisualizaFilho, sender);
}

void TF_Print_Form5::ChamaEventoImprime(QObject* sender) {
    runGuarded(EventoImprimeFilho, sender);
}

void TF_Print_Form5::runGuarded(const TSpeedButton::NotifyEvent& handler, QObject* sender) {
    // Taking the focus away runs the focused field's leave logic before the report reads it.
    if (QWidget* focused = focusWidget())
        focused->clearFocus();
    if (BotaoClicado)
        throw qelta::Abort();
    BotaoClicado = true;
    struct Release {
        bool& flag;
        ~Release() { flag = false; }
    } release{BotaoClicado};
    if (handler)
        handler(sender);
}

void TF_Print_Form5::Preview(QObject* /*sender*/, qelta::report::Report& Report) {
    auto* preview = new TF_Preview(qelta::module::Application::instance().mainWindow());
    struct Release {
        TF_Preview* window;
        ~Release() { qelta::module::Application::release(window); }
    } release{preview};
    preview->Execute(Report);
}

void TF_Print_Form5::FormKeyPress(QObject* /*sender*/, QChar& key) {
    if (key != QChar(13))
        return;
    QWidget* active = focusWidget();
    if (auto* grid = qobject_cast<QAbstractItemView*>(active)) {
        const QModelIndex current = grid->currentIndex();
        const int columns = grid->model() ? grid->model()->columnCount(current.parent()) : 0;
        if (columns > 0 && current.isValid())
            grid->setCurrentIndex(current.siblingAtColumn((current.column() + 1) % columns));
        return;
    }
    if (isMemo(active))
        return;
    key = QChar(0);
    focusNextPrevChild(true);
}

bool TF_Print_Form5::handleEnter(QObject* watched) {
    QChar key(13);
    bool consumed = false;
    qelta::module::Application::instance().guard(watched, [&] {
        FormKeyPress(this, key);
        consumed = key.isNull();
    });
    return consumed;
}

bool TF_Print_Form5::previewKey(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !KeyPreview)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget != QApplication::focusWidget() || widget->window() != this)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
        !(key->modifiers() & ~Qt::KeypadModifier))
        return handleEnter(watched);
    return false;
}
