// The error window's construction, the translation of an error into the database's readable
// message, the accounting-failure path and the copy command. Controls sit at their designed
// positions on a card drawn here: white, with a thin navy frame, and the desktop theme's
// information icon.
#include "forms/base/U_Erro.h"

#include "core/Errors.h"
#include "db/Query.h"
#include "forms/base/ToolBarStrip.h"
#include "module/Application.h"
#include "module/MessageService.h"
#include "reports/U_ProcessarContabilizacaoInconsistencia.h"

#include <QApplication>
#include <QClipboard>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStyle>
#include <QToolButton>

using qelta::forms::Navy;

// Turns an exception into a modal message window and handles accounting failures on a separate
// path. Translate takes the raw text and passes it to traduzir, which runs the accounting routine
// when the text carries the marker and otherwise asks the database for a readable version. Both
// the translated and the untranslated result end in exibir, which blocks until the window closes.
// Errors that arrive meanwhile wait in pending_, guarded by showing_, and the outermost Translate
// call drains them. sMensagemTecnica has to be set before the window opens, because the copy
// command reads it while exibir is still blocking.
TF_Erro* F_Erro = nullptr;

namespace {

const QString AccountingMarker = QStringLiteral("CTB_ONLINE");
// The pieces are joined without line breaks, so the leading spaces are what separate BEGIN from
// the procedure name.
const QString RecordInconsistencies =
    QStringLiteral("BEGIN") +
    QStringLiteral("  QELTA_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia;") +
    QStringLiteral("END;");
const QString ClearInconsistencies =
    QStringLiteral("BEGIN") +
    QStringLiteral("  QELTA_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;") +
    QStringLiteral("  DELETE QELTA_FIS.INCONSISTENCIA_CONTABILIZACAO;") + QStringLiteral("END;");

constexpr QSize ClientSize(479, 208);

QPixmap card() {
    QPixmap picture(ClientSize);
    picture.fill(Qt::white);
    QPainter p(&picture);
    p.setPen(QPen(Navy, 1));
    // A one-pixel pen draws the right and bottom edges one pixel beyond the rectangle's size.
    // Shrinking it by one puts them at x 478 and y 207, the last pixels of the 479 by 208 card.
    p.drawRect(QRect(QPoint(0, 0), ClientSize).adjusted(0, 0, -1, -1));
    return picture;
}

QPixmap informationIcon(const QStyle* style, QSize box) {
    const QIcon icon = QIcon::fromTheme(QStringLiteral("dialog-information"),
                                        style->standardIcon(QStyle::SP_MessageBoxInformation));
    QPixmap picture(box);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    // The icon is a centred square, 5 pixels smaller than the box's shorter side. For the 53 by 57
    // label the side is 48, placed at (2, 4).
    const int side = qMin(box.width(), box.height()) - 5;
    const QRect at((box.width() - side) / 2, (box.height() - side) / 2, side, side);
    icon.paint(&p, at);
    return picture;
}

// Runs one statement on a query of its own, freed whatever happens.
void executar(const QString& statement) {
    qelta::db::Query query(QStringLiteral("Data_Base"));
    query.sqlAdd(statement);
    query.execSql();
}

// Every line break, whatever its kind, starts a new line of the memo.
QString linhasDoMemo(QString texto) {
    // The pairs go first: replacing lone carriage returns before them would turn one "\r\n" into
    // two line breaks.
    texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    texto.replace(u'\r', u'\n');
    return texto;
}

} // namespace

TF_Erro::TF_Erro(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("F_Erro"));
    setWindowTitle(QStringLiteral("Mensagem"));
    setFixedSize(ClientSize);
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    qelta::forms::fillBackground(this, Qt::white);
    // The controls come before the menu, since buildMenu connects to Memo1.
    buildWindow();
    buildMenu();
}

TF_Erro::~TF_Erro() {
    // Another instance may be destroyed while the shared one lives on, so the global is cleared
    // only when it points here.
    if (F_Erro == this)
        F_Erro = nullptr;
}

void TF_Erro::buildWindow() {
    // Created first, so the card lies beneath the sibling controls that follow.
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(QRect(QPoint(0, 0), ClientSize));
    Image1->setPixmap(card());

    Image2 = new QLabel(this);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setGeometry(164, 14, 53, 57);
    // Needs the geometry set just above, as the picture is drawn to the label's size.
    Image2->setPixmap(informationIcon(style(), Image2->size()));

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setGeometry(159, 71, 305, 90);
    Memo1->setReadOnly(true);
    Memo1->setFrameStyle(QFrame::NoFrame);
    QPalette memo = Memo1->palette();
    memo.setColor(QPalette::Text, Navy);
    memo.setColor(QPalette::Base, Qt::white);
    Memo1->setPalette(memo);

    SpeedButton1 = qelta::forms::navySpeedButton(this, QStringLiteral("&OK"), {}, QSize(100, 25));
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->move(270, 169);
    SpeedButton1->setCursor(Qt::PointingHandCursor);
    connect(SpeedButton1, &QToolButton::clicked, this, &TF_Erro::SpeedButton1Click);
}

void TF_Erro::buildMenu() {
    PopupMenu1 = new QMenu(this);
    Copiarinformaestcnicas1 = PopupMenu1->addAction(QStringLiteral("Copiar informações técnicas"));
    Fechar1 = PopupMenu1->addAction(QStringLiteral("Fechar"));
    // Qt treats the main Return key and the keypad's Enter as different keys, so both are listed.
    Fechar1->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    addActions(PopupMenu1->actions()); // Enter closes the window wherever the focus is
    connect(Copiarinformaestcnicas1, &QAction::triggered, this,
            &TF_Erro::Copiarinformaestcnicas1Click);
    connect(Fechar1, &QAction::triggered, this, &TF_Erro::SpeedButton1Click);
    Memo1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Memo1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(Memo1->mapToGlobal(at)); });
}

