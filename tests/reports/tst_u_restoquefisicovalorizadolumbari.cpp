// The EST026 window driven by real keys and clicks on a demo plant: the defaults when shown, the
// leave logic and key filters of the code fields, the classification cycle and the other boxes,
// the window's messages, the validations of a run (nothing written when one refuses), the rows
// of the scratch parameter table, the stock query's regions after a run for a table of filters
// (character for character), a product whose stock weighs nothing, the base-date refusal, the
// report buttons' guard while the preview is open, and "Cancelar" at each stage of a run whose
// database work the test slows down.
#include "../TimeZoneFixture.h"
#include "../platform/plantdb/StockQuery.h"
#include "EstoqueFixture.h"

#include "../forms/ModalProbe.h"
#include "../forms/RealInput.h"

#include "../forms/base/ExportFixture.h"
#include "controls/DateEdit.h"
#include "core/Errors.h"
#include "data/U_Datamodule_Library.h"
#include "db/Handle.h"
#include "db/SqliteDriver.h"
#include "forms/base/U_Preview.h"
#include "forms/base/U_Progresso.h"
#include "report/viewer/Viewer.h"
#include "forms/base/U_RelatorioExportar.h"
#include "forms/lookup/C_PesquisaGlobal5.h"
#include "forms/lookup/C_PesquisaGlobal5Report.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QFileInfo>
#include <QScopeGuard>
#include <QApplication>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <cmath>
#include <iterator>
#include <sqlite3.h>

using qelta::module::MessageIcon;

namespace {

// Edits are clicked near their left end, other controls in their middle.
void click(QWidget* w) {
    // Both points are in the widget's own coordinates, as QTest::mouseClick expects. The press
    // also moves the focus, so clicking a button while a field is being edited sets off that
    // field's leave logic, which refusedRuns depends on.
    const QPoint at = qobject_cast<QLineEdit*>(w) ? QPoint(4, w->height() / 2) : w->rect().center();
    QTest::mouseClick(w, Qt::LeftButton, {}, at);
}

// Focuses the field with the mouse, replaces its text by typing and leaves it with Tab.
void typeInto(QLineEdit* field, const QString& text) {
    // The text goes in as key events, so it passes the field's key filter, which setText would
    // bypass. Select-all and Delete come first so that an empty `text` leaves the field really
    // empty before Tab: the keyClicks call then sends nothing, and the leave logic meets an empty
    // field, as in the "chamber-empty" row.
    click(field);
    QTRY_VERIFY(field->hasFocus());
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Tab);
}

// Empties the memo and types the lines as keys, with a break between two lines but none after the
// last. {"1411", "2017"} becomes "1411\n2017", so the reader of the memo gets no extra blank line
// unless a test passes one.
void typeLines(QPlainTextEdit* memo, const QStringList& lines) {
    memo->setFocus();
    QTRY_VERIFY(memo->hasFocus());
    memo->clear();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            memo->appendPlainText(QString()); // a new line, as Enter gives in the SIF memo
        QTest::keyClicks(memo, lines[i]);
    }
}

// Every statement of the session takes its time: a pause every few hundred steps of SQLite's
// machine, on whichever thread runs it. The stock query then runs for seconds, and so does each
// page header's logo during the layout.
class SlowSession {
public:
    // Takes the native SQLite connection out of the session handle and only borrows it: the
    // destructor removes the handler but does not close the connection. The session must therefore
    // outlive this object.
    explicit SlowSession(qelta::db::DbHandle handle)
        : db_(qelta::db::nativeSqlite(qelta::db::handleConnection(handle))) {
        // SQLite calls `pause` about once per 300 virtual machine instructions, and each call
        // sleeps 200 microseconds. A statement of 300,000 steps is thus held up about 1000 times,
        // at least 0.2 seconds in total, which gives a test time to click in the middle of it.
        sqlite3_progress_handler(db_, 300, pause, nullptr);
    }
    // A step count of 0 with a null callback switches the handler off, so the statements run after
    // the scope, the test's own checks among them, go at full speed again.
    ~SlowSession() { sqlite3_progress_handler(db_, 0, nullptr, nullptr); }

private:
    // Static, because SQLite takes a plain C function pointer. The return value matters: anything
    // but 0 would interrupt the statement, and the run would then end through a database error
    // instead of through its own cancel.
    static int pause(void*) {
        QThread::usleep(200);
        return 0; // never stops the statement itself
    }
    sqlite3* db_;
};

// Clicks the "Cancelar" that `button` finds once the run reaches the stage it looks for (nullptr
// until then), with the mouse, from the event loop the run keeps going.
class CancelWhen : public QObject {
public:
    // `button` is called again and again until it returns a widget, from the constructor on.
    // Whatever it captures by reference must therefore live as long as this object.
    explicit CancelWhen(std::function<QWidget*()> button)
        : button_(std::move(button)) {
        // Asks once per millisecond. The timer fires only while events are processed, so this
        // works just because the run keeps the event loop turning while its statement is on the
        // worker or its pages are being laid out.
        timer_.setInterval(1);
        connect(&timer_, &QTimer::timeout, this, [this] {
            if (clicked)
                return;
            if (QWidget* b = button_()) {
                // Set before the click, because handling the click may process events and fire
                // this timer again; without the flag the button could be clicked twice.
                clicked = true;
                // Read before the click, since the cancel itself takes the busy cursor away.
                // cancelAtEachStage uses it to tell the stages on the worker thread from those
                // that run in slices on the main one.
                busyAtTheClick = QApplication::overrideCursor() != nullptr;
                QTest::mouseClick(b, Qt::LeftButton);
            }
        });
        timer_.start();
    }
    // Both flags are read by the test after the run has returned. A run that ended before its
    // stage was seen leaves `clicked` false, and the test then fails instead of passing without
    // having cancelled anything.
    bool clicked = false;
    bool busyAtTheClick = false;

private:
    std::function<QWidget*()> button_;
    QTimer timer_;
};

} // namespace

// One demo plant serves the whole class, while init opens a new window for each test and data row.
// Settings of the window therefore never carry over, but changes to the plant's tables do, unless
// the test puts them back. The slots run in the order they are declared. Messages of the window
// are recorded in `estoque_` in place of boxes to answer, and most tests end by comparing that
// list, so an unexpected message fails them too.
class TestEstoqueWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<fixture::Estoque> estoque_;
    // A guarded pointer, because a test may close or delete the window itself. It then turns null,
    // and the delete in cleanup does nothing.
    QPointer<TF_REstoqueFisicoValorizadoLumbari> form_;

    // Runs the report as a click on Visualiza does, with the output left out.
    void run() {
        // With this hook set, the finished report goes to the function instead of to a preview,
        // and an empty function drops it. The click returns when the run is over, so the caller
        // can look at the query, the parameter rows and the messages at once. cancelAtEachStage
        // and the preview tests leave the hook empty to get the real output.
        form_->SaidaEmArquivo = [](qelta::report::Report&) {};
        click(form_->B_Visualiza);
    }

    // Runs `act` on the preview once a run has shown it. The run's event loop turns while the
    // query runs too, so the preview comes some time after the click; `poll` outlives the run.
    void whenPreviewShown(QTimer& poll, std::function<void(TF_Preview&)> act) {
        // The timer is the caller's local and is captured by reference, so it must be declared
        // before the click that starts the run. `act` runs inside that click, while the preview is
        // open, and has to close the preview for the click to return.
        poll.setInterval(1);
        connect(&poll, &QTimer::timeout, this, [&poll, act = std::move(act)] {
            if (!F_Preview || !F_Preview->isVisible())
                return;
            // Stopped before `act` runs, because `act` processes events of its own while it waits
            // for the preview to be exposed; a timer still running would call it a second time.
            poll.stop();
            act(*F_Preview);
        });
        poll.start();
    }

