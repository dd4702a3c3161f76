// The report-form base: tool bar, translated texts, key preview with Enter handling, the guarded
// report buttons, preview and printer dialog.
//
// Key preview is an application event filter that looks only at keys whose receiver is the focus
// widget of this form, so the form sees each key once and before the control does, and a modal
// dialog opened from the form (a lookup, the preview) is left alone.
#include "forms/base/C_Print_Form5.h"

#include "core/Errors.h"
#include "data/U_Datamodule_Library.h"
#include "forms/base/ToolBarStrip.h"
#include "forms/base/U_Preview.h"
#include "forms/base/U_Progresso.h"
#include "forms/base/U_RelatorioExportar.h"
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

// Builds the report window and carries its clicks and keys to the right handler. The constructor
// makes the tool bar, binds the base handlers, follows the language dispatcher and puts a key
// filter on the application; FormCreate later moves the bound preview and print handlers behind
// runGuarded. A click then passes through ChamaEventoVisualiza or ChamaEventoImprime into
// runGuarded, which holds BotaoClicado for the length of the run and closes the progress display
// afterwards. A key passes through previewKey and handleEnter to FormKeyPress. FormCreate must run
// after a derived form has bound its handlers.
TF_Print_Form5* F_Print_Form5 = nullptr;

namespace {

// Each array is indexed by language number minus one, so both must keep the same language order.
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

// The index is not checked here; applyLanguage lets only 0 to 2 through.
void applyTexts(TSpeedButton* button, const ItemTexts& texts, int index) {
    button->setText(QString::fromUtf8(texts.caption[index]));
    button->setToolTip(QString::fromUtf8(texts.hint[index]));
}

// A report button: the tool bar's navy speed button with its picture above the caption.
TSpeedButton* reportButton(const QString& caption, const QString& hint,
                           QStyle::StandardPixmap glyph, const char* name) {
    // The button starts without a parent; buildToolBar hands it to the strip.
    auto* b = new TSpeedButton;
    b->setObjectName(QString::fromLatin1(name));
    b->setText(caption);
    b->setToolTip(hint);
    b->setIcon(b->style()->standardIcon(glyph));
    b->setIconSize(QSize(16, 16));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setFixedSize(65, 26);
    QFont f(QStringLiteral("MS Sans Serif"), 8);
    f.setBold(true);
    b->setFont(f);
    QPalette pal = b->palette();
    pal.setColor(QPalette::ButtonText, qelta::forms::Navy);
    b->setPalette(pal);
    return b;
}

// A null widget gives false, because qobject_cast passes null through.
bool isMemo(const QWidget* w) {
    return qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QTextEdit*>(w);
}

} // namespace

// A filter object of its own, so that a derived form's own eventFilter (installed on its fields)
// never sees the application's keys a second time.
class TF_Print_Form5::KeyPreviewFilter : public QObject {
public:
    // The form is the filter's parent and so deletes it, which keeps form_ valid for as long as
    // the filter can be called.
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
    // CustomizeWindowHint switches off the default decorations, so the title bar has just the
    // parts listed here and no minimise or maximise button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);

    PrintDialog1 = new QPrintDialog(printer_.get(), this);
    PrintDialog1->setOption(QAbstractPrintDialog::PrintPageRange, true);
    // The tool bar comes before the size, the handlers and the language, since resizeEvent, the
    // bindings and applyLanguage all use its widgets.
    buildToolBar();
    setClientSize(481, 199);

    // These are defaults. A derived constructor runs later and can overwrite them; the handlers
    // are not virtual, so binding OnClick or OnShow is how a report puts in its own.
    B_Visualiza->OnClick = [this](QObject* sender) { B_VisualizaClick(sender); };
    B_Imprime->OnClick = [this](QObject* sender) { B_ImprimeClick(sender); };
    B_Sair->OnClick = [this](QObject* sender) { B_SairClick(sender); };
    OnShow = [this](QObject* sender) { FormShow(sender); };

    if (DataModule_Library) {
        qelta::lang::LangDispatcher& dispatcher = DataModule_Library->siLangDispatcher_Main;
        // Passing the form as the receiver ends the connection when the form is destroyed. The
        // direct call below is needed as well, because the signal reports later changes and not
        // the language already active.
        connect(&dispatcher, &qelta::lang::LangDispatcher::languageChanged, this,
                &TF_Print_Form5::applyLanguage);
        applyLanguage(dispatcher.activeLanguage());
    }
    keyPreviewFilter_ = new KeyPreviewFilter(this);
    qApp->installEventFilter(keyPreviewFilter_);
}