void TF_Erro::SpeedButton1Click() {
    // Ends the exec() running in exibir, which lets Translate go on to the next queued error.
    done(QDialog::Accepted);
}

QString TF_Erro::textoCopia() const {
    QString memo = Memo1->toPlainText();
    // The memo holds bare "\n" breaks after linhasDoMemo; the clipboard text uses "\r\n"
    // throughout.
    memo.replace(u'\n', QStringLiteral("\r\n"));
    const QStringList itens = {QStringLiteral("****** Mensagem Exibida ******"), memo, QString(),
                               QStringLiteral("****** Mensagem Técnica ******"), sMensagemTecnica};
    QString texto;
    for (const QString& item : itens)
        texto += item + QStringLiteral("\r\n");
    return texto;
}

void TF_Erro::Copiarinformaestcnicas1Click() {
    QGuiApplication::clipboard()->setText(textoCopia());
}

void TF_Erro::Translate(QObject* /*Sender*/, const std::exception& E) {
    const QString mensagem = qelta::messageOf(E);
    // exec() runs its own event loop, so a second error can enter here while the first call is
    // still on the stack.
    if (showing_) {
        pending_ << mensagem; // shown once the operator has closed the window
        return;
    }
    try {
        traduzir(mensagem);
        // The queue is tested again after each window, because more errors may arrive while one is
        // shown. If B and C wait behind A, and D arrives during B, the order is B, C, D.
        while (!pending_.isEmpty())
            traduzir(pending_.takeFirst());
    } catch (...) {
        // Only the window itself failing gets here; the operator still sees the message.
        pending_.clear();
        qelta::module::Application::showErrorBox(qelta::Error(mensagem));
    }
}

void TF_Erro::traduzir(const QString& mensagem) {
    if (mensagem.contains(AccountingMarker)) {
        try {
            processarContabilizacao();
        } catch (const std::exception& falha) {
            mostrarSemTraducao(mensagem, qelta::messageOf(falha));
        }
        return;
    }
    // Declared outside the try so that the query is gone before the window blocks, and a failure
    // of the window is not taken for a failed translation.
    QString traduzida;
    try {
        qelta::db::Query query(QStringLiteral("Data_Base"));
        query.setText(QStringLiteral("select qelta.pkg_erro.mensagem_erro(:1) mensagem from dual"));
        // Bound as a parameter, so quotes inside the message cannot break the statement.
        query.paramByName(QStringLiteral("1")).setAsString(mensagem);
        query.open();
        traduzida = query.fieldByName(QStringLiteral("mensagem")).asString();
    } catch (const std::exception& falha) {
        mostrarSemTraducao(mensagem, qelta::messageOf(falha));
        return;
    }
    sMensagemTecnica = mensagem;
    mostrarMensagem(traduzida);
}

// Records the session's accounting inconsistencies, lists them when there are any, and clears
// them again whatever happened in between.
void TF_Erro::processarContabilizacao() {
    // Outside the try: if recording fails, neither the list nor the clearing runs, and traduzir
    // shows the raw message.
    executar(RecordInconsistencies);
    std::exception_ptr falha;
    F_ProcessarContabilizacaoInconsistencia = nullptr; // a failed creation leaves none to free
    try {
        F_ProcessarContabilizacaoInconsistencia = new TF_ProcessarContabilizacaoInconsistencia(
            qelta::module::Application::instance().mainWindow());
        qelta::db::Query& lista = F_ProcessarContabilizacaoInconsistencia->Q_Inconsistencia;
        // Closing first makes open() read the rows afresh, after the recording above.
        lista.close();
        lista.open();
        if (!lista.isEmpty())
            F_ProcessarContabilizacaoInconsistencia->exec();
    } catch (...) {
        // Held back so that the list window is released and the records cleared before the caller
        // learns of the failure.
        falha = std::current_exception();
    }
    qelta::module::Application::release(F_ProcessarContabilizacaoInconsistencia);
    executar(ClearInconsistencies);
    if (falha)
        std::rethrow_exception(falha);
}

void TF_Erro::mostrarMensagem(const QString& mensagem) {
    Memo1->setPlainText(linhasDoMemo(mensagem));
    exibir();
}

// The translation failed: the raw message is what the operator reads, and the technician finds
// why it could not be translated after it.
void TF_Erro::mostrarSemTraducao(const QString& mensagem, const QString& falha) {
    sMensagemTecnica = mensagem + QStringLiteral("\r\n\r\nMensagem não traduzida: ") + falha;
    mostrarMensagem(mensagem);
}

void TF_Erro::exibir() {
    centreOverModule();
    // Set before exec(), so that errors raised inside its event loop are queued instead of opening
    // this dialog again.
    showing_ = true;
    Memo1->setFocus();
    exec();
    showing_ = false;
}

void TF_Erro::centreOverModule() {
    const QWidget* over = QApplication::activeWindow();
    QRect area;
    // With no other visible active window, the primary screen's free area is used. An area of 1920
    // by 1080 at the origin puts the window's top left corner at (720, 436).
    if (over && over != this && over->isVisible())
        area = over->frameGeometry();
    else if (const QScreen* s = QGuiApplication::primaryScreen())
        area = s->availableGeometry();
    QRect frame(QPoint(0, 0), size());
    frame.moveCenter(area.center());
    move(frame.topLeft());
}
