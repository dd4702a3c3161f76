// The error window on real widgets against a demo plant: errors raised in event handlers reach it
// through the module's exception hook; the database's readable message is shown with its line
// breaks, the copy command's text is exact, the accounting path records, lists and clears the
// inconsistencies, and the window copes with a failed translation and with errors that arrive
// while it is shown.
#include "../../HostSessionFixture.h"
#include "../ModalProbe.h"
#include "../RealInput.h"
#include "HostSession.h"

#include "core/Errors.h"
#include "core/FormatSettings.h"
#include "db/Database.h"
#include "db/Query.h"
#include "forms/base/U_Erro.h"
#include "module/Application.h"
#include "reports/U_ProcessarContabilizacaoInconsistencia.h"

#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QtTest>

using namespace qelta;
using fixture::ModalProbe;

namespace {

// What the window showed, read while it was open.
struct Shown {
    // Taken from toPlainText(), which separates lines with '\n' whatever breaks the message had,
    // so tests split it on '\n'.
    QString memo;
    // A copy made while the window is open. Tests compare it with the window's own field after
    // closing to see that the text survives.
    QString tecnica;
    QPoint centre;
};

void runSql(const QString& sql) {
    db::Query q(QStringLiteral("Data_Base"));
    q.setText(sql);
    q.execSql();
}

// A count without grouping returns exactly one row, even for an empty table, so field(0) is read
// without an end-of-data check.
int inconsistencias() {
    db::Query q(QStringLiteral("Data_Base"));
    q.setText(QStringLiteral("select count(*) from qelta_fis.inconsistencia_contabilizacao"));
    q.open();
    return q.field(0).asInteger();
}

// An event handler that fails, run as the module runs every handler.
void raiseInHandler(const std::function<void()>& handler) {
    // guard catches what the handler throws and passes it to the hook set in initTestCase, so the
    // exception never reaches the calling test. The sender is null because no object raised the
    // event.
    module::Application::instance().guard(nullptr, handler);
}

// The lambda holds message by reference, which relies on the handler running before this function
// returns.
void raiseMessage(const QString& message) {
    raiseInHandler([&] { throw Error(message); });
}

} // namespace

// All tests share one session and one error window, so the window keeps its last texts from test
// to test. Only shown_ and the current company are reset before each test row.
class tst_U_Erro : public QObject {
    Q_OBJECT

    std::unique_ptr<fixture::HostSession> session_;
    // Declared after session_, so that implicit destruction also removes the window before the
    // session, the same order cleanupTestCase uses.
    std::unique_ptr<TF_Erro> erro_;
    QList<Shown> shown_;

    // Reads the window and closes it with Enter, as the operator does.
    std::function<void(TF_Erro&)> readAndClose() {
        // The texts are copied before the key press, because closing may let a queued error
        // replace them. The closure keeps this, and each window shown adds one entry to shown_.
        return [this](TF_Erro& w) {
            shown_ << Shown{w.Memo1->toPlainText(), w.sMensagemTecnica, w.geometry().center()};
            QTest::keyClick(w.Memo1, Qt::Key_Return);
        };
    }

private slots:
    void initTestCase() {
        // Fixes the locale so that results don't depend on the machine. The assignment replaces
        // the whole settings object, so the date format has to be set after it.
        formatSettings() =
            FormatSettings::fromLocaleName(QStringLiteral("pt_BR"), QStringLiteral("pt_BR"));
        formatSettings().shortDateFormat = QStringLiteral("dd/mm/yyyy");
        session_ = std::make_unique<fixture::HostSession>();
        // Readable messages of this test: line breaks of every kind, and none at all.
        runSql(QStringLiteral("insert into qelta.mensagem_erro (id_mensagem, padrao, mensagem) "
                              "values (900, 'QUEBRAS', 'um' || chr(10) || 'dois' || chr(13) || "
                              "'tres' || chr(13) || chr(10) || 'quatro')"));
        // A marker that is found but has a null text, which gives the empty memo expected by the
        // copyText row "empty-memo".
        runSql(QStringLiteral("insert into qelta.mensagem_erro (id_mensagem, padrao, mensagem) "
                              "values (901, 'VAZIA', null)"));
        erro_ = std::make_unique<TF_Erro>();
        // F_Erro only borrows the window; erro_ owns it. The hook below dereferences F_Erro
        // without a check, so it is set before the hook is installed.
        F_Erro = erro_.get();
        module::Application::instance().setOnException(
            [](QObject* sender, const std::exception& e) { F_Erro->Translate(sender, e); });
    }