TF_Print_Form5::~TF_Print_Form5() {
    // The filter calls back into the form, so it leaves the application before the form's members
    // are torn down. The filter object itself goes later, with the form's children.
    qApp->removeEventFilter(keyPreviewFilter_);
    // A newer form may have taken the pointer over: with A opened and then B, destroying A leaves
    // it on B.
    if (F_Print_Form5 == this)
        F_Print_Form5 = nullptr;
}

void TF_Print_Form5::buildToolBar() {
    auto* strip = new qelta::forms::ToolBarStrip(this);
    Panel_ToolBar = strip;
    Panel_TopToolBar = strip->Panel_TopToolBar;
    ToolBar1 = strip->ToolBar1;
    Bevel_Panel = strip->Bevel_Panel;
    // In the designed order; a hidden button leaves no gap, as in the tool bar it was built on.
    B_Visualiza =
        reportButton(QStringLiteral("&Visualiza"), QStringLiteral("Exibir o relatório em vídeo"),
                     QStyle::SP_FileDialogContentsView, "B_Visualiza");
    B_Imprime = reportButton(QStringLiteral("&Imprime"), QStringLiteral("Imprimir o relatório"),
                             QStyle::SP_DialogSaveButton, "B_Imprime");
    B_Exportar = reportButton(QStringLiteral("E&xportar"), QStringLiteral("Exportar"),
                              QStyle::SP_DriveFDIcon, "B_Exportar");
    B_Envia = reportButton(QStringLiteral("&Envia"), QStringLiteral("Enviar E-mail"),
                           QStyle::SP_ArrowRight, "B_Envia");
    B_Sair = reportButton(QStringLiteral("&Sair"), QStringLiteral("Fechar a janela"),
                          QStyle::SP_DialogCloseButton, "B_Sair");
    ToolButton1 = qelta::forms::toolBarDivider(ToolBar1);
    // The casts give the list one element type, as the divider is a QFrame and the others are
    // speed buttons.
    for (QWidget* item : {static_cast<QWidget*>(B_Visualiza), static_cast<QWidget*>(B_Imprime),
                          static_cast<QWidget*>(B_Exportar), static_cast<QWidget*>(B_Envia),
                          static_cast<QWidget*>(B_Sair), static_cast<QWidget*>(ToolButton1)})
        strip->add(item);
    B_Exportar->hide();
    B_Envia->hide();
}

void TF_Print_Form5::setClientSize(int width, int height) {
    setFixedSize(width, height);
}

// Heights and offsets are fixed and just the width follows the window. ToolBar1 covers rows 5 to
// 34 and Bevel_Panel rows 34 to 36, so the bevel shares one row with the bar and ends at the
// strip's height of 37.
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
    // A spontaneous event comes from the window system, for example when a minimised window is
    // restored. Skipping it keeps OnShow for shows made by the program; hiding and showing the
    // form again does run it again.
    if (event->spontaneous())
        return;
    qelta::module::Application::instance().guard(this, [this] {
        if (OnShow)
            OnShow(this);
    });
}