private slots:
    void initTestCase() {
        // The format settings are global, so they are set before the fixture opens a session or a
        // window reads them. Dates are typed and shown as day/month/year in the tests below.
        qelta::formatSettings() =
            qelta::FormatSettings::fromLocaleName(QStringLiteral("pt_BR"), QStringLiteral("en_US"));
        estoque_ = std::make_unique<fixture::Estoque>();
    }
    void cleanupTestCase() { estoque_.reset(); }
    void init() {
        // The list is cleared twice: first of what the test before left, then of whatever the
        // opening of the window recorded. A test that compares the whole list thus sees only the
        // messages it caused.
        estoque_->messages.clear();
        form_ = fixture::openWindow();
        estoque_->messages.clear();
    }
    void cleanup() { delete form_.data(); }

    void defaultsWhenShown() {
        QCOMPARE(form_->windowTitle(), QStringLiteral("EST026 - Estoque Físico Valorizado"));
        QCOMPARE(form_->size(), QSize(597, 588));
        QCOMPARE(form_->edt_empresa->text(), QStringLiteral("1"));
        // Names come from the plant's own tables and not from fixed texts, so the check still
        // holds when the demo data change. It proves that the label belongs to the default code 1.
        QCOMPARE(form_->Label4->text(),
                 estoque_->value("select razao_social from qelta_fis.empresa where "
                                 "codigo_empresa = 1"));
        QCOMPARE(form_->Edt_Almoxarifado->text(), QStringLiteral("11"));
        QCOMPARE(form_->lbl_AlmoxarifadoDescricao->text(),
                 estoque_->value("select nome from qelta_mat.almoxarifado where "
                                 "codigo_almoxarifado = 11"));
        for (QLineEdit* zero : {form_->edLinha, form_->edCamara, form_->edContrato,
                                form_->edtConservacao, form_->EdtProduto, form_->EdtDiasEstoqueIni})
            QCOMPARE(zero->text(), QStringLiteral("0"));
        QCOMPARE(form_->EdtDiasEstoqueFim->text(), QStringLiteral("9999"));
        QCOMPARE((QStringList{form_->lblLinha->text(), form_->lblCamara->text(),
                              form_->lblContrato->text(), form_->txtConservacao->text(),
                              form_->Label8->text()}),
                 (QStringList{"<Todas>", "<Todas>", "<Todos>", "<Todos>", "<Todos>"}));
        QVERIFY(form_->chkTendal->isChecked() && form_->chkDesossa->isChecked() &&
                form_->chkMiudos->isChecked() && form_->chkSubProduto->isChecked());
        // Side by side, each wide enough for its caption and clear of the next one.
        const QCheckBox* const kinds[] = {form_->chkTendal, form_->chkDesossa, form_->chkMiudos,
                                          form_->chkSubProduto};
        for (const QCheckBox* kind : kinds)
            QVERIFY2(kind->width() >= kind->sizeHint().width(), qPrintable(kind->text()));
        // right() is the last pixel column inside the box, so a strictly greater x means that the
        // two boxes share no column.
        for (int i = 1; i < int(std::size(kinds)); ++i)
            QVERIFY(kinds[i]->x() > kinds[i - 1]->geometry().right());
        QVERIFY(!form_->ckbMixProduto->isChecked() && form_->edtMixProduto->isReadOnly() &&
                !form_->btnMixProduto->isEnabled() && form_->txtMixProduto->isHidden());
        QVERIFY(form_->edtDataBase->isEmpty() && !form_->edtDataBase->isEnabled());
        QVERIFY(form_->DT_Inicial->isEmpty() && !form_->DT_Inicial->isEnabled());
        QCOMPARE(form_->opcaoRelatorio(), 0);
        QVERIFY(estoque_->messages.isEmpty());
    }

    // Codes are expected to end in one of four ways: empty text, and a lone "-" in the chamber,
    // become 0 with an "all" label; -1 in the chamber and the contract means "without"; a known
    // code shows its description; an unknown one keeps its digits and empties the label.
    void leaveLogic_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected"); // a label text, or "=" and a query giving it
        QTest::newRow("chamber-empty") << "edCamara"
                                       << "lblCamara"
                                       << ""
                                       << "0"
                                       << "<Todas>";
        QTest::newRow("chamber-dash") << "edCamara"
                                      << "lblCamara"
                                      << "-"
                                      << "0"
                                      << "<Todas>";
        QTest::newRow("chamber-none") << "edCamara"
                                      << "lblCamara"
                                      << "-1"
                                      << "-1"
                                      << "<Sem Câmara>";
        QTest::newRow("chamber-minus-two") << "edCamara"
                                           << "lblCamara"
                                           << "-2"
                                           << "-2"
                                           << "";
        QTest::newRow("chamber-found")
            << "edCamara"
            << "lblCamara"
            << "101"
            << "101"
            << "=select descricao from qelta_mat.camara where codigo_camara = 101";
        // The expected label begins with a blank here, while the chamber's "<Sem Câmara>" has
        // none. The comparison is exact, so the blank counts.
        QTest::newRow("contract-none") << "edContrato"
                                       << "lblContrato"
                                       << "-1"
                                       << "-1"
                                       << " <Sem Contrato>";
        QTest::newRow("contract-all") << "edContrato"
                                      << "lblContrato"
                                      << ""
                                      << "0"
                                      << "<Todos>";
        QTest::newRow("contract-found")
            << "edContrato"
            << "lblContrato"
            << "3"
            << "3"
            << "=select descricao from qelta_ven.ordem_venda where id_ordem_venda = 3";
        QTest::newRow("line-found") << "edLinha"
                                    << "lblLinha"
                                    << "12"
                                    << "12"
                                    << "=select descricao from qelta_ven.linha where "
                                       "codigo_linha = '12'";
        QTest::newRow("line-unknown") << "edLinha"
                                      << "lblLinha"
                                      << "99"
                                      << "99"
                                      << "";
        QTest::newRow("line-empty") << "edLinha"
                                    << "lblLinha"
                                    << ""
                                    << "0"
                                    << "<Todas>";
        QTest::newRow("conservation-found")
            << "edtConservacao"
            << "txtConservacao"
            << "2"
            << "2"
            << "=select descricao from qelta_ven.tipo_conservacao where id_tipo_conservacao = 2";
        QTest::newRow("conservation-unknown") << "edtConservacao"
                                              << "txtConservacao"
                                              << "77"
                                              << "77"
                                              << "";
        QTest::newRow("company-all") << "edt_empresa"
                                     << "Label4"
                                     << "0"
                                     << "0"
                                     << "<Todas>";
        QTest::newRow("company-unknown") << "edt_empresa"
                                         << "Label4"
                                         << "9"
                                         << "9"
                                         << "";
        // This field has no label of its own, so the label column is empty and the test skips that
        // check. Emptying the field gives 0, not the 9999 it held when the window opened.
        QTest::newRow("days-empty") << "EdtDiasEstoqueFim"
                                    << ""
                                    << ""
                                    << "0"
                                    << "";
    }
    void leaveLogic() {
        QFETCH(QString, field);
        QFETCH(QString, label);
        QFETCH(QString, typed);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        // The rows name widgets by their object names. findChild returns null for a name that no
        // QLineEdit carries, so a renamed field must be renamed in the rows as well.
        auto* edit = form_->findChild<QLineEdit*>(field);
        typeInto(edit, typed);
        QCOMPARE(edit->text(), text);
        // An expected text that starts with "=" is a query: the sign is cut off with mid(1) and
        // the value read from the plant takes its place. Plain texts such as "<Todas>" are
        // compared as they stand.
        if (expected.startsWith(u'='))
            expected = estoque_->value(expected.mid(1));
        if (!label.isEmpty())
            QCOMPARE(form_->findChild<QLabel*>(label)->text(), expected);
        // No row expects a message, not even those with an unknown code. Leaving the field only
        // empties the label; it is the run that refuses such a code, as the "line-unknown" row of
        // refusedRuns shows.
        QCOMPARE(estoque_->texts(), QStringList());
    }

    // A text that is no number gives one warning naming the field, not the conversion error; the
    // field keeps the text and the focus, for the operator to mend it.
    void unreadableNumberNamedOnLeaving_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        // The key filter lets a minus through at any position, so "5-" can really be typed and is
        // caught only when the text is converted on leaving.
        QTest::newRow("chamber-5-") << "edCamara"
                                    << "5-"
                                    << "Câmara: \"5-\" não é um número válido.";
        QTest::newRow("contract---") << "edContrato"
                                     << "--"
                                     << "Contrato: \"--\" não é um número válido.";
        // A lone minus is an error here, while the chamber field turns the same text into 0 (see
        // "chamber-dash" in leaveLogic_data).
        QTest::newRow("conservation--") << "edtConservacao"
                                        << "-"
                                        << "Tipo Conservação: \"-\" não é um número válido.";
        QTest::newRow("company-letters") << "edt_empresa"
                                         << "abc"
                                         << "Empresa: \"abc\" não é um número válido.";
        QTest::newRow("product-letters") << "EdtProduto"
                                         << "ab1"
                                         << "Código Produto: \"ab1\" não é um número válido.";
    }
    void unreadableNumberNamedOnLeaving() {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        auto* edit = form_->findChild<QLineEdit*>(field);
        typeInto(edit, typed);
        QCOMPARE(edit->text(), typed);
        QCOMPARE(estoque_->texts(), QStringList{message});
        // Index 0 is valid because the comparison before it has established that exactly one
        // message was recorded.
        QCOMPARE(estoque_->messages[0].icon, MessageIcon::Warning);
        // Tab has already moved the focus on by the time the warning is given, and the way back
        // may go through the event loop, so the check waits for it.
        QTRY_VERIFY(edit->hasFocus());
    }

    // A date the calendar does not have is refused when the field is left: a warning naming the
    // field, the typed text kept and the focus back in the field; a real date then goes through.
    void impossibleDateRefusedOnLeaving() {
        // The date fields start disabled, and ticking the period box is what enables them. A click
        // on a disabled field would not give it the focus.
        click(form_->Chk_Periodo);
        click(form_->DT_Inicial);
        QTRY_VERIFY(form_->DT_Inicial->hasFocus());
        // Home puts the cursor on the first digit. The field supplies the separators, so the eight
        // digits "32132026" fill it as "32/13/2026".
        QTest::keyClick(form_->DT_Inicial, Qt::Key_Home);
        QTest::keyClicks(form_->DT_Inicial, QStringLiteral("32132026"));
        QTest::keyClick(form_->DT_Inicial, Qt::Key_Tab);
        QCOMPARE(estoque_->texts(),
                 QStringList{"Data Produção inicial: \"32/13/2026\" não é uma data válida."});
        QTRY_VERIFY(form_->DT_Inicial->hasFocus());
        QCOMPARE(form_->DT_Inicial->text(), QStringLiteral("32/13/2026"));
        // Empty means here that the field holds no valid date: its text is still "32/13/2026", as
        // the line before shows. Code that wants to know whether something was typed must look at
        // the text.
        QVERIFY(form_->DT_Inicial->isEmpty());

        // Cleared so that the empty list expected below proves that the second date caused no
        // message. Typing from Home goes over the refused text, without deleting it first.
        estoque_->messages.clear();
        QTest::keyClick(form_->DT_Inicial, Qt::Key_Home);
        QTest::keyClicks(form_->DT_Inicial, QStringLiteral("01022026"));
        QTest::keyClick(form_->DT_Inicial, Qt::Key_Tab);
        QCOMPARE(estoque_->texts(), QStringList());
        QCOMPARE(form_->DT_Inicial->dateText(), QStringLiteral("01/02/2026"));
        QTRY_VERIFY(form_->DT_Final->hasFocus());
    }

    // The expected text is what remains while the field still has the focus, before any leave
    // logic runs. It shows which keys the field takes in, not which values it accepts.
    void keyFilters_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("line-digits-only") << "edLinha"
                                          << "a1-2 b"
                                          << "12";
        // Twelve digits are typed and the last two are dropped, so the limit keeps the start of
        // the code.
        QTest::newRow("line-at-most-10") << "edLinha"
                                         << "123456789012"
                                         << "1234567890";
        QTest::newRow("chamber-minus") << "edCamara"
                                       << "x-1y"
                                       << "-1";
        QTest::newRow("contract-minus-anywhere") << "edContrato"
                                                 << "1-2"
                                                 << "1-2";
        // The comma and the point are filtered out, not treated as decimal marks: "3.5" gives 35,
        // and "1,2" below gives 12.
        QTest::newRow("conservation") << "edtConservacao"
                                      << "3.5"
                                      << "35";
        QTest::newRow("days-initial") << "EdtDiasEstoqueIni"
                                      << "-7d"
                                      << "-7";
        QTest::newRow("days-final") << "EdtDiasEstoqueFim"
                                    << "1,2"
                                    << "12";
        // The product field takes letters too. "ab1" stays as typed and is refused on leaving, by
        // the "product-letters" row above.
        QTest::newRow("product-anything") << "EdtProduto"
                                          << "ab1"
                                          << "ab1";
    }
    void keyFilters() {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        auto* edit = form_->findChild<QLineEdit*>(field);
        click(edit);
        QTRY_VERIFY(edit->hasFocus());
        edit->clear();
        QTest::keyClicks(edit, typed);
        QCOMPARE(edit->text(), kept);
        // Backspace has to get past the filter as well. "1234567890" must become "123456789", and
        // a filter that let only digits and the minus through would leave it unchanged.
        QTest::keyClick(edit, Qt::Key_Backspace);
        QCOMPARE(edit->text(), kept.chopped(1));
    }

    void enterMovesOnAndSpeciesMemoKeepsNoLineBreak() {
        click(form_->edLinha);
        QTRY_VERIFY(form_->edLinha->hasFocus());
        // Return works as Tab in the line edits. The window's key preview does this, and the
        // species memo switches it off while it has the focus, as the keyPreview checks below
        // show.
        QTest::keyClick(form_->edLinha, Qt::Key_Return);
        QVERIFY(form_->edCamara->hasFocus());
        typeLines(form_->MemoSIF, {"1411"});
        // In this memo Return does start a new line, so the two typed codes end up on separate
        // lines, from which the run makes one row each.
        QTest::keyClick(form_->MemoSIF, Qt::Key_Return);
        QTest::keyClicks(form_->MemoSIF, QStringLiteral("2017"));
        QCOMPARE(form_->MemoSIF->toPlainText(), QStringLiteral("1411\n2017"));
        form_->edtEspecieMovimento->setFocus();
        QTRY_VERIFY(form_->edtEspecieMovimento->hasFocus());
        QVERIFY(!form_->keyPreview());
        // In the species memo the same key adds nothing to the text and moves the focus to the
        // next control. The preview is on again once the memo is left; if it stayed off, Return
        // would no longer move through the other fields.
        QTest::keyClicks(form_->edtEspecieMovimento, QStringLiteral("PRD"));
        QTest::keyClick(form_->edtEspecieMovimento, Qt::Key_Return);
        QCOMPARE(form_->edtEspecieMovimento->toPlainText(), QStringLiteral("PRD"));
        QVERIFY(form_->chkListarSomenteCaixasDisponivel->hasFocus());
        QVERIFY(form_->keyPreview());
    }

    // F3 in a code field opens its lookup; the row accepted fills the field and its label.
    void f3OpensTheLookup() {
        // The probe acts on the dialog from inside its modal loop, so it is declared before F3 is
        // sent. The Return accepts the second row and thereby closes the dialog, which the
        // leftOpen count of 0 confirms.
        fixture::ModalProbe<TF_PesquisaGlobal5> probe([](TF_PesquisaGlobal5& dialog) {
            dialog.DBGrid1->setFocus();
            QTest::keyClick(dialog.DBGrid1, Qt::Key_Down); // below "  <Todas>": " <Sem Câmara>"
            QTest::keyClick(dialog.DBGrid1, Qt::Key_Return);
        });
        click(form_->edCamara);
        QTRY_VERIFY(form_->edCamara->hasFocus());
        QTest::keyClick(form_->edCamara, Qt::Key_F3);
        QCOMPARE(probe.shown(), 1);
        QCOMPARE(probe.leftOpen(), 0);
        QCOMPARE(form_->edCamara->text(), QStringLiteral("-1"));
        QCOMPARE(form_->lblCamara->text(), QStringLiteral("<Sem Câmara>"));
    }

    // A warehouse lookup whose opening search leaves one row accepts it without the operator, and
    // leaves no lookup window on screen nor holding the application modal: the window goes on
    // taking the operator's clicks and keys, and Sair closes it. Driven by real input (see
    // RealInput.h): on X the invisible lookup window such an opening once left mapped took the
    // keyboard and the clicks over its area, and held the modality.
    void lookupAcceptingItsOpeningRowLeavesTheWindowWorking_data() {
        QTest::addColumn<QString>("company");   // typed into Empresa first, when given
        QTest::addColumn<QString>("firstWord"); // typed into a first lookup, when given
        QTest::addColumn<QString>("warehouse");
        // The word accepted in the first call is where the second opens: one row again.
        QTest::newRow("second-call-on-the-accepted-word") << ""
                                                          << "congel"
                                                          << "13";
        QTest::newRow("first-call-one-active-warehouse") << "3"
                                                         << ""
                                                         << "33";
    }
    void lookupAcceptingItsOpeningRowLeavesTheWindowWorking() {
        namespace input = fixture::input;
        QFETCH(QString, company);
        QFETCH(QString, firstWord);
        QFETCH(QString, warehouse);
        // Company 3 keeps one active warehouse, not its default one.
        fixture::Estoque::exec("update qelta_mat.almoxarifado set ativo = 0 where "
                               "codigo_almoxarifado in (31, 32)");
        // The plant is shared by the whole class, and a failing check returns from the test at
        // once. The guard restores the two warehouses on that path too.
        const auto reactivate = qScopeGuard([] {
            fixture::Estoque::exec("update qelta_mat.almoxarifado set ativo = 1 where "
                                   "codigo_almoxarifado in (31, 32)");
        });
        // The lookup window is a global object that outlives a call, and its search word with it.
        // A leftover word would filter the opening search and change how many rows it leaves.
        F_PesquisaGlobal5Report->Word_Search->clear(); // a word an earlier call left

        QTRY_VERIFY(form_->edt_empresa->hasFocus()); // where the window opens
        // Typing replaces the company selected with Ctrl+A, and the Tab below leaves the field,
        // which is when the window takes up the new company. An empty column keeps company 1.
        if (!company.isEmpty()) {
            QVERIFY(input::key(Qt::Key_A, Qt::ControlModifier));
            QVERIFY(input::type(company));
        }
        QVERIFY(input::key(Qt::Key_Tab));
        QTRY_VERIFY(form_->Edt_Almoxarifado->hasFocus());
        if (!firstWord.isEmpty()) {
            // The first call is worked by hand: "congel" leaves warehouse 13, and Return accepts
            // it. The word stays in the global lookup, so the second F3 below opens on one row and
            // must accept it without a key.
            fixture::ModalProbe<TF_PesquisaGlobal5Report> first(
                [&](TF_PesquisaGlobal5Report& lookup) {
                    QVERIFY(input::type(firstWord));
                    QVERIFY(input::key(Qt::Key_Return));
                    QTRY_VERIFY(!lookup.isVisible());
                });
            QVERIFY(input::key(Qt::Key_F3));
            QTRY_COMPARE(form_->Edt_Almoxarifado->text(), warehouse);
            QCOMPARE(first.shown(), 1);
            QCOMPARE(first.leftOpen(), 0);
            // A desktop's window manager hands the keyboard back to the window under a dialog
            // that closes; neither the bare X server nor the offscreen platform has one.
            form_->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(form_));
        }
        // The field cleared, so that only the lookup can fill it.
        QVERIFY(input::key(Qt::Key_A, Qt::ControlModifier));
        QVERIFY(input::type(QStringLiteral("0")));
        QTRY_COMPARE(form_->Edt_Almoxarifado->text(), QStringLiteral("0"));
        QVERIFY(input::key(Qt::Key_F3));
        QTRY_COMPARE(form_->Edt_Almoxarifado->text(), warehouse);

        // Clicks and keys reach the window: the line typed is looked up on leaving the field.
        QVERIFY(input::click(form_->edLinha, QPoint(4, form_->edLinha->height() / 2)));
        QTRY_VERIFY(form_->edLinha->hasFocus());
        QVERIFY(input::key(Qt::Key_A, Qt::ControlModifier));
        QVERIFY(input::type(QStringLiteral("12")));
        QVERIFY(input::key(Qt::Key_Tab));
        QTRY_COMPARE(form_->lblLinha->text(),
                     estoque_->value("select descricao from qelta_ven.linha where "
                                     "codigo_linha = '12'"));
        QCOMPARE(form_->lbl_AlmoxarifadoDescricao->text(),
                 estoque_->value("select nome from qelta_mat.almoxarifado where "
                                 "codigo_almoxarifado = " +
                                 warehouse));
        // Checks both ways a lookup could still be in the way: as a window on screen, visible to
        // the operator or not, and as the modal widget that swallows the input of the others.
        QCOMPARE(input::onScreen<LookupDialog>(), QStringList());
        QVERIFY(!qobject_cast<LookupDialog*>(QApplication::activeModalWidget()));
        QCOMPARE(estoque_->texts(), QStringList());

        QVERIFY(input::click(form_->B_Sair));
        // Closing may destroy the window, which makes the guarded pointer null. Either outcome
        // counts as closed.
        QTRY_VERIFY(!form_ || !form_->isVisible());
    }

    void lookupCancelled() {
        fixture::ModalProbe<TF_PesquisaGlobal5> pick(
            [](TF_PesquisaGlobal5& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); });
        // The code has to be in the field before the lookup is cancelled, to show that cancelling
        // keeps it. The warehouse lookup below behaves otherwise and replaces its code with 0.
        typeInto(form_->edLinha, QStringLiteral("12"));
        click(form_->b_Linha);
        QCOMPARE(pick.shown(), 1);
        QCOMPARE(form_->edLinha->text(), QStringLiteral("12"));

        // The warehouse lookup cancelled means every warehouse.
        fixture::ModalProbe<TF_PesquisaGlobal5Report> warehouse(
            [](TF_PesquisaGlobal5Report& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); });
        click(form_->b_almoxarifado);
        QCOMPARE(warehouse.shown(), 1);
        QCOMPARE(form_->Edt_Almoxarifado->text(), QStringLiteral("0"));
        QCOMPARE(form_->lbl_AlmoxarifadoDescricao->text(), QStringLiteral("<Todos>"));
        QCOMPARE(estoque_->texts(), QStringList());
    }

    // The warehouse lookup of company 1 lists every active warehouse of the company, the last
    // one too, without a search.
    void warehouseLookupListsEveryWarehouse() {
        // Code and name are joined with one blank, the form in which the test puts together
        // columns 1 and 2 of the grid, so the two lists can be compared directly. The sort by code
        // matters, since the comparison includes the order.
        const QStringList active = fixture::Estoque::column(
            "select codigo_almoxarifado || ' ' || nome from qelta_mat.almoxarifado where "
            "codigo_empresa = 1 and ativo = 1 order by codigo_almoxarifado");
        // Pins one known warehouse, so the test cannot pass on two empty lists. value(2) gives an
        // empty text when there are fewer than three rows, instead of reading past the end.
        QCOMPARE(active.value(2), QStringLiteral("13 Almoxarifado Congelados"));
        QStringList listed;
        fixture::ModalProbe<TF_PesquisaGlobal5Report> lookup([&](TF_PesquisaGlobal5Report& d) {
            const qelta::controls::GridTableView& view = *d.cxGrid1DBTableView1;
            // The lookup may still be filling when the probe gets it, so the test waits for the
            // full number of rows before reading them.
            QTRY_COMPARE(view.displayRowCount(), int(active.size()));
            for (int row = 0; row < view.displayRowCount(); ++row) {
                const int queryRow = view.queryRowAt(row);
                listed << view.text(queryRow, 1) + u' ' + view.text(queryRow, 2);
            }
            // The click on the button returns only when the lookup has closed, so the probe must
            // close it. The list is compared afterwards, in the test itself.
            QTest::keyClick(&d, Qt::Key_Escape);
        });
        click(form_->b_almoxarifado);
        QCOMPARE(lookup.shown(), 1);
        QCOMPARE(listed, active);
    }

    void classificationCycle_data() {
        QTest::addColumn<QStringList>("unchecked");
        QTest::addColumn<QString>("clicked");
        QTest::addColumn<QString>("checkedAfter");
        const QStringList all{"chkTendal", "chkDesossa", "chkMiudos", "chkSubProduto"};
        // Gives the boxes to untick so that only `kept` stays ticked. For chkTendal this is
        // chkDesossa, chkMiudos and chkSubProduto; the click on chkTendal then takes the last tick
        // away and the window must set another.
        auto others = [&](const QString& kept) {
            QStringList o = all;
            o.removeAll(kept);
            return o;
        };
        QTest::newRow("tendal-checks-desossa") << others("chkTendal") << "chkTendal"
                                               << "chkDesossa";
        QTest::newRow("desossa-checks-miudos") << others("chkDesossa") << "chkDesossa"
                                               << "chkMiudos";
        QTest::newRow("miudos-checks-subproduto") << others("chkMiudos") << "chkMiudos"
                                                  << "chkSubProduto";
        QTest::newRow("subproduto-checks-tendal") << others("chkSubProduto") << "chkSubProduto"
                                                  << "chkTendal";
        // Two other boxes are still ticked after this click, so none is added. The rule is just
        // that at least one kind stays ticked: the next in the order tendal, desossa, miudos,
        // subproduto, and then tendal again.
        QTest::newRow("one-of-several") << QStringList{"chkMiudos"} << "chkTendal"
                                        << "chkDesossa,chkSubProduto";
    }
    void classificationCycle() {
        QFETCH(QStringList, unchecked);
        QFETCH(QString, clicked);
        QFETCH(QString, checkedAfter);
        // Order matters here as well: the last ticked box must be the one clicked afterwards, so
        // the others are unticked first, by name.
        for (const QString& name : unchecked)
            form_->findChild<QCheckBox*>(name)->setChecked(false);
        click(form_->findChild<QCheckBox*>(clicked));
        QStringList checked;
        for (const char* name : {"chkTendal", "chkDesossa", "chkMiudos", "chkSubProduto"})
            if (form_->findChild<QCheckBox*>(name)->isChecked())
                checked << name;
        QCOMPARE(checked.join(u','), checkedAfter);
    }

    void mixBox() {
        click(form_->ckbMixProduto);
        QVERIFY(!form_->edtMixProduto->isReadOnly() && form_->btnMixProduto->isEnabled() &&
                form_->txtMixProduto->isVisible());
        // Ticking the box is what makes the field writable, so the code can be typed only now. A
        // known mix shows its description in the label beside it.
        typeInto(form_->edtMixProduto, QStringLiteral("2"));
        QCOMPARE(form_->txtMixProduto->text(),
                 estoque_->value("select descricao from qelta_ven.produto_mix where "
                                 "id_produto_mix = 2"));
        // An unknown mix is treated more strictly than an unknown line: it gives a message on
        // leaving, and code and description are both emptied.
        typeInto(form_->edtMixProduto, QStringLiteral("999"));
        QCOMPARE(estoque_->texts(),
                 QStringList{"Mix de Produto não encontrado ou não cadastrado no sistema!"});
        QVERIFY(form_->edtMixProduto->text().isEmpty() && form_->txtMixProduto->text().isEmpty());
        click(form_->ckbMixProduto);
        QVERIFY(form_->edtMixProduto->isReadOnly() && !form_->btnMixProduto->isEnabled() &&
                form_->txtMixProduto->isHidden());
    }

    void baseDateAndPeriodBoxes() {
        click(form_->ckbDataBase);
        QVERIFY(form_->edtDataBase->isEnabled());
        // Ticking the base date also ticks the box for blocked boxes. Unticking it empties and
        // disables the date but leaves that second box ticked, which regionsSwitched has to allow
        // for.
        QVERIFY(form_->ckbListarCaixasProducaoBloqueada->isChecked());
        form_->edtDataBase->setDate(qelta::encodeDate(2026, 3, 1));
        click(form_->ckbDataBase);
        QVERIFY(!form_->edtDataBase->isEnabled() && form_->edtDataBase->isEmpty());
        QVERIFY(form_->ckbListarCaixasProducaoBloqueada->isChecked());

        click(form_->Chk_Periodo);
        QVERIFY(form_->DT_Inicial->isEnabled() && form_->DT_Final->isEnabled());
        click(form_->DT_Inicial);
        QTest::keyClick(form_->DT_Inicial, Qt::Key_Home);
        QTest::keyClicks(form_->DT_Inicial, QStringLiteral("01022026"));
        click(form_->Chk_Periodo);
        QVERIFY(!form_->DT_Inicial->isEnabled());
        // Unlike the base date, a period date is kept when its box is unticked. The field is only
        // disabled, so the date is there again when the box is ticked later.
        QCOMPARE(form_->DT_Inicial->dateText(), QStringLiteral("01/02/2026"));
    }

    void productCheckedAgainstLineAndConservation() {
        const QString produto = estoque_->value(
            "select p.codigo_produto from qelta_ven.produto p, qelta_ven.linha l where "
            "l.sequencial_linha = p.sequencial_linha and l.codigo_linha = '12' and rownum <= 1");
        typeInto(form_->edLinha, QStringLiteral("12"));
        typeInto(form_->EdtProduto, produto);
        QCOMPARE(
            form_->Label8->text(),
            estoque_->value("select descricao from qelta_ven.produto where codigo_produto = '" +
                            produto + "'"));
        QVERIFY(estoque_->messages.isEmpty());
        typeInto(form_->edLinha, QStringLiteral("13"));
        // The label is noted because a refusal resets the product to 0 but does not touch the
        // label, which goes on showing what it showed before the code was typed.
        const QString before = form_->Label8->text();
        typeInto(form_->EdtProduto, produto);
        QCOMPARE(
            estoque_->texts(),
            QStringList{"Produto não encontrado para esta linha ou não cadastrado no sistema!"});
        QCOMPARE(estoque_->messages[0].icon, MessageIcon::Warning);
        QCOMPARE(form_->EdtProduto->text(), QStringLiteral("0"));
        QTRY_VERIFY(form_->EdtProduto->hasFocus());
        QCOMPARE(form_->Label8->text(), before);
    }

    void warehouseFollowsTheCompany() {
        // Changing the company puts that company's default warehouse in the field: 21 for company
        // 2. Warehouse 11, the default of company 1, is therefore unknown here and gets the
        // message.
        typeInto(form_->edt_empresa, QStringLiteral("2"));
        QCOMPARE(form_->Edt_Almoxarifado->text(), QStringLiteral("21"));
        typeInto(form_->Edt_Almoxarifado, QStringLiteral("11"));
        QCOMPARE(estoque_->messages.size(), 1);
        QCOMPARE(estoque_->messages[0].text, QStringLiteral("Almoxarifado não localizado!"));
        QCOMPARE(estoque_->messages[0].caption, QStringLiteral("..:: Atenção ::.."));
        // The refused code stays in the field for correction, while the label is emptied and the
        // focus comes back. An empty field is no error: it becomes 0, which stands for all
        // warehouses.
        QCOMPARE(form_->Edt_Almoxarifado->text(), QStringLiteral("11"));
        QVERIFY(form_->lbl_AlmoxarifadoDescricao->text().isEmpty());
        QTRY_VERIFY(form_->Edt_Almoxarifado->hasFocus());
        typeInto(form_->Edt_Almoxarifado, QString());
        QCOMPARE(form_->Edt_Almoxarifado->text(), QStringLiteral("0"));
        QCOMPARE(form_->lbl_AlmoxarifadoDescricao->text(), QStringLiteral("<Todos>"));
    }

    // Each refusal shows its message, leaves the focus where the operator must look, and writes
    // nothing: a row left under key 2 by an earlier run is still there.
    void refusedRuns_data() {
        // `setup` is read in three ways. A bare word such as "mix" selects a prepared state,
        // "name=value" sets the text of that field past its key filter, and "typed:name=value"
        // types it and leaves the focus in the field. `focused` is the object name of the widget
        // that must have the focus afterwards.
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("icon");
        QTest::addColumn<QString>("focused");
        QTest::newRow("mix-empty") << "mix"
                                   << "ATENÇÃO! É necessário informar o Mix de Produto. "
                                      "Por favor verifique."
                                   << int(MessageIcon::Warning) << "edtMixProduto";
        QTest::newRow("period-missing-date")
            << "period-open"
            << "Período inválido!" << int(MessageIcon::Error) << "DT_Inicial";
        QTest::newRow("period-reversed")
            << "period-reversed"
            << "Período inválido!" << int(MessageIcon::Error) << "DT_Inicial";
        // The field holds blanks instead of nothing, so the run must look at the trimmed text to
        // report it as missing.
        QTest::newRow("days-initial-empty")
            << "days-initial-blank"
            << "ATENÇÃO! É necessário informar a quantidade de Dias Estoque Inicial. Por favor "
               "verifique."
            << int(MessageIcon::Warning) << "EdtDiasEstoqueIni";
        QTest::newRow("days-reversed")
            << "days-reversed"
            << "ATENÇÃO! A quantidade de Dias Estoque Final não pode ser menor que a quantidade "
               "de Dias Estoque Inicial. Por favor verifique."
            << int(MessageIcon::Warning) << "EdtDiasEstoqueFim";
        QTest::newRow("base-date-empty")
            << "base-date-empty"
            << "ATENÇÃO! É necessário informar a Data Base. Por favor verifique."
            << int(MessageIcon::Warning) << "edtDataBase";
        // Codes with no record, where the run would filter on nothing.
        const int warning = int(MessageIcon::Warning);
        QTest::newRow("line-unknown")
            << "edLinha=99"
            << "Linha de Produto 99 não encontrada" << warning << "edLinha";
        QTest::newRow("company-unknown") << "edt_empresa=9"
                                         << "Empresa 9 não encontrada" << warning << "edt_empresa";
        QTest::newRow("chamber-unknown") << "edCamara=9999"
                                         << "Câmara 9999 não encontrada" << warning << "edCamara";
        QTest::newRow("chamber-negative") << "edCamara=-5"
                                          << "Câmara -5 não encontrada" << warning << "edCamara";
        QTest::newRow("contract-unknown")
            << "edContrato=99999"
            << "Contrato 99999 não encontrado" << warning << "edContrato";
        QTest::newRow("contract-negative")
            << "edContrato=-2"
            << "Contrato -2 não encontrado" << warning << "edContrato";
        QTest::newRow("conservation-unknown")
            << "edtConservacao=77"
            << "Tipo Conservação 77 não encontrado" << warning << "edtConservacao";
        QTest::newRow("conservation-none")
            << "edtConservacao=-1"
            << "Tipo Conservação -1 não encontrado" << warning << "edtConservacao";
        // A warehouse typed and Visualiza clicked at once: the click leaves the field, whose own
        // message refuses a code of no warehouse of the company.
        QTest::newRow("warehouse-unknown") << "typed:Edt_Almoxarifado=99"
                                           << "Almoxarifado não localizado!" << warning
                                           << "Edt_Almoxarifado";
        QTest::newRow("warehouse-of-another-company")
            << "typed:Edt_Almoxarifado=21"
            << "Almoxarifado não localizado!" << warning << "Edt_Almoxarifado";
        // Numbers the run cannot read, pasted past the key filters: one message naming the field.
        QTest::newRow("days-unreadable") << "EdtDiasEstoqueFim=5-"
                                         << "Dias Estoque final: \"5-\" não é um número válido."
                                         << warning << "EdtDiasEstoqueFim";
        QTest::newRow("line-unreadable")
            << "edLinha=1a"
            << "Linha de Produto: \"1a\" não é um número válido." << warning << "edLinha";
        QTest::newRow("product-unreadable")
            << "EdtProduto=1x"
            << "Código Produto: \"1x\" não é um número válido." << warning << "EdtProduto";
        // A date typed and never left: Visualiza takes the focus off it, which refuses it.
        QTest::newRow("date-impossible")
            << "period-typed"
            << "Data Produção inicial: \"32/13/2026\" não é uma data válida." << warning
            << "DT_Inicial";
    }
    void refusedRuns() {
        QFETCH(QString, setup);
        QFETCH(QString, message);
        QFETCH(int, icon);
        QFETCH(QString, focused);
        fixture::Estoque::exec("delete from qelta.clausula_in");
        // Key 2 holds the numbers of the SIF memo, as parameterRows shows, and a run that got
        // through would rebuild it. The row 4242 survives only if the refusal comes before the
        // first delete.
        fixture::Estoque::exec("insert into qelta.clausula_in (chave, numero) values (2, 4242)");
        if (setup == "mix")
            form_->ckbMixProduto->setChecked(true);
        // Matches all three period set-ups. With "period-open" the final date is left empty;
        // "period-reversed" puts it one day before the start, 9 against 10 February;
        // "period-typed" gets its dates further down and ends with an impossible start.
        if (setup.startsWith("period")) {
            form_->Chk_Periodo->setChecked(true);
            form_->DT_Inicial->setDate(qelta::encodeDate(2026, 2, 10));
            if (setup == "period-reversed")
                form_->DT_Final->setDate(qelta::encodeDate(2026, 2, 9));
        }
        if (setup == "days-initial-blank")
            form_->EdtDiasEstoqueIni->setText(QStringLiteral("  "));
        // The values are 10 for the initial and 9 for the final days, so the range is reversed by
        // the smallest possible step.
        if (setup == "days-reversed")
            form_->EdtDiasEstoqueIni->setText(QStringLiteral("10"));
        if (setup == "days-reversed")
            form_->EdtDiasEstoqueFim->setText(QStringLiteral("9"));
        if (setup == "base-date-empty")
            form_->ckbDataBase->setChecked(true);
        if (setup.startsWith(u"typed:")) {
            // section() takes the part before "=", and mid(6) drops the six characters of
            // "typed:". "typed:Edt_Almoxarifado=99" thus gives the field Edt_Almoxarifado and the
            // text 99.
            auto* field = form_->findChild<QLineEdit*>(setup.section(u'=', 0, 0).mid(6));
            click(field);
            QTRY_VERIFY(field->hasFocus());
            field->selectAll();
            QTest::keyClicks(field, setup.section(u'=', 1));
        } else if (setup.contains(u'=')) {
            form_->findChild<QLineEdit*>(setup.section(u'=', 0, 0))
                ->setText(setup.section(u'=', 1));
        }
        // Replaces the start date set above by typing, without leaving the field, so the refusal
        // has to come from the click on the report button. The final date is set to a valid one to
        // keep the missing-date message out.
        if (setup == "period-typed") {
            form_->Chk_Periodo->setChecked(true);
            form_->DT_Final->setDate(qelta::encodeDate(2026, 2, 10));
            click(form_->DT_Inicial);
            QTRY_VERIFY(form_->DT_Inicial->hasFocus());
            QTest::keyClick(form_->DT_Inicial, Qt::Key_Home);
            QTest::keyClicks(form_->DT_Inicial, QStringLiteral("32132026"));
        }
        run();
        QCOMPARE(estoque_->texts(), QStringList{message});
        QCOMPARE(int(estoque_->messages[0].icon), icon);
        // Compared by object name and with a wait, since the focus may return through the event
        // loop. The failed run must bring the operator to the field the message speaks of.
        if (!focused.isEmpty())
            QTRY_COMPARE(QApplication::focusWidget()->objectName(), focused);
        QCOMPARE(fixture::Estoque::column("select numero from qelta.clausula_in"),
                 QStringList{"4242"});
        // A refused run neither opens the stock query nor stays marked as running; if it did,
        // later clicks on the report buttons would be ignored, as buttonsIgnoredWhilePreviewIsOpen
        // shows for a running report.
        QVERIFY(!form_->Q_Linha.active());
        QVERIFY(!form_->reportRunning());
    }

    // The warnings about a filter's value follow the interface language the host chose.
    void messagesInTheOperatorsLanguage_data() {
        // The host numbers the languages: 1 is Portuguese, 2 Spanish and 3 English. The rows cover
        // the two kinds of warning, a code without a record and a text that is no number, in both
        // foreign languages.
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("message");
        QTest::newRow("spanish-line") << 2 << "edLinha=99"
                                      << "Línea de Producto 99 no encontrada";
        QTest::newRow("english-contract") << 3 << "edContrato=99999"
                                          << "Contract 99999 not found";
        QTest::newRow("english-days") << 3 << "EdtDiasEstoqueIni=1-"
                                      << "Initial stock days: \"1-\" is not a valid number.";
        QTest::newRow("spanish-company") << 2 << "edt_empresa=x"
                                         << "Empresa: \"x\" no es un número válido.";
    }
    void messagesInTheOperatorsLanguage() {
        QFETCH(int, language);
        QFETCH(QString, setup);
        QFETCH(QString, message);
        qelta::lang::LangDispatcher& languages = DataModule_Library->siLangDispatcher_Main;
        // The dispatcher is shared by the process, so the guard returns to Portuguese even when a
        // check fails. The tests further down compare Portuguese texts.
        const auto portuguese = qScopeGuard([&] { languages.setActiveLanguage(1); });
        // The window is already open when the language changes, so the message has to be looked up
        // when it is given, not when the window was built.
        languages.setActiveLanguage(language);
        form_->findChild<QLineEdit*>(setup.section(u'=', 0, 0))->setText(setup.section(u'=', 1));
        run();
        QCOMPARE(estoque_->texts(), QStringList{message});
        QVERIFY(!form_->Q_Linha.active());
    }

    // Tab reaches the choice of the report's form on the item chosen, and the arrow keys change
    // it, with the operator's own keys (RealInput.h).
    void optionsReachedByTabAndChangedByArrows() {
        namespace input = fixture::input;
        // The buttons are fetched by their group ids, which are also the values opcaoRelatorio
        // returns: 0 for the synthetic and 1 for the analytic report.
        QAbstractButton* sintetico = form_->rdgOpcoes->button(0);
        QAbstractButton* analitico = form_->rdgOpcoes->button(1);
        form_->ckbListarCaixasProducaoBloqueada->setFocus();
        QTRY_VERIFY(form_->ckbListarCaixasProducaoBloqueada->hasFocus());
        QVERIFY(input::key(Qt::Key_Tab));
        QTRY_VERIFY(sintetico->hasFocus());
        QVERIFY(input::key(Qt::Key_Down));
        QTRY_COMPARE(form_->opcaoRelatorio(), 1);
        QTRY_VERIFY(analitico->hasFocus());
        // Goes out of the group and back in. Tab must now land on the analytic option, the one
        // chosen, and not on the first button again.
        QVERIFY(input::key(Qt::Key_Tab, Qt::ShiftModifier));
        QTRY_VERIFY(form_->ckbListarCaixasProducaoBloqueada->hasFocus());
        QVERIFY(input::key(Qt::Key_Tab));
        QTRY_VERIFY(analitico->hasFocus());
        QVERIFY(input::key(Qt::Key_Up));
        QTRY_COMPARE(form_->opcaoRelatorio(), 0);
        QTRY_VERIFY(sintetico->hasFocus());
        QVERIFY(!form_->ckbListarCaixasProducaoBloqueada->isChecked()); // no key reached it
        QCOMPARE(estoque_->texts(), QStringList());
    }

    void periodOverwritesTheFinalDays() {
        form_->Chk_Periodo->setChecked(true);
        // A date-time here counts days, with the time of day as its fraction. Cutting the fraction
        // off gives midnight today, so subtracting 12 yields a whole date.
        const qelta::DateTime today = std::trunc(qelta::now());
        form_->DT_Inicial->setDate(today - 12);
        form_->DT_Final->setDate(today - 1);
        run();
        // The final stock days are derived from the start of the period: today minus (today - 12)
        // is 12, which replaces the default 9999. The end of the period, yesterday, does not enter
        // into it.
        QCOMPARE(form_->EdtDiasEstoqueFim->text(), QStringLiteral("12"));
        QVERIFY(form_->Q_Linha.active());
    }

    // A period typed into the date fields is whole days, also in a zone whose daylight saving
    // skips the day's midnight: the stock days end at the typed day and the query gets that day.
    void typedPeriodIsWholeDays_data() {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDate>("day");
        QTest::newRow("sao-paulo") << QByteArray("America/Sao_Paulo") << QDate(2018, 11, 4);
        QTest::newRow("santiago") << QByteArray("America/Santiago") << QDate(2025, 9, 7);
    }
    void typedPeriodIsWholeDays() {
        QFETCH(QByteArray, zone);
        QFETCH(QDate, day);
        // Set before anything is typed and kept for the whole test, since the field's conversion,
        // the run's day count and the test's own expectation all have to work in this zone.
        const fixture::TimeZone inZone(zone);
        click(form_->Chk_Periodo);
        for (TDateEdit* field : {form_->DT_Inicial, form_->DT_Final}) {
            click(field);
            QTest::keyClick(field, Qt::Key_Home);
            QTest::keyClicks(field, day.toString(QStringLiteral("ddMMyyyy")));
            QTest::keyClick(field, Qt::Key_Tab);
        }
        // Built from the calendar day alone. If the field went through a local midnight that does
        // not exist, it would come out an hour late, 1/24 of a day more, and the comparisons below
        // would fail.
        const qelta::DateTime whole = qelta::fromQDate(day);
        QCOMPARE(form_->DT_Inicial->date(), whole);
        QCOMPARE(form_->DT_Final->date(), whole);
        run();
        QVERIFY(form_->Q_Linha.active());
        // Both operands are whole days, so the difference is an integer and can be compared as
        // text. An hour left over in the typed date would make the truncated count one day too
        // small.
        QCOMPARE(form_->EdtDiasEstoqueFim->text(),
                 QString::number(qint64(std::trunc(qelta::now()) - whole)));
        for (const char* bound : {"P_DATA_INICIAL", "P_DATA_FINAL"})
            QCOMPARE(form_->Q_Linha.paramByName(QString::fromLatin1(bound)).value().toDateTime(),
                     whole);
    }

    void parameterRows() {
        // The four lines try four cases: a number, a blank line that is skipped without a word, a
        // text that is reported, and a number with a trailing blank that is still read as 2017.
        typeLines(form_->MemoSIF, {"1411", "  ", "abc", "2017 "});
        form_->edtEspecieMovimento->setPlainText(QStringLiteral("PRD \nREC\n"));
        click(form_->ckbMixProduto);
        typeInto(form_->edtMixProduto, QStringLiteral("3"));
        run();
        // A bad line in the memo does not stop the run, unlike the cases in refusedRuns: it is
        // named and left out, the good lines are stored, and the query is opened all the same.
        QCOMPARE(estoque_->texts(), QStringList{"Campo Inválido: abc"});
        QTRY_COMPARE(QApplication::focusWidget(), form_->MemoSIF); // where the line is mended
        QCOMPARE(fixture::Estoque::column(
                     "select numero from qelta.clausula_in where chave = 2 order by numero"),
                 (QStringList{"1411", "2017"}));
        // The brackets make trailing blanks visible. The species keep them, so "PRD " is stored
        // with its blank and the heading below reads "PRD , REC"; the empty last line of the memo
        // gives no row.
        QCOMPARE(fixture::Estoque::column(
                     "select '[' || caracter || ']' from qelta.clausula_in where chave = 3"),
                 (QStringList{"[PRD ]", "[REC]"}));
        // Key 4 holds the products of the chosen mix, copied from its items. The scratch table
        // thus keeps three separate lists under the keys 2, 3 and 4.
        QCOMPARE(fixture::Estoque::column(
                     "select numero from qelta.clausula_in where chave = 4 order by numero"),
                 fixture::Estoque::column("select sequencial_produto from "
                                          "qelta_ven.produto_mix_item where id_produto_mix = 3 "
                                          "order by sequencial_produto"));
        QCOMPARE(form_->cabecalhoSIF, QStringLiteral("1411, 2017"));
        QCOMPARE(form_->cabecalhoEspecieMovimento, QStringLiteral("PRD , REC"));
        QCOMPARE(form_->cabecalhoMixProduto,
                 "3 - " + estoque_->value("select descricao from qelta_ven.produto_mix where "
                                          "id_produto_mix = 3"));
        QVERIFY(form_->Q_Linha.active());

        // A second run rebuilds the rows from the fields as they are now.
        form_->MemoSIF->clear();
        form_->edtEspecieMovimento->clear();
        form_->ckbMixProduto->setChecked(false);
        estoque_->messages.clear();
        run();
        // With all three fields empty nothing is inserted, so a count of 0 shows that the run
        // deletes the rows of the one before even when it has none to put in their place.
        QCOMPARE(fixture::Estoque::value("select count(*) from qelta.clausula_in"),
                 QStringLiteral("0"));
        QCOMPARE(form_->cabecalhoSIF, QStringLiteral("<Todos>"));
        QCOMPARE(form_->cabecalhoEspecieMovimento, QStringLiteral("<Todos>"));
        QVERIFY(form_->cabecalhoMixProduto.isEmpty());
    }

    void regionsSwitched_data() {
        // A field entry is either "name=value" for a line edit or a keyword such as "species" that
        // the test translates. The other columns say which filters the expected query must
        // contain.
        QTest::addColumn<QStringList>("fields"); // name=value of line edits and boxes
        QTest::addColumn<int>("company");
        QTest::addColumn<int>("warehouse");
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("contract");
        QTest::addColumn<int>("chamber");
        QTest::addColumn<int>("conservation");
        QTest::addColumn<bool>("period");
        QTest::addColumn<bool>("species");
        QTest::addColumn<bool>("mix");
        QTest::addColumn<bool>("baseDate");
        QTest::addColumn<bool>("available");
        QTest::addColumn<bool>("blocked");
        QTest::newRow("defaults") << QStringList{} << 1 << 11 << 0 << 0 << 0 << 0 << false << false
                                  << false << false << false << false;
        QTest::newRow("all-companies-and-warehouses")
            << QStringList{"edt_empresa=0", "Edt_Almoxarifado=0"} << 0 << 0 << 0 << 0 << 0 << 0
            << false << false << false << false << false << false;
        // Three filters at once, each with its own value (12, 3 and 101), so values put into the
        // wrong region would show in the text.
        QTest::newRow("line-contract-chamber")
            << QStringList{"edLinha=12", "edContrato=3", "edCamara=101"} << 1 << 11 << 12 << 3
            << 101 << 0 << false << false << false << false << false << false;
        QTest::newRow("none-contract-none-chamber")
            << QStringList{"edContrato=-1", "edCamara=-1"} << 1 << 11 << 0 << -1 << -1 << 0 << false
            << false << false << false << false << false;
        QTest::newRow("conservation-species-mix-available")
            << QStringList{"edtConservacao=2", "species", "mix=1", "available"} << 1 << 11 << 0 << 0
            << 0 << 2 << false << true << true << false << true << false;
        QTest::newRow("period-and-blocked")
            << QStringList{"period", "blocked"} << 1 << 11 << 0 << 0 << 0 << 0 << true << false
            << false << false << false << true;
        // The last column is true although the row does not mention the blocked boxes: ticking the
        // base date ticks their option as well.
        QTest::newRow("base-date") << QStringList{"baseDate"} << 1 << 11 << 0 << 0 << 0 << 0
                                   << false << false << false << true << false << true;
    }
    void regionsSwitched() {
        QFETCH(QStringList, fields);
        plantdbtest::StockFilters f;
        QFETCH(int, company);
        QFETCH(int, warehouse);
        QFETCH(int, line);
        QFETCH(int, contract);
        QFETCH(int, chamber);
        QFETCH(int, conservation);
        QFETCH(bool, period);
        QFETCH(bool, species);
        QFETCH(bool, mix);
        QFETCH(bool, baseDate);
        QFETCH(bool, available);
        QFETCH(bool, blocked);
        // The values are assigned by position, so their order must match the members of
        // StockFilters. Two neighbouring flags exchanged here would still compile.
        f = {company, warehouse, line, contract, chamber,   conservation,
             period,  species,   mix,  baseDate, available, blocked};
        // Every run starts from the state the previous one left: run once with other filters.
        form_->edCamara->setText(QStringLiteral("-1"));
        // The run before uses the opposite base-date choice and chamber -1, so regions are
        // switched that the tested run must switch back. A query text that kept one of them would
        // differ from the expected one.
        form_->ckbDataBase->setChecked(!baseDate);
        form_->edtDataBase->setDate(std::trunc(qelta::now()) - 3);
        run();
        form_->edCamara->setText(QStringLiteral("0"));
        form_->ckbDataBase->setChecked(false);
        // Has to be reset by itself, because unticking the base date in the line above does not
        // take this tick away.
        form_->ckbListarCaixasProducaoBloqueada->setChecked(false);
        for (const QString& field : fields) {
            const QString name = field.section(u'=', 0, 0);
            const QString value = field.section(u'=', 1);
            // The name is tried as a line edit first, and only when no such field exists is it
            // taken as a keyword. A keyword must therefore never equal the object name of a line
            // edit.
            if (auto* edit = form_->findChild<QLineEdit*>(name)) {
                edit->setText(value);
            } else if (name == "species") {
                form_->edtEspecieMovimento->setPlainText(QStringLiteral("PRD"));
            } else if (name == "mix") {
                form_->ckbMixProduto->setChecked(true);
                form_->edtMixProduto->setText(value);
            } else if (name == "available") {
                form_->chkListarSomenteCaixasDisponivel->setChecked(true);
            } else if (name == "period") {
                form_->Chk_Periodo->setChecked(true);
                form_->DT_Inicial->setDate(std::trunc(qelta::now()) - 30);
                form_->DT_Final->setDate(std::trunc(qelta::now()));
            } else if (name == "blocked") {
                form_->ckbListarCaixasProducaoBloqueada->setChecked(true);
            } else if (name == "baseDate") {
                form_->ckbDataBase->setChecked(true);
                form_->edtDataBase->setDate(std::trunc(qelta::now()) - 3);
            }
        }
        estoque_->messages.clear();
        run();
        QCOMPARE(estoque_->texts(), QStringList());
        QVERIFY(form_->Q_Linha.active());
        // The whole statement is compared and not just the regions, so a region left open, closed
        // twice or moved would be noticed. The expected text is built separately, by the test's
        // own helper.
        QCOMPARE(form_->Q_Linha.text(), plantdbtest::switchedStockQuery(f));
        QCOMPARE(form_->Q_Linha.paramByName("litar_fornecedor").value().toInt(), 0);
    }

    // A product whose boxes in stock weigh nothing: its row has a blank unit value and a value
    // of 0, and every other product still comes out; the text as first written fails instead.
    void productWeighingNothing() {
        // Picks a product that has a box in stock, neither shipped, cancelled nor blocked, so that
        // it must appear in the result. All boxes of that product then lose their weight, which
        // makes its total weight 0.
        const QString produto = estoque_->value(
            "select sequencial_produto from qelta_pcp.lote_entrada where tipo = 'E' and "
            "expedido = 0 and cancelado = 0 and bloqueado = 0 and rownum <= 1");
        fixture::Estoque::exec("update qelta_pcp.lote_entrada set peso = null where "
                               "sequencial_produto = " +
                               produto);
        // Company 0 and warehouse 0 stand for all, so the product is found wherever its boxes lie.
        form_->edt_empresa->setText(QStringLiteral("0"));
        form_->Edt_Almoxarifado->setText(QStringLiteral("0"));
        run();
        QCOMPARE(estoque_->texts(), QStringList());
        qelta::db::Query& q = form_->Q_Linha;
        int rows = 0;
        bool seen = false;
        for (q.first(); !q.eof(); q.next(), ++rows) {
            if (q.fieldByName("SEQUENCIAL_PRODUTO").asString() != produto)
                continue;
            seen = true;
            // The unit value is the total value divided by the total weight. With a weight of 0
            // there is no such value, so the column is null, while the sums are plain zeros and
            // the boxes are still counted.
            QVERIFY(q.fieldByName("VALOR_UNITARIO").isNull());
            QCOMPARE(q.fieldByName("VALOR_TOTAL").asFloat(), 0.0);
            QCOMPARE(q.fieldByName("PESO").asFloat(), 0.0);
            QVERIFY(q.fieldByName("CAIXAS").asInteger() > 0);
        }
        QVERIFY(seen);
        // More than one row shows that the other products were not lost along with the weightless
        // one.
        QVERIFY(rows > 1);

        QStringList original = plantdbtest::switchedStockQuery({}).split(QStringLiteral("\r\n"));
        // Finds the line that both names VALOR_UNITARIO and divides, and puts the plain division
        // in its place. With the product's weights all null, SUM(NVL(PESO,0)) is 0 and the
        // division must fail.
        for (QString& l : original)
            if (l.contains(QStringLiteral("VALOR_UNITARIO,")) && l.contains(u'/'))
                l = QStringLiteral("       SUM((NVL(PESO,0)) * VALOR_UNITARIO) / "
                                   "SUM(NVL(PESO,0)) VALOR_UNITARIO,");
        qelta::db::Query first(QStringLiteral("Data_Base"));
        first.setSql(original);
        const QStringList kinds{"P_TENDAL", "P_DESOSSA", "P_MIUDO", "P_SUBPRODUTO"};
        // Binds the parameters by hand, as no window does it for this query: the upper stock-day
        // limit gets 9999, the four kinds get 1, and the rest get 0, which means no filter.
        for (int i = 0; i < first.paramCount(); ++i) {
            const QString name = first.param(i).name().toUpper();
            first.param(i).setAsFloat(name == "P_DIA_ESTOQUE_FIM" ? 9999
                                      : kinds.contains(name)      ? 1
                                                                  : 0);
        }
        // Must follow the loop, which has bound this parameter to the number 0 along with the
        // others.
        first.paramByName("DATA_BASE").setAsDateTime(qelta::now());
        // The error has to come from opening the query. It shows that the plant does divide by
        // zero here, so the successful run above was not just a matter of harmless data.
        QVERIFY_THROWS_EXCEPTION(qelta::DatabaseError, first.open());
    }

    void baseDateRefusedWithUnrecordedExits() {
        // Makes one box of warehouse 11 shipped without an exit date, the state in which the stock
        // of a past day cannot be worked out. The box is taken from the last 100 days so that the
        // check will meet it.
        fixture::Estoque::exec(
            "update qelta_pcp.lote_entrada set expedido = 1, data_movimentacao_saida = null "
            "where numero_caixa = (select min(numero_caixa) from qelta_pcp.lote_entrada where "
            "codigo_almoxarifado = 11 and data_producao >= sysdate - 100)");
        form_->ckbDataBase->setChecked(true);
        form_->edtDataBase->setDate(std::trunc(qelta::now()) - 2);
        run();
        QCOMPARE(estoque_->texts(),
                 QStringList{"OPERAÇÃO NÃO PERMITIDA!  Não é possivel utilizar a opção de Filtro "
                             "por Data Base existem etiquetas expedidas ou canceladas sem registro "
                             "no campo data movimentação saída"});
        QVERIFY(!form_->Q_Linha.active());
        estoque_->messages.clear();
        // Only the warehouse is changed, and the run goes through: the check looks at the boxes of
        // the chosen warehouse alone, and the marked one lies in 11.
        typeInto(form_->Edt_Almoxarifado, QStringLiteral("12"));
        run();
        QCOMPARE(estoque_->texts(), QStringList());
        QVERIFY(form_->Q_Linha.active());
        // The base-date view must be the one in use, which shows that the run did not fall back to
        // the present stock after the refusal.
        QVERIFY(form_->Q_Linha.text().contains(
            "/*P_DATA_BASE(I)*/ FROM QELTA.V_POSICAO_ETIQUETA_DBASE"));
    }

    void analyticRunBindsTheSupplierFlag() {
        form_->setOpcaoRelatorio(1);
        run();
        // The analytic option binds 1, where regionsSwitched finds 0 for the synthetic one. The
        // loop below then checks the effect: at least one row carries a document.
        QCOMPARE(form_->Q_Linha.paramByName("litar_fornecedor").value().toInt(), 1);
        bool supplier = false;
        for (form_->Q_Linha.first(); !form_->Q_Linha.eof(); form_->Q_Linha.next())
            supplier = supplier || !form_->Q_Linha.fieldByName("DOCUMENTO").isNull();
        QVERIFY(supplier);
    }

    // The third option, chosen with the mouse, runs the ageing statement instead of the stock
    // query and hands over the ageing form: landscape pages, its title, per-line totals; its
    // buckets add up to the synthetic run's boxes with the same filters.
    void ageingChosenRunsTheAgeingForm() {
        QAbstractButton* idade = form_->rdgOpcoes->button(OpcaoIdade);
        QCOMPARE(idade->text(), QStringLiteral("Idade do Estoque (por Linha)"));
        QTest::mouseClick(idade, Qt::LeftButton, {}, QPoint(8, idade->height() / 2));
        QCOMPARE(form_->opcaoRelatorio(), OpcaoIdade);
        // Keeps the address of the report handed over, which is compared with the ageing report of
        // this window. The report belongs to the window, so it can still be laid out after the run
        // has returned.
        qelta::report::Report* entregue = nullptr;
        form_->SaidaEmArquivo = [&](qelta::report::Report& r) { entregue = &r; };
        click(form_->B_Visualiza);
        QCOMPARE(estoque_->texts(), QStringList());
        QCOMPARE(entregue, &form_->Layout_Idade.ppReport_Idade());
        QCOMPARE(entregue->orientation, QPageLayout::Landscape);
        QVERIFY(form_->Q_Idade.active());
        // The two queries exclude each other: the ageing option leaves the stock query closed, so
        // one left open would mean that both statements had run.
        QVERIFY(!form_->Q_Linha.active());
        QCOMPARE(form_->Q_Idade.paramByName("litar_fornecedor").value().toInt(), 0);
        qint64 caixas = 0;
        for (form_->Q_Idade.first(); !form_->Q_Idade.eof(); form_->Q_Idade.next())
            caixas += form_->Q_Idade.fieldByName("CAIXAS").asLargeInt();
        QVERIFY(caixas > 0);
        // The hook received the report before any page was made, so the pages are laid out here.
        // The title is looked for on the first page and the share column's text on the last.
        const auto pages = entregue->generate();
        const QString primeira = pages->texts(0).join(u'\n');
        QVERIFY2(primeira.contains(QStringLiteral("Estoque Físico Valorizado por Idade")),
                 qPrintable(primeira));
        QVERIFY(pages->texts(pages->pageCount() - 1).join(u'\n').contains(u"Participação"));

        form_->setOpcaoRelatorio(0);
        // run() also replaces the hook that captured `entregue`. The second total comes from a
        // different statement with the same filters, so the age buckets can neither lose a box nor
        // count one twice.
        run();
        qint64 sinteticas = 0;
        for (form_->Q_Linha.first(); !form_->Q_Linha.eof(); form_->Q_Linha.next())
            sinteticas += form_->Q_Linha.fieldByName("CAIXAS").asLargeInt();
        QCOMPARE(caixas, sinteticas);
    }

    // A modal opening compares the server's clock with this one: more than three hours apart
    // either way refuses the window; a non-modal opening never asks.
    void serverClockCheck_data() {
        QTest::addColumn<double>("hours");
        QTest::addColumn<bool>("modal");
        QTest::addColumn<bool>("opens");
        // 3.5 hours are 12,600 seconds and lie beyond the limit of 10,800, while 2.75 hours are
        // 9,900 and stay within it. The last row is 5 hours off and opens all the same, because it
        // is not modal.
        QTest::newRow("server-ahead") << 3.5 << true << false;
        QTest::newRow("server-behind") << -3.5 << true << false;
        QTest::newRow("within-three-hours") << 2.75 << true << true;
        QTest::newRow("non-modal-unchecked") << 5.0 << false << true;
    }
    void serverClockCheck() {
        QFETCH(double, hours);
        QFETCH(bool, modal);
        QFETCH(bool, opens);
        // The window opened by init must go first, as the function under test creates its own and
        // the checks below read the global pointer to it.
        delete form_.data();
        const QDateTime server = QDateTime::currentDateTime().addSecs(qint64(hours * 3600));
        // Opens a second session on the same plant whose SYSDATE is fixed to the shifted time. The
        // clock of this computer is left alone, and only what the server reports differs.
        const qelta::db::DbHandle skewed = qelta::db::openHandle(
            QStringLiteral("ORACLE"),
            qelta::db::ParamList({QStringLiteral("SERVER NAME=") + estoque_->plant->database,
                                  QStringLiteral("USER NAME=QELTA"),
                                  QStringLiteral("FIXED SYSDATE=") +
                                      server.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"))}));
        host::prepareSession(skewed, estoque_->plant->settings.rolePassword, 1);
        // From here on the application works with the skewed session. It needs the same
        // preparation as the normal one, so that comes in the line before.
        estoque_->handOver(skewed);
        bool shown = false;
        // A modal opening returns only when its window is closed, so the timer is started
        // beforehand and closes it from within. When the opening is refused, the timer finds no
        // window and `shown` stays false.
        QTimer::singleShot(200, this, [&] {
            if (F_REstoqueFisicoValorizadoLumbari &&
                F_REstoqueFisicoValorizadoLumbari->isVisible()) {
                shown = true;
                F_REstoqueFisicoValorizadoLumbari->close();
            }
        });
        Ex_F_REstoqueFisicoValorizadoLumbari(nullptr, modal);
        // Longer than the 200 milliseconds of the timer, so that it has fired before its captured
        // `shown` is judged. After a non-modal opening the timer has not had its turn yet at this
        // point.
        QTest::qWait(300);
        if (!modal) {
            // The timer has already closed a window it saw; one it did not see may still be up.
            shown = shown || (F_REstoqueFisicoValorizadoLumbari &&
                              F_REstoqueFisicoValorizadoLumbari->isVisible());
            delete F_REstoqueFisicoValorizadoLumbari;
        }
        QCOMPARE(shown, opens);
        QCOMPARE(estoque_->texts(),
                 opens
                     ? QStringList()
                     : QStringList{"Data/hora do servidor é muito diferente do computador local."});
        QVERIFY(!F_REstoqueFisicoValorizadoLumbari); // destroyed after a modal opening
        // The application gets its normal session back before the skewed one is closed; the other
        // way round it would hold a closed handle.
        estoque_->handOver(estoque_->host);
        qelta::db::closeHandle(skewed);
    }

    // "Cancelar" at each stage of a run: the base-date generation and the stock query (on the
    // worker, the busy cursor on), the pages laid out for the printer and printed, the preview's
    // layout. The window is left as before the click: the buttons free, no progress display and
    // no preview, no message, nothing printed, no busy cursor; the parameter rows stay as a run
    // leaves them, the stock query is closed when the cancel struck it.
    void cancelAtEachStage_data() {
        QTest::addColumn<QString>("stage");
        QTest::addColumn<bool>("print");
        QTest::newRow("base date") << "base date" << false;
        QTest::newRow("stock query") << "stock query" << false;
        QTest::newRow("preview layout") << "preview layout" << false;
        QTest::newRow("printer layout") << "printer layout" << true;
        QTest::newRow("printing") << "printing" << true;
    }
    void cancelAtEachStage() {
        QFETCH(QString, stage);
        QFETCH(bool, print);
        QTemporaryDir out;
        const QString pdf = out.filePath(QStringLiteral("impresso.pdf"));
        // Installed for the preview stages too, though only the printing ones call it. It sends
        // the pages to a file in the temporary directory, so the check that no file exists shows
        // that nothing was printed.
        qelta::report::Report::setPrintDialog([&](QPrinter& printer, const qelta::report::Report&,
                                                  int) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            return true;
        });
        // The hook refers to locals of this test, so it must be gone whichever way the test ends,
        // a failed check included.
        const auto restore = qScopeGuard([] { qelta::report::installSystemPrintDialog(); });
        typeLines(form_->MemoSIF, {"1411"});
        form_->setOpcaoRelatorio(1);
        if (stage == u"base date") {
            // Warehouse 12 is used because baseDateRefusedWithUnrecordedExits has left a box in
            // warehouse 11 that makes a base-date run there be refused before it reaches this
            // stage.
            typeInto(form_->Edt_Almoxarifado, QStringLiteral("12"));
            form_->ckbDataBase->setChecked(true);
            form_->edtDataBase->setDate(std::trunc(qelta::now()) - 2);
        }
        using Etapa = TF_Progresso::Etapa;
        // Gives the cancel button only when the display is visible, stands at the wanted stage and
        // the busy cursor is as expected. Without the last condition the click could fall between
        // two stages, where the stage is already set but its work has not begun.
        const auto atStage = [this](Etapa etapa, bool working) -> QWidget* {
            TF_Progresso* p = form_->progresso();
            const bool busy = QApplication::overrideCursor() != nullptr;
            return p && p->isVisible() && p->etapaAtual() == etapa && busy == working
                       ? p->btnCancelar
                       : nullptr;
        };
        CancelWhen cancel([&]() -> QWidget* {
            if (stage == u"base date")
                return atStage(Etapa::DataBase, true);
            if (stage == u"stock query")
                return atStage(Etapa::Consulta, true);
            if (stage == u"printer layout")
                return atStage(Etapa::Paginas, false);
            if (stage == u"printing")
                return atStage(Etapa::Impressao, false);
            TF_Preview* preview = F_Preview;
            // In the preview the button is taken while pages are still being generated and page 1
            // is the one shown, so the cancel strikes a layout that has begun but not ended.
            return preview && preview->isVisible() && preview->ppViewer1->generating() &&
                           preview->ppViewer1->absolutePageNo() == 1
                       ? preview->B_Cancelar
                       : nullptr;
        });
        // Each detail line takes its time, so the layout runs for many slices.
        qelta::report::Band& detail = form_->ppReport_Linha().detail();
        const auto detailBeforePrint = detail.beforePrint;
        // Wraps the report's own handler instead of replacing it, so the lines still print as they
        // should. The 3 milliseconds add up: 200 lines take at least 0.6 seconds.
        detail.beforePrint = [&](qelta::report::Band& band) {
            QThread::msleep(3);
            if (detailBeforePrint)
                detailBeforePrint(band);
        };
        {
            // The slow session covers the click alone, and its block ends before the checks and
            // the second run below.
            const SlowSession slow(estoque_->host);
            // Without a hook the run takes its real way, to the preview or to the printer, which
            // are the stages to be cancelled.
            form_->SaidaEmArquivo = nullptr;
            click(print ? form_->B_Imprime : form_->B_Visualiza);
        }
        // Put back before the local function's references end and before the second run, which
        // would be slowed down otherwise.
        detail.beforePrint = detailBeforePrint;
        // Checked first: had the run finished before the click, the tidy state tested below would
        // say nothing about cancelling.
        QVERIFY(cancel.clicked);
        QCOMPARE(cancel.busyAtTheClick, stage == u"base date" || stage == u"stock query");
        QVERIFY(!form_->reportRunning());
        QVERIFY(form_->B_Visualiza->isEnabled() && form_->B_Imprime->isEnabled());
        QVERIFY(!form_->progresso());
        QVERIFY(!QApplication::overrideCursor());
        QTRY_VERIFY(!F_Preview);
        QCOMPARE(estoque_->texts(), QStringList());
        QVERIFY(!QFileInfo::exists(pdf));
        // The query stays open when the cancel came after it, at the layout or printing stages. At
        // the two database stages it was struck itself or not yet started, so it is closed.
        QCOMPARE(form_->Q_Linha.active(), stage != u"base date" && stage != u"stock query");
        QCOMPARE(fixture::Estoque::column("select numero from qelta.clausula_in where chave = 2"),
                 QStringList{"1411"});
        // Goes through the application's top-level windows, since a forgotten display or preview
        // would be one of them. Besides the window itself only menus may be visible.
        for (QWidget* w : QApplication::topLevelWidgets())
            QVERIFY2(!w->isVisible() || w == form_ || w->inherits("QMenu"),
                     qPrintable(w->objectName()));

        // The next run goes through to its end.
        run();
        QVERIFY(form_->Q_Linha.active());
        QCOMPARE(estoque_->texts(), QStringList());
    }

    // The progress display shows before any database work, in the interface language.
    void progressDisplayAtOnce() {
        QString shownStage;
        bool shownWhenQueried = false;
        // The hook is called while the run is still in progress, so the display exists and can be
        // read. Its text is still that of the query stage, because no page has been laid out.
        form_->SaidaEmArquivo = [&](qelta::report::Report&) {
            TF_Progresso* p = form_->progresso();
            shownWhenQueried = p != nullptr;
            if (p)
                shownStage = p->lblEtapa->text();
        };
        click(form_->B_Visualiza);
        QVERIFY(shownWhenQueried);
        QCOMPARE(shownStage, QStringLiteral("Consultando o estoque..."));
        // Made directly, without a run, with the language number as second argument. This allows
        // both foreign languages to be checked without touching the shared dispatcher.
        TF_Progresso spanish(form_, 2), english(form_, 3);
        QCOMPARE(spanish.btnCancelar->text(), QStringLiteral("Cancelar"));
        QCOMPARE(english.btnCancelar->text(), QStringLiteral("Cancel"));
        // With a total the text gives page and total, and the bar stands at the page number, 3 of
        // 12. Without one, as in the layout call below, the text names the page alone, since the
        // final count is not known yet.
        english.etapa(TF_Progresso::Etapa::Impressao, 3, 12);
        QCOMPARE(english.lblEtapa->text(), QStringLiteral("Printing: page 3 of 12"));
        QCOMPARE(english.Barra->value(), 3);
        spanish.etapa(TF_Progresso::Etapa::Paginas, 7);
        QCOMPARE(spanish.lblEtapa->text(), QStringLiteral("Armando las páginas: página 7"));
    }

    // While the preview of one run is open, clicks on either report button do nothing.
    void buttonsIgnoredWhilePreviewIsOpen() {
        QPointer<TF_Preview> preview;
        int printDialogs = 0;
        QTimer previewOpen;
        // All this runs inside the click on the report button below, while the preview is open.
        // The two clicks in it come at the only time when the guard has something to refuse.
        whenPreviewShown(previewOpen, [&](TF_Preview& shown) {
            preview = &shown;
            QVERIFY(QTest::qWaitForWindowExposed(preview));
            QVERIFY(form_->reportRunning());
            click(form_->B_Imprime);
            click(form_->B_Visualiza);
            // Becomes 1 when the global preview is no longer the one first shown, the sign that a
            // click has started another run. The comparison has to come before the preview is
            // closed.
            printDialogs = F_Preview == preview ? 0 : 1;
            // Ends the preview, and with it the outer click. The guarded pointer then shows that
            // the preview was destroyed and not just hidden.
            preview->done(0);
        });
        click(form_->B_Visualiza);
        QCOMPARE(printDialogs, 0);
        QVERIFY(!form_->reportRunning());
        QTRY_VERIFY(preview.isNull());
        QCOMPARE(estoque_->texts(), QStringList());
    }

    // The preview saves what it shows: "Planilha" writes the workbook of its rows, "Exportar"
    // opens the export window over them, and neither runs the stock query again.
    void previewSavesWhatItShows() {
        QTemporaryDir out;
        const QString planilha = out.filePath(QStringLiteral("visto.xlsx"));
        const QString pdf = out.filePath(QStringLiteral("visto"));
        int aberturas = 0;
        // Counts how often the stock query is opened. The run opens it once, and a save that
        // queried again would raise the count to 2.
        form_->Q_Linha.afterOpen = [&](qelta::db::Query&) { ++aberturas; };
        // Works on Qt's own file dialog, whose name field is found by its object name. The
        // suggested name is cleared and "visto" typed without an extension, so the ending .xlsx
        // must be added by the program.
        fixture::ModalProbe<QFileDialog> dialog([&](QFileDialog& d) {
            auto* name = d.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QVERIFY(name);
            d.setDirectory(out.path());
            name->clear();
            QTest::keyClicks(name, QStringLiteral("visto"));
            QTest::keyClick(name, Qt::Key_Return);
        });
        fixture::ModalProbe<TF_RelatorioExportar> exporter([&](TF_RelatorioExportar& w) {
            // Index 1 is the PDF form, as the file checked at the end shows. The path is given
            // without its extension here too.
            w.cxComboFormaExportar->setCurrentIndex(1);
            w.caminho->setText(pdf);
            QTest::mouseClick(w.B_Localiza, Qt::LeftButton);
            w.close();
        });
        bool offered = false;
        double mostrado = 0;
        QTimer previewOpen;
        whenPreviewShown(previewOpen, [&](TF_Preview& shown) {
            TF_Preview* preview = &shown;
            QVERIFY(QTest::qWaitForWindowExposed(preview));
            offered = preview->B_Planilha->isVisible() && preview->B_Exportar->isVisible();
            QCOMPARE(preview->B_Planilha->text(), QStringLiteral("&Planilha"));
            qelta::db::Query& q = form_->Q_Linha;
            const int valor = q.fieldByName(QStringLiteral("VALOR_TOTAL")).index();
            // Reads the values by row number, so the query's current row does not move while the
            // preview is using it. The sum is what the preview shows and the workbook has to
            // match.
            for (qint64 r = 0; r < q.recordCount(); ++r)
                mostrado += q.valueAt(r, valor).toDouble();
            QTest::mouseClick(preview->B_Planilha, Qt::LeftButton);
            QTest::mouseClick(preview->B_Exportar, Qt::LeftButton);
            preview->done(0);
        });
        click(form_->B_Visualiza);
        QVERIFY(offered);
        QCOMPARE(dialog.shown(), 1);
        QCOMPARE(exporter.shown(), 1);
        QCOMPARE(aberturas, 1);
        QCOMPARE(estoque_->texts(),
                 (QStringList{"Exportação concluída! \nDeseja visualizar a planilha?",
                              "Relatório exportado com sucesso"}));
        QVERIFY(QFileInfo(pdf + QStringLiteral(".pdf")).size() > 0);
        const fixture::Workbook book(planilha);
        QCOMPARE(book.sheetNames, (QStringList{"Estoque", "Filtros", "Gráficos"}));
        const auto cells = book.cells(1);
        QString geral;
        for (auto it = cells.cbegin(); it != cells.cend(); ++it)
            if (it.value().value == u"Total Geral")
                geral = QStringLiteral("I") + it.key().mid(1);
        // Keeps the tolerance below from being 0 or negative. It is relative: for a total of
        // 2,000,000 a difference of less than 2 passes, which leaves room for rounding in the
        // file.
        QVERIFY(mostrado > 0);
        QVERIFY2(std::fabs(cells.value(geral).value.toDouble() - mostrado) < 1e-6 * mostrado,
                 qPrintable(cells.value(geral).value));
    }

    // The two commands, the status line and its cancel button speak the interface language; a
    // preview nobody offers the commands to has none.
    void previewCommandsInTheInterfaceLanguage_data() {
        QTest::addColumn<int>("language");
        // The status line also holds the number of pages, which depends on the plant, so only its
        // start is given and the test cuts the real text to the same length.
        QTest::addColumn<QStringList>("texts"); // Planilha, Exportar, Cancelar, the status's start
        QTest::newRow("portuguese")
            << 1 << QStringList{"&Planilha", "E&xportar", "Cancelar", "Página 1 de "};
        QTest::newRow("spanish") << 2
                                 << QStringList{"&Planilla", "E&xportar", "Cancelar",
                                                "Página 1 de "};
        QTest::newRow("english") << 3
                                 << QStringList{"&Workbook", "E&xport", "Cancel", "Page 1 of "};
    }

    void previewCommandsInTheInterfaceLanguage() {
        QFETCH(int, language);
        QFETCH(QStringList, texts);
        auto& dispatcher = DataModule_Library->siLangDispatcher_Main;
        const int before = dispatcher.activeLanguage();
        dispatcher.setActiveLanguage(language);
        // Returns to the language found at the start, on failure as well, because the dispatcher
        // is shared with the other tests.
        const auto restore = qScopeGuard([&] { dispatcher.setActiveLanguage(before); });
        QStringList captions;
        QTimer previewOpen;
        // The texts are gathered while the preview is open and compared after it has closed. If no
        // preview came up, the list would be empty and the comparison would fail.
        whenPreviewShown(previewOpen, [&](TF_Preview& preview) {
            captions << preview.B_Planilha->text() << preview.B_Exportar->text()
                     << preview.B_Cancelar->text()
                     << preview.L_Status->text().left(texts.last().size());
            preview.done(0);
        });
        click(form_->B_Visualiza);
        QCOMPARE(captions, texts);
        // A preview made without a run has nothing to save, so both commands stay hidden.
        TF_Preview bare;
        QVERIFY(bare.B_Planilha->isHidden());
        QVERIFY(bare.B_Exportar->isHidden());
    }
};

// Supplies main() with a QApplication, which the windows need before they are created. The
// generated .moc code follows it because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(TestEstoqueWindow)
#include "tst_u_restoquefisicovalorizadolumbari.moc"