    void cleanupTestCase() {
        // The hook goes first because it uses the window. The window then goes before the session
        // whose database it reads messages from.
        module::Application::instance().setOnException({});
        erro_.reset();
        session_.reset();
    }

    void init() {
        shown_.clear();
        // accountingPath switches the company, so each row of every test starts again from company
        // 1.
        runSql(QStringLiteral("BEGIN QELTA.PKG_QELTA.SET_EMPRESA(1); END;"));
    }

    // However the window closed, it is off the screen and holds no modality.
    void cleanup() {
        // Runs after every data row, so a window left behind is reported against the row that
        // caused it and not a later one.
        QCOMPARE(fixture::input::onScreen<TF_Erro>(), QStringList());
        QVERIFY(!QApplication::activeModalWidget());
    }

    void windowAsDesigned() {
        TF_Erro& w = *erro_;
        QCOMPARE(w.size(), QSize(479, 208));
        QVERIFY(w.windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(w.windowTitle(), QStringLiteral("Mensagem"));
        QCOMPARE(w.Image1->geometry(), QRect(0, 0, 479, 208));
        QCOMPARE(w.Image2->geometry(), QRect(164, 14, 53, 57));
        QCOMPARE(w.Memo1->geometry(), QRect(159, 71, 305, 90));
        QVERIFY(w.Memo1->isReadOnly());
        QCOMPARE(w.Memo1->frameShape(), QFrame::NoFrame);
        QCOMPARE(w.Memo1->palette().color(QPalette::Text), QColor(0, 0, 128));
        // Holds only because Qt Test runs slots in declaration order and this one comes before any
        // that raises an error. Afterwards the memo keeps the last message.
        QVERIFY(w.Memo1->toPlainText().isEmpty());
        QCOMPARE(w.SpeedButton1->text(), QStringLiteral("&OK"));
        QCOMPARE(w.SpeedButton1->geometry(), QRect(270, 169, 100, 25));
        // Without focus on the button, a click leaves the keyboard focus in the memo, where Enter
        // is expected.
        QCOMPARE(w.SpeedButton1->focusPolicy(), Qt::NoFocus);
        QVERIFY(w.SpeedButton1->font().bold());
        QCOMPARE(w.SpeedButton1->cursor().shape(), Qt::PointingHandCursor);
        QStringList items;
        for (QAction* a : w.PopupMenu1->actions())
            items << a->text() + '|' + a->shortcut().toString();
        // Each entry is text, a bar and the shortcut, so "Copiar informações técnicas|" also
        // checks that this item has no shortcut. The order of the items counts too.
        QCOMPARE(items, (QStringList{"Copiar informações técnicas|", "Fechar|Return"}));
    }

    // With a statement, the database itself must produce the raw text; without one, the raw text
    // is thrown directly. Rows with three lines are the message followed by its cause and its
    // action.
    void readableMessage_data() {
        QTest::addColumn<QString>("statement"); // a failing statement, or empty
        QTest::addColumn<QString>("raw");       // the raw message raised (or expected)
        QTest::addColumn<QString>("memo");      // the memo's first line
        QTest::addColumn<int>("lines");
        QTest::newRow("division-by-zero")
            << "select 1/0 x from dual"
            << "ORA-01476: divisor is equal to zero"
            << "Divisão por zero: existe produto com peso total zerado no relatório." << 3;
        QTest::newRow("invalid-number-in-filter")
            << "select to_number('12a') x from dual"
            << "ORA-01722: invalid number"
            << "Número inválido em um filtro ou campo numérico." << 3;
        QTest::newRow("lost-connection") << ""
                                         << "ORA-03113: end-of-file on communication channel"
                                         << "Conexão com o banco de dados perdida." << 3;
        QTest::newRow("typed-value") << ""
                                     << "'12,5x' is not a valid floating point value"
                                     << "Valor digitado inválido." << 3;
        // The text stored in initTestCase holds LF, CR and CR+LF, one between each pair of words.
        // Each must count as one break, giving um, dois, tres, quatro: 4 lines. Counting CR+LF
        // twice would give 5.
        QTest::newRow("line-breaks-of-every-kind") << ""
                                                   << "Falha QUEBRAS"
                                                   << "um" << 4;
        // The accounting path answers to CTB_ONLINE in upper case, as accountingPath raises it. In
        // lower case the error must still open this window, with the general notice and one more
        // line.
        QTest::newRow("lower-case-marker-is-normal")
            << ""
            << "ORA-20001: falha ctb_online na contabilização"
            << "Ocorreu um erro não previsto. Informe ao suporte técnico a mensagem abaixo." << 2;
    }
    void readableMessage() {
        QFETCH(QString, statement);
        QFETCH(QString, raw);
        QFETCH(QString, memo);
        QFETCH(int, lines);
        // The probe must exist before the error is raised: raising returns only after the window
        // has closed, and it is the probe that closes it.
        ModalProbe<TF_Erro> probe(readAndClose());
        if (statement.isEmpty())
            raiseMessage(raw);
        else
            raiseInHandler([&] {
                // The query runs inside the handler, so the failure comes from the driver and
                // passes through guard like that of any event handler.
                db::Query q(QStringLiteral("Data_Base"));
                q.setText(statement);
                q.open();
            });
        QCOMPARE(probe.shown(), 1);
        QCOMPARE(shown_.size(), 1);
        const QStringList memoLines = shown_[0].memo.split(u'\n');
        QCOMPARE(memoLines.first(), memo);
        QCOMPARE(memoLines.size(), lines);
        // Only the beginning is compared, so anything that follows the expected message in the
        // technical text is accepted.
        QVERIFY2(shown_[0].tecnica.startsWith(raw), qPrintable(shown_[0].tecnica));
        QCOMPARE(shown_[0].tecnica, erro_->sMensagemTecnica);
        if (lines == 3) {
            QVERIFY(memoLines[1].startsWith(QStringLiteral("Causa: ")));
            QVERIFY(memoLines[2].startsWith(QStringLiteral("Ação: ")));
        }
        QVERIFY(!erro_->isVisible());
    }

    void copyText_data() {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("clipboard");
        // The first heading is followed by three breaks: its own, the one ending the empty
        // message, and the blank line before the second heading.
        QTest::newRow("empty-memo") << "Falha VAZIA 7"
                                    << "****** Mensagem Exibida ******\r\n\r\n\r\n"
                                       "****** Mensagem Técnica ******\r\nFalha VAZIA 7\r\n";
        // The memo's '\n' breaks must reach the clipboard as CR+LF, with one more after the last
        // line and then the blank line.
        QTest::newRow("lines-as-shown") << "Falha QUEBRAS"
                                        << "****** Mensagem Exibida ******\r\n"
                                           "um\r\ndois\r\ntres\r\nquatro\r\n\r\n"
                                           "****** Mensagem Técnica ******\r\nFalha QUEBRAS\r\n";
    }
    void copyText() {
        QFETCH(QString, raw);
        QFETCH(QString, clipboard);
        // Emptied so that text left by an earlier row cannot satisfy the comparison.
        QGuiApplication::clipboard()->clear();
        // A failed check in here returns from the lambda only. The failure is recorded, but the
        // test function itself carries on.
        ModalProbe<TF_Erro> probe([](TF_Erro& w) {
            // The memo's own pop-up menu, item "Copiar informações técnicas".
            QWidget* area = w.Memo1->viewport();
            const QPoint at = area->rect().center();
            QContextMenuEvent click(QContextMenuEvent::Mouse, at, area->mapToGlobal(at));
            QApplication::sendEvent(area, &click);
            QVERIFY(w.PopupMenu1->isVisible());
            w.Copiarinformaestcnicas1->trigger();
            // trigger() runs the action without closing the menu, so the menu is closed before the
            // button is clicked.
            w.PopupMenu1->close();
            QTest::mouseClick(w.SpeedButton1, Qt::LeftButton);
        });
        raiseMessage(raw);
        QCOMPARE(probe.shown(), 1);
        QCOMPARE(QGuiApplication::clipboard()->text(), clipboard);
    }

    void closing_data() {
        QTest::addColumn<int>("how"); // 0 Enter, 1 keypad Enter, 2 "&OK", 3 menu "Fechar"
        QTest::newRow("enter") << 0;
        QTest::newRow("keypad-enter") << 1;
        QTest::newRow("ok-button") << 2;
        QTest::newRow("menu-fechar") << 3;
    }
    void closing() {
        QFETCH(int, how);
        // Neither Accepted (1) nor Rejected (0), so the final comparison fails if the probe never
        // ran.
        int result = -1;
        ModalProbe<TF_Erro> probe([&](TF_Erro& w) {
            QCOMPARE(QApplication::focusWidget(), w.Memo1);
            // Qt reports the main Enter key and the keypad one as different keys, and the menu's
            // shortcut names only Return, so both are tried.
            if (how == 0)
                QTest::keyClick(w.Memo1, Qt::Key_Return);
            else if (how == 1)
                QTest::keyClick(w.Memo1, Qt::Key_Enter, Qt::KeypadModifier);
            else if (how == 2)
                QTest::mouseClick(w.SpeedButton1, Qt::LeftButton);
            else
                w.Fechar1->trigger();
            result = w.result();
        });
        raiseMessage(QStringLiteral("ORA-00001: unique constraint"));
        QCOMPARE(probe.leftOpen(), 0);
        QCOMPARE(result, int(QDialog::Accepted));
    }

    void twoErrorsInARow() {
        ModalProbe<TF_Erro> probe(readAndClose());
        raiseMessage(QStringLiteral("ORA-00001: primeiro"));
        raiseMessage(QStringLiteral("ORA-02292: segundo"));
        QCOMPARE(shown_.size(), 2);
        QVERIFY(shown_[1].memo.startsWith(QStringLiteral("Este registro possui dependentes")));
        QCOMPARE(erro_->sMensagemTecnica, QStringLiteral("ORA-02292: segundo"));
        // The same window served both errors, and after closing it still holds the second message
        // with nothing left from the first.
        QCOMPARE(erro_->Memo1->toPlainText(), shown_[1].memo);
    }

    // An error raised while the window is open waits until the operator closes it.
    void errorWhileShownIsQueued() {
        // The probe runs for each window shown. Without this flag the second run would raise a
        // third error, and so on without end.
        bool raisedInside = false;
        ModalProbe<TF_Erro> probe([&](TF_Erro& w) {
            if (!raisedInside) {
                raisedInside = true;
                raiseMessage(QStringLiteral("ORA-00054: resource busy"));
                // The nested raise has returned while the first error is still displayed with its
                // text unchanged, so the second was put aside and neither shown on top nor lost.
                QVERIFY(w.isVisible());
                QCOMPARE(w.sMensagemTecnica, QStringLiteral("ORA-00001: primeiro"));
            }
            readAndClose()(w);
        });
        raiseMessage(QStringLiteral("ORA-00001: primeiro"));
        // Both windows have been shown and closed by the time the outer raise returns, so no event
        // processing is needed before checking.
        QCOMPARE(shown_.size(), 2);
        QCOMPARE(shown_[0].tecnica, QStringLiteral("ORA-00001: primeiro"));
        QCOMPARE(shown_[1].tecnica, QStringLiteral("ORA-00054: resource busy"));
        QVERIFY(shown_[1].memo.startsWith(QStringLiteral("Registro em uso")));
    }

    // The database cannot be reached for the message: the raw text is shown all the same.
    void failedTranslationShowsRawMessage() {
        // Takes away the open connection, so the lookup of the readable message has to connect
        // with the parameters set below, which is expected to fail.
        session_->database->setHandle(nullptr);
        session_->database->driverName = QStringLiteral("ORACLE");
        session_->database->setParams(db::ParamList(
            {QStringLiteral("SERVER NAME=") + session_->plant.dir.filePath(QStringLiteral("none.db"))}));
        ModalProbe<TF_Erro> probe(readAndClose());
        raiseMessage(QStringLiteral("ORA-03113: end-of-file on communication channel"));
        // The working handle is put back before any check, because a failing check leaves the
        // function at once and later tests need the connection.
        session_->database->close();
        session_->database->setHandle(session_->handle);
        QCOMPARE(shown_.size(), 1);
        // The operator sees the raw text alone. The reason for the failed translation goes only
        // into the technical text, after a blank line.
        QCOMPARE(shown_[0].memo, QStringLiteral("ORA-03113: end-of-file on communication channel"));
        QVERIFY(shown_[0].tecnica.startsWith(
            QStringLiteral("ORA-03113: end-of-file on communication channel\r\n\r\n"
                           "Mensagem não traduzida: ")));
    }

    void accountingPath_data() {
        QTest::addColumn<int>("empresa");
        QTest::addColumn<int>("rows"); // recorded and listed; 0: the list is not shown
        QTest::newRow("company-1-listed") << 1 << 3;
        QTest::newRow("company-2-listed") << 2 << 1;
        QTest::newRow("nothing-pending-not-shown") << 3 << 0;
    }
    void accountingPath() {
        QFETCH(int, empresa);
        QFETCH(int, rows);
        runSql(QStringLiteral("BEGIN QELTA.PKG_QELTA.SET_EMPRESA(%1); END;").arg(empresa));
        // This path must leave the error window's state alone, so the text from the previous error
        // is remembered and compared at the end.
        const QString tecnicaAntes = erro_->sMensagemTecnica;
        // No error window is expected, but if one appeared this probe would count and close it
        // instead of letting the test hang.
        ModalProbe<TF_Erro> erro(readAndClose());
        int recorded = -1;
        int listed = -1;
        ModalProbe<TF_ProcessarContabilizacaoInconsistencia> lista(
            [&](TF_ProcessarContabilizacaoInconsistencia& w) {
                QCOMPARE(F_ProcessarContabilizacaoInconsistencia, &w);
                // Counted while the list is open, because the records are gone once it has closed.
                // The table and the list's query must agree: 3 and 3 for company 1.
                recorded = inconsistencias();
                listed = int(w.Q_Inconsistencia.recordCount());
                QTest::keyClick(&w, Qt::Key_Escape);
            });
        raiseMessage(QStringLiteral("ORA-20100: ORA-06512: at QELTA_FIS.CTB_ONLINE, line 12"));
        QCOMPARE(erro.shown(), 0);
        QCOMPARE(lista.shown(), rows ? 1 : 0);
        // For company 3 the list never opens, so both counts stay at -1 and are not compared.
        if (rows) {
            QCOMPARE(recorded, rows);
            QCOMPARE(listed, rows);
        }
        QCOMPARE(inconsistencias(), 0); // cleared afterwards
        QCOMPARE(erro_->sMensagemTecnica, tecnicaAntes);
        // The list is freed once pending events are processed.
        QTRY_VERIFY(!F_ProcessarContabilizacaoInconsistencia);
    }

    void centredOverTheModulesWindow() {
        QWidget janela;
        janela.setGeometry(100, 80, 900, 600);
        janela.show();
        janela.activateWindow();
        // Activation arrives asynchronously from the window system, so the error is raised only
        // once this window is really the active one.
        QVERIFY(QTest::qWaitForWindowActive(&janela));
        ModalProbe<TF_Erro> probe(readAndClose());
        raiseMessage(QStringLiteral("ORA-00001: unique constraint"));
        QCOMPARE(shown_.size(), 1);
        // Adds the horizontal and vertical distances between the centres. Integer centres are
        // rounded, so up to 2 pixels in total are accepted.
        QVERIFY((shown_[0].centre - janela.frameGeometry().center()).manhattanLength() <= 2);
    }

    void picture() {
        ModalProbe<TF_Erro> probe([](TF_Erro& w) {
            // The name is fixed, so each run replaces the picture of the previous one in the
            // temporary directory.
            const QString path = QDir::temp().filePath(QStringLiteral("i11-erro-window.png"));
            QVERIFY(w.grab().save(path));
            QTest::keyClick(w.Memo1, Qt::Key_Return);
        });
        raiseInHandler([] {
            db::Query q(QStringLiteral("Data_Base"));
            q.setText(QStringLiteral("select 1/0 x from dual"));
            q.open();
        });
        QCOMPARE(probe.shown(), 1);
    }
};

// Supplies main() with the application object that widgets need. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(tst_U_Erro)
#include "tst_u_erro.moc"