// Runs once from the constructor and again on each language change. Language 2 gives index 1, so
// the preview button becomes "&Ver".
void TF_Print_Form5::applyLanguage(int language) {
    if (language < 1 || language > 3)
        return;
    const int i = language - 1;
    const QString title = windowTitle();
    // The title is compared with all three captions because an earlier change may have left any of
    // them: "Relatorio" becomes "Reporte" under language 2, and that in turn becomes "Report"
    // under language 3.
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

// Call this once per form. A second call would capture the guard as the report's own handler, and
// a click would then enter runGuarded twice and end in Abort without running the report. A handler
// assigned to OnClick after this call replaces the guard.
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

// Runs one report handler at a time. An empty handler is allowed and just sets and clears the
// flag.
void TF_Print_Form5::runGuarded(const TSpeedButton::NotifyEvent& handler, QObject* sender) {
    // Taking the focus away runs the focused field's leave logic before the report reads it.
    if (QWidget* focused = focusWidget())
        focused->clearFocus();
    // This test stays ahead of the Release object. If a refused click built one, its destructor
    // would clear the flag and close the progress display of the run still going on.
    if (BotaoClicado)
        throw qelta::Abort();
    BotaoClicado = true;
    // The destructor runs on a normal return and on an exception alike, so a failed report leaves
    // the buttons usable.
    struct Release {
        TF_Print_Form5& form;
        ~Release() {
            form.BotaoClicado = false;
            if (TF_Progresso* shown = form.progresso_) {
                // The member is cleared first, so progresso() and cancelRun() no longer reach a
                // display that is being closed.
                form.progresso_ = nullptr;
                shown->hide();
                qelta::module::Application::release(shown);
                // The display held the activation: the window takes it back, so the field a
                // refused run handed the focus to has it.
                form.activateWindow();
            }
        }
    } release{*this};
    if (handler)
        handler(sender);
}

// A second call within one run shows the same display again. The language is read when the display
// is created, with Portuguese as the fallback when there is no library data module.
TF_Progresso& TF_Print_Form5::iniciaProgresso() {
    if (!progresso_) {
        const int language = DataModule_Library
                                 ? DataModule_Library->siLangDispatcher_Main.activeLanguage()
                                 : 1;
        progresso_ = new TF_Progresso(this, language);
    }
    progresso_->mostra();
    return *progresso_;
}

TF_Progresso* TF_Print_Form5::progresso() const {
    return progresso_;
}

void TF_Print_Form5::cancelRun() {
    if (progresso_)
        progresso_->cancela();
}

void TF_Print_Form5::Preview(QObject* /*sender*/, qelta::report::Report& Report) {
    // The preview belongs to the main window, not to this form.
    auto* preview = new TF_Preview(qelta::module::Application::instance().mainWindow());
    struct Release {
        TF_Preview* window;
        ~Release() { qelta::module::Application::release(window); }
    } release{preview};
    preview->Execute(Report);
}

// Enter has three outcomes. A grid moves to the next column, a memo keeps the key for its line
// break, and elsewhere the focus moves on. Just the last clears the key; the grid still receives
// its Enter.
void TF_Print_Form5::FormKeyPress(QObject* /*sender*/, QChar& key) {
    if (key != QChar(13))
        return;
    QWidget* active = focusWidget();
    if (auto* grid = qobject_cast<QAbstractItemView*>(active)) {
        const QModelIndex current = grid->currentIndex();
        const int columns = grid->model() ? grid->model()->columnCount(current.parent()) : 0;
        // The column wraps within the same row: with 4 columns, column 3 goes to (3 + 1) % 4 = 0.
        // The check on columns also prevents a division by zero.
        if (columns > 0 && current.isValid())
            grid->setCurrentIndex(current.siblingAtColumn((current.column() + 1) % columns));
        return;
    }
    if (isMemo(active))
        return;
    key = QChar(0);
    focusNextPrevChild(true);
}

// If FormKeyPress fails, consumed stays false and the key continues to the control.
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
    // A key its control ignores is offered to the parent widgets in turn. Those are not the focus
    // widget, so the same key is not handled again.
    if (!widget || widget != QApplication::focusWidget() || widget->window() != this)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    // Enter on the numeric pad carries KeypadModifier, which is masked out. Shift, Ctrl or Alt
    // with Enter goes to the control untouched.
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
        !(key->modifiers() & ~Qt::KeypadModifier))
        return handleEnter(watched);
    return false;
}

void TF_Print_Form5::exportar_excel(qelta::db::Query& Q_Registro, const QString& caminho,
                                    int NumeroTotalColunas) {
    Exportacao.exportar_excel(Q_Registro, caminho, NumeroTotalColunas);
}

void TF_Print_Form5::exportar_excel2(qelta::db::Query& Q_Registro, const QString& caminho) {
    Exportacao.exportar_excel2(Q_Registro, caminho);
}

void TF_Print_Form5::exportar_pdf(qelta::report::Report& ppRelatorio, const QString& caminho) {
    Exportacao.exportar_pdf(ppRelatorio, caminho);
}

void TF_Print_Form5::exportar_relatorio(qelta::db::Query& Q_Registro,
                                        qelta::report::Report& ppRelatorio,
                                        int NumeroTotalColunas) {
    auto* window = new TF_RelatorioExportar(qelta::module::Application::instance().mainWindow());
    F_RelatorioExportar = window;
    struct Release {
        TF_RelatorioExportar* window;
        ~Release() { qelta::module::Application::release(window); }
    } release{window};
    // The window gets plain pointers to the caller's objects. They stay valid because exec()
    // returns only after the window closes.
    window->Q_Registro = &Q_Registro;
    window->ppRelatorio = &ppRelatorio;
    window->NumeroTotalColunas = NumeroTotalColunas;
    window->exec();
}
