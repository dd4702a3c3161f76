// The EST026 window driven by real keys and clicks on a demo plant: the defaults when shown, the
// leave logic and key filters of the code fields, the classification cycle and the other boxes,
// the window's messages, the validations of a run (nothing written when one refuses), the rows
// of the scratch parameter table, the stock query's regions after a run for a table of filters
// (character for character), a product whose stock weighs nothing, the base-date refusal, and
// the report buttons' guard while the preview is open.
#include "../TimeZoneFixture.h"
#include "../platform/plantdb/StockQuery.h"
#include "EstoqueFixture.h"

#include "../forms/ModalProbe.h"
#include "../forms/RealInput.h"

#include "../forms/base/ExportFixture.h"
#include "controls/DateEdit.h"
#include "core/Errors.h"
#include "data/U_Datamodule_Library.h"
#include "forms/base/U_Preview.h"
#include "forms/base/U_RelatorioExportar.h"
#include "forms/lookup/C_PesquisaGlobal5.h"
#include "forms/lookup/C_PesquisaGlobal5Report.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>
#include <cmath>
#include <iterator>

using qelta::module::MessageIcon;

namespace {

// Edits are clicked near their left end, other controls in their middle.
void click(QWidget* w) {
    const QPoint at = qobject_cast<QLineEdit*>(w) ? QPoint(4, w->height() / 2) : w->rect().center();
    QTest::mouseClick(w, Qt::LeftButton, {}, at);
}

// Focuses the field with the mouse, replaces its text by typing and leaves it with Tab.
void typeInto(QLineEdit* field, const QString& text) {
    click(field);
    QTRY_VERIFY(field->hasFocus());
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Tab);
}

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

} // namespace

class TestEstoqueWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<fixture::Estoque> estoque_;
    QPointer<TF_REstoqueFisicoValorizadoLumbari> form_;

    // Runs the report as a click on Visualiza does, with the output left out.
    void run() {
        form_->SaidaEmArquivo = [](qelta::report::Report&) {};
        click(form_->B_Visualiza);
    }

private slots:
    void initTestCase() {
        qelta::formatSettings() =
            qelta::FormatSettings::fromLocaleName(QStringLiteral("pt_BR"), QStringLiteral("en_US"));
        estoque_ = std::make_unique<fixture::Estoque>();
    }
    void cleanupTestCase() { estoque_.reset(); }
    void init() {
        estoque_->messages.clear();
        form_ = fixture::openWindow();
        estoque_->messages.clear();
    }
    void cleanup() { delete form_.data(); }

    void defaultsWhenShown() {
        QCOMPARE(form_->windowTitle(), QStringLiteral("EST026 - Estoque Físico Valorizado"));
        QCOMPARE(form_->size(), QSize(597, 588));
        QCOMPARE(form_->edt_empresa->text(), QStringLiteral("1"));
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
        for (int i = 1; i < int(std::size(kinds)); ++i)
            QVERIFY(kinds[i]->x() > kinds[i - 1]->geometry().right());
        QVERIFY(!form_->ckbMixProduto->isChecked() && form_->edtMixProduto->isReadOnly() &&
                !form_->btnMixProduto->isEnabled() && form_->txtMixProduto->isHidden());
        QVERIFY(form_->edtDataBase->isEmpty() && !form_->edtDataBase->isEnabled());
        QVERIFY(form_->DT_Inicial->isEmpty() && !form_->DT_Inicial->isEnabled());
        QCOMPARE(form_->opcaoRelatorio(), 0);
        QVERIFY(estoque_->messages.isEmpty());
    }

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
        auto* edit = form_->findChild<QLineEdit*>(field);
        typeInto(edit, typed);
        QCOMPARE(edit->text(), text);
        if (expected.startsWith(u'='))
            expected = estoque_->value(expected.mid(1));
        if (!label.isEmpty())
            QCOMPARE(form_->findChild<QLabel*>(label)->text(), expected);
        QCOMPARE(estoque_->texts(), QStringList());
    }

    void conversionErrorsReachTheHook_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::newRow("chamber-5-") << "edCamara"
                                    << "5-";
        QTest::newRow("contract---") << "edContrato"
                                     << "--";
        QTest::newRow("conservation--") << "edtConservacao"
                                        << "-";
    }
    void conversionErrorsReachTheHook() {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        auto* edit = form_->findChild<QLineEdit*>(field);
        typeInto(edit, typed);
        QCOMPARE(edit->text(), typed);
        QCOMPARE(estoque_->messages.size(), 1);
        QCOMPARE(estoque_->messages[0].icon, MessageIcon::Error);
    }

    void keyFilters_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("line-digits-only") << "edLinha"
                                          << "a1-2 b"
                                          << "12";
        QTest::newRow("line-at-most-10") << "edLinha"
                                         << "123456789012"
                                         << "1234567890";
        QTest::newRow("chamber-minus") << "edCamara"
                                       << "x-1y"
                                       << "-1";
        QTest::newRow("contract-minus-anywhere") << "edContrato"
                                                 << "1-2"
                                                 << "1-2";
        QTest::newRow("conservation") << "edtConservacao"
                                      << "3.5"
                                      << "35";
        QTest::newRow("days-initial") << "EdtDiasEstoqueIni"
                                      << "-7d"
                                      << "-7";
        QTest::newRow("days-final") << "EdtDiasEstoqueFim"
                                    << "1,2"
                                    << "12";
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
        QTest::keyClick(edit, Qt::Key_Backspace);
        QCOMPARE(edit->text(), kept.chopped(1));
    }

    void enterMovesOnAndSpeciesMemoKeepsNoLineBreak() {
        click(form_->edLinha);
        QTRY_VERIFY(form_->edLinha->hasFocus());
        QTest::keyClick(form_->edLinha, Qt::Key_Return);
        QVERIFY(form_->edCamara->hasFocus());
        typeLines(form_->MemoSIF, {"1411"});
        QTest::keyClick(form_->MemoSIF, Qt::Key_Return);
        QTest::keyClicks(form_->MemoSIF, QStringLiteral("2017"));
        QCOMPARE(form_->MemoSIF->toPlainText(), QStringLiteral("1411\n2017"));
        form_->edtEspecieMovimento->setFocus();
        QTRY_VERIFY(form_->edtEspecieMovimento->hasFocus());
        QVERIFY(!form_->keyPreview());
        QTest::keyClicks(form_->edtEspecieMovimento, QStringLiteral("PRD"));
        QTest::keyClick(form_->edtEspecieMovimento, Qt::Key_Return);
        QCOMPARE(form_->edtEspecieMovimento->toPlainText(), QStringLiteral("PRD"));
        QVERIFY(form_->chkListarSomenteCaixasDisponivel->hasFocus());
        QVERIFY(form_->keyPreview());
    }

    // F3 in a code field opens its lookup; the row accepted fills the field and its label.
    void f3OpensTheLookup() {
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
        const auto reactivate = qScopeGuard([] {
            fixture::Estoque::exec("update qelta_mat.almoxarifado set ativo = 1 where "
                                   "codigo_almoxarifado in (31, 32)");
        });
        F_PesquisaGlobal5Report->Word_Search->clear(); // a word an earlier call left

        QTRY_VERIFY(form_->edt_empresa->hasFocus()); // where the window opens
        if (!company.isEmpty()) {
            QVERIFY(input::key(Qt::Key_A, Qt::ControlModifier));
            QVERIFY(input::type(company));
        }
        QVERIFY(input::key(Qt::Key_Tab));
        QTRY_VERIFY(form_->Edt_Almoxarifado->hasFocus());
        if (!firstWord.isEmpty()) {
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
        QCOMPARE(input::onScreen<LookupDialog>(), QStringList());
        QVERIFY(!qobject_cast<LookupDialog*>(QApplication::activeModalWidget()));
        QCOMPARE(estoque_->texts(), QStringList());

        QVERIFY(input::click(form_->B_Sair));
        QTRY_VERIFY(!form_ || !form_->isVisible());
    }

    void lookupCancelled() {
        fixture::ModalProbe<TF_PesquisaGlobal5> pick(
            [](TF_PesquisaGlobal5& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); });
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
        const QStringList active = fixture::Estoque::column(
            "select codigo_almoxarifado || ' ' || nome from qelta_mat.almoxarifado where "
            "codigo_empresa = 1 and ativo = 1 order by codigo_almoxarifado");
        QCOMPARE(active.value(2), QStringLiteral("13 Almoxarifado Congelados"));
        QStringList listed;
        fixture::ModalProbe<TF_PesquisaGlobal5Report> lookup([&](TF_PesquisaGlobal5Report& d) {
            const qelta::controls::GridTableView& view = *d.cxGrid1DBTableView1;
            QTRY_COMPARE(view.displayRowCount(), int(active.size()));
            for (int row = 0; row < view.displayRowCount(); ++row) {
                const int queryRow = view.queryRowAt(row);
                listed << view.text(queryRow, 1) + u' ' + view.text(queryRow, 2);
            }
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
        QTest::newRow("one-of-several") << QStringList{"chkMiudos"} << "chkTendal"
                                        << "chkDesossa,chkSubProduto";
    }
    void classificationCycle() {
        QFETCH(QStringList, unchecked);
        QFETCH(QString, clicked);
        QFETCH(QString, checkedAfter);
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
        typeInto(form_->edtMixProduto, QStringLiteral("2"));
        QCOMPARE(form_->txtMixProduto->text(),
                 estoque_->value("select descricao from qelta_ven.produto_mix where "
                                 "id_produto_mix = 2"));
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
        typeInto(form_->edt_empresa, QStringLiteral("2"));
        QCOMPARE(form_->Edt_Almoxarifado->text(), QStringLiteral("21"));
        typeInto(form_->Edt_Almoxarifado, QStringLiteral("11"));
        QCOMPARE(estoque_->messages.size(), 1);
        QCOMPARE(estoque_->messages[0].text, QStringLiteral("Almoxarifado não localizado!"));
        QCOMPARE(estoque_->messages[0].caption, QStringLiteral("..:: Atenção ::.."));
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
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("icon");
        QTest::addColumn<QString>("focused");
        QTest::newRow("mix-empty") << "mix"
                                   << "ATENÇÃO! É necessário informar o Mix de Produto. "
                                      "Por favor verifique."
                                   << int(MessageIcon::Warning) << "";
        QTest::newRow("period-missing-date")
            << "period-open"
            << "Período inválido!" << int(MessageIcon::Error) << "DT_Inicial";
        QTest::newRow("period-reversed")
            << "period-reversed"
            << "Período inválido!" << int(MessageIcon::Error) << "DT_Inicial";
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
    }
    void refusedRuns() {
        QFETCH(QString, setup);
        QFETCH(QString, message);
        QFETCH(int, icon);
        QFETCH(QString, focused);
        fixture::Estoque::exec("delete from qelta.clausula_in");
        fixture::Estoque::exec("insert into qelta.clausula_in (chave, numero) values (2, 4242)");
        if (setup == "mix")
            form_->ckbMixProduto->setChecked(true);
        if (setup.startsWith("period")) {
            form_->Chk_Periodo->setChecked(true);
            form_->DT_Inicial->setDate(qelta::encodeDate(2026, 2, 10));
            if (setup == "period-reversed")
                form_->DT_Final->setDate(qelta::encodeDate(2026, 2, 9));
        }
        if (setup == "days-initial-blank")
            form_->EdtDiasEstoqueIni->setText(QStringLiteral("  "));
        if (setup == "days-reversed")
            form_->EdtDiasEstoqueIni->setText(QStringLiteral("10"));
        if (setup == "days-reversed")
            form_->EdtDiasEstoqueFim->setText(QStringLiteral("9"));
        if (setup == "base-date-empty")
            form_->ckbDataBase->setChecked(true);
        run();
        QCOMPARE(estoque_->texts(), QStringList{message});
        QCOMPARE(int(estoque_->messages[0].icon), icon);
        if (!focused.isEmpty())
            QTRY_COMPARE(QApplication::focusWidget()->objectName(), focused);
        QCOMPARE(fixture::Estoque::column("select numero from qelta.clausula_in"),
                 QStringList{"4242"});
        QVERIFY(!form_->Q_Linha.active());
        QVERIFY(!form_->reportRunning());
    }

    void periodOverwritesTheFinalDays() {
        form_->Chk_Periodo->setChecked(true);
        const qelta::DateTime today = std::trunc(qelta::now());
        form_->DT_Inicial->setDate(today - 12);
        form_->DT_Final->setDate(today - 1);
        run();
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
        const fixture::TimeZone inZone(zone);
        click(form_->Chk_Periodo);
        for (TDateEdit* field : {form_->DT_Inicial, form_->DT_Final}) {
            click(field);
            QTest::keyClick(field, Qt::Key_Home);
            QTest::keyClicks(field, day.toString(QStringLiteral("ddMMyyyy")));
            QTest::keyClick(field, Qt::Key_Tab);
        }
        const qelta::DateTime whole = qelta::fromQDate(day);
        QCOMPARE(form_->DT_Inicial->date(), whole);
        QCOMPARE(form_->DT_Final->date(), whole);
        run();
        QVERIFY(form_->Q_Linha.active());
        QCOMPARE(form_->EdtDiasEstoqueFim->text(),
                 QString::number(qint64(std::trunc(qelta::now()) - whole)));
        for (const char* bound : {"P_DATA_INICIAL", "P_DATA_FINAL"})
            QCOMPARE(form_->Q_Linha.paramByName(QString::fromLatin1(bound)).value().toDateTime(),
                     whole);
    }

    void parameterRows() {
        typeLines(form_->MemoSIF, {"1411", "  ", "abc", "2017 "});
        form_->edtEspecieMovimento->setPlainText(QStringLiteral("PRD \nREC\n"));
        click(form_->ckbMixProduto);
        typeInto(form_->edtMixProduto, QStringLiteral("3"));
        run();
        QCOMPARE(estoque_->texts(), QStringList{"Campo Inválido: abc"});
        QCOMPARE(fixture::Estoque::column(
                     "select numero from qelta.clausula_in where chave = 2 order by numero"),
                 (QStringList{"1411", "2017"}));
        QCOMPARE(fixture::Estoque::column(
                     "select '[' || caracter || ']' from qelta.clausula_in where chave = 3"),
                 (QStringList{"[PRD ]", "[REC]"}));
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
        QCOMPARE(fixture::Estoque::value("select count(*) from qelta.clausula_in"),
                 QStringLiteral("0"));
        QCOMPARE(form_->cabecalhoSIF, QStringLiteral("<Todos>"));
        QCOMPARE(form_->cabecalhoEspecieMovimento, QStringLiteral("<Todos>"));
        QVERIFY(form_->cabecalhoMixProduto.isEmpty());
    }

    void regionsSwitched_data() {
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
        QTest::newRow("line-contract-chamber")
            << QStringList{"edLinha=12", "edContrato=3", "edCamara=101"} << 1 << 11 << 12 << 3
            << 101 << 0 << false << false << false << false << false << false;
        QTest::newRow("none-contract-none-chamber")
            << QStringList{"edContrato=-1", "edCamara=-1"} << 1 << 11 << 0 << -1 << -1 << 0 << false
            << false << false << false << false << false;
        QTest::newRow("other-negatives-are-all")
            << QStringList{"edContrato=-2", "edCamara=-5"} << 1 << 11 << 0 << -2 << -5 << 0 << false
            << false << false << false << false << false;
        QTest::newRow("conservation-species-mix-available")
            << QStringList{"edtConservacao=2", "species", "mix=1", "available"} << 1 << 11 << 0 << 0
            << 0 << 2 << false << true << true << false << true << false;
        QTest::newRow("period-and-blocked")
            << QStringList{"period", "blocked"} << 1 << 11 << 0 << 0 << 0 << 0 << true << false
            << false << false << false << true;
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
        f = {company, warehouse, line, contract, chamber,   conservation,
             period,  species,   mix,  baseDate, available, blocked};
        // Every run starts from the state the previous one left: run once with other filters.
        form_->edCamara->setText(QStringLiteral("-1"));
        form_->ckbDataBase->setChecked(!baseDate);
        form_->edtDataBase->setDate(std::trunc(qelta::now()) - 3);
        run();
        form_->edCamara->setText(QStringLiteral("0"));
        form_->ckbDataBase->setChecked(false);
        form_->ckbListarCaixasProducaoBloqueada->setChecked(false);
        for (const QString& field : fields) {
            const QString name = field.section(u'=', 0, 0);
            const QString value = field.section(u'=', 1);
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
        QCOMPARE(form_->Q_Linha.text(), plantdbtest::switchedStockQuery(f));
        QCOMPARE(form_->Q_Linha.paramByName("litar_fornecedor").value().toInt(), 0);
    }

    // A product whose boxes in stock weigh nothing: its row has a blank unit value and a value
    // of 0, and every other product still comes out; the text as first written fails instead.
    void productWeighingNothing() {
        const QString produto = estoque_->value(
            "select sequencial_produto from qelta_pcp.lote_entrada where tipo = 'E' and "
            "expedido = 0 and cancelado = 0 and bloqueado = 0 and rownum <= 1");
        fixture::Estoque::exec("update qelta_pcp.lote_entrada set peso = null where "
                               "sequencial_produto = " +
                               produto);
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
            QVERIFY(q.fieldByName("VALOR_UNITARIO").isNull());
            QCOMPARE(q.fieldByName("VALOR_TOTAL").asFloat(), 0.0);
            QCOMPARE(q.fieldByName("PESO").asFloat(), 0.0);
            QVERIFY(q.fieldByName("CAIXAS").asInteger() > 0);
        }
        QVERIFY(seen);
        QVERIFY(rows > 1);

        QStringList original = plantdbtest::switchedStockQuery({}).split(QStringLiteral("\r\n"));
        for (QString& l : original)
            if (l.contains(QStringLiteral("VALOR_UNITARIO,")) && l.contains(u'/'))
                l = QStringLiteral("       SUM((NVL(PESO,0)) * VALOR_UNITARIO) / "
                                   "SUM(NVL(PESO,0)) VALOR_UNITARIO,");
        qelta::db::Query first(QStringLiteral("Data_Base"));
        first.setSql(original);
        const QStringList kinds{"P_TENDAL", "P_DESOSSA", "P_MIUDO", "P_SUBPRODUTO"};
        for (int i = 0; i < first.paramCount(); ++i) {
            const QString name = first.param(i).name().toUpper();
            first.param(i).setAsFloat(name == "P_DIA_ESTOQUE_FIM" ? 9999
                                      : kinds.contains(name)      ? 1
                                                                  : 0);
        }
        first.paramByName("DATA_BASE").setAsDateTime(qelta::now());
        QVERIFY_THROWS_EXCEPTION(qelta::DatabaseError, first.open());
    }

    void baseDateRefusedWithUnrecordedExits() {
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
        typeInto(form_->Edt_Almoxarifado, QStringLiteral("12"));
        run();
        QCOMPARE(estoque_->texts(), QStringList());
        QVERIFY(form_->Q_Linha.active());
        QVERIFY(form_->Q_Linha.text().contains(
            "/*P_DATA_BASE(I)*/ FROM QELTA.V_POSICAO_ETIQUETA_DBASE"));
    }

    void analyticRunBindsTheSupplierFlag() {
        form_->setOpcaoRelatorio(1);
        run();
        QCOMPARE(form_->Q_Linha.paramByName("litar_fornecedor").value().toInt(), 1);
        bool supplier = false;
        for (form_->Q_Linha.first(); !form_->Q_Linha.eof(); form_->Q_Linha.next())
            supplier = supplier || !form_->Q_Linha.fieldByName("DOCUMENTO").isNull();
        QVERIFY(supplier);
    }

    // A modal opening compares the server's clock with this one: more than three hours apart
    // either way refuses the window; a non-modal opening never asks.
    void serverClockCheck_data() {
        QTest::addColumn<double>("hours");
        QTest::addColumn<bool>("modal");
        QTest::addColumn<bool>("opens");
        QTest::newRow("server-ahead") << 3.5 << true << false;
        QTest::newRow("server-behind") << -3.5 << true << false;
        QTest::newRow("within-three-hours") << 2.75 << true << true;
        QTest::newRow("non-modal-unchecked") << 5.0 << false << true;
    }
    void serverClockCheck() {
        QFETCH(double, hours);
        QFETCH(bool, modal);
        QFETCH(bool, opens);
        delete form_.data();
        const QDateTime server = QDateTime::currentDateTime().addSecs(qint64(hours * 3600));
        const qelta::db::DbHandle skewed = qelta::db::openHandle(
            QStringLiteral("ORACLE"),
            qelta::db::ParamList({QStringLiteral("SERVER NAME=") + estoque_->plant->database,
                                  QStringLiteral("USER NAME=QELTA"),
                                  QStringLiteral("FIXED SYSDATE=") +
                                      server.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"))}));
        host::prepareSession(skewed, estoque_->plant->settings.rolePassword, 1);
        estoque_->handOver(skewed);
        bool shown = false;
        QTimer::singleShot(200, this, [&] {
            if (F_REstoqueFisicoValorizadoLumbari &&
                F_REstoqueFisicoValorizadoLumbari->isVisible()) {
                shown = true;
                F_REstoqueFisicoValorizadoLumbari->close();
            }
        });
        Ex_F_REstoqueFisicoValorizadoLumbari(nullptr, modal);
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
        estoque_->handOver(estoque_->host);
        qelta::db::closeHandle(skewed);
    }

    // While the preview of one run is open, clicks on either report button do nothing.
    void buttonsIgnoredWhilePreviewIsOpen() {
        QPointer<TF_Preview> preview;
        int printDialogs = 0;
        QTimer::singleShot(0, this, [&] {
            preview = F_Preview;
            QVERIFY(preview);
            QVERIFY(QTest::qWaitForWindowExposed(preview));
            QVERIFY(form_->reportRunning());
            click(form_->B_Imprime);
            click(form_->B_Visualiza);
            printDialogs = F_Preview == preview ? 0 : 1;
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
        form_->Q_Linha.afterOpen = [&](qelta::db::Query&) { ++aberturas; };
        fixture::ModalProbe<QFileDialog> dialog([&](QFileDialog& d) {
            auto* name = d.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QVERIFY(name);
            d.setDirectory(out.path());
            name->clear();
            QTest::keyClicks(name, QStringLiteral("visto"));
            QTest::keyClick(name, Qt::Key_Return);
        });
        fixture::ModalProbe<TF_RelatorioExportar> exporter([&](TF_RelatorioExportar& w) {
            w.cxComboFormaExportar->setCurrentIndex(1);
            w.caminho->setText(pdf);
            QTest::mouseClick(w.B_Localiza, Qt::LeftButton);
            w.close();
        });
        bool offered = false;
        double mostrado = 0;
        QTimer::singleShot(0, this, [&] {
            TF_Preview* preview = F_Preview;
            QVERIFY(preview);
            QVERIFY(QTest::qWaitForWindowExposed(preview));
            offered = preview->B_Planilha->isVisible() && preview->B_Exportar->isVisible();
            QCOMPARE(preview->B_Planilha->text(), QStringLiteral("&Planilha"));
            qelta::db::Query& q = form_->Q_Linha;
            const int valor = q.fieldByName(QStringLiteral("VALOR_TOTAL")).index();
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
        QVERIFY(mostrado > 0);
        QVERIFY2(std::fabs(cells.value(geral).value.toDouble() - mostrado) < 1e-6 * mostrado,
                 qPrintable(cells.value(geral).value));
    }

    // The two commands speak the interface language; a preview nobody offers them to has none.
    void previewCommandsInTheInterfaceLanguage_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("planilha");
        QTest::addColumn<QString>("exportar");
        QTest::newRow("portuguese") << 1 << "&Planilha"
                                    << "E&xportar";
        QTest::newRow("spanish") << 2 << "&Planilla"
                                 << "E&xportar";
        QTest::newRow("english") << 3 << "&Workbook"
                                 << "E&xport";
    }

    void previewCommandsInTheInterfaceLanguage() {
        QFETCH(int, language);
        QFETCH(QString, planilha);
        QFETCH(QString, exportar);
        auto& dispatcher = DataModule_Library->siLangDispatcher_Main;
        const int before = dispatcher.activeLanguage();
        dispatcher.setActiveLanguage(language);
        const auto restore = qScopeGuard([&] { dispatcher.setActiveLanguage(before); });
        QStringList captions;
        QTimer::singleShot(0, this, [&] {
            TF_Preview* preview = F_Preview;
            QVERIFY(preview);
            captions << preview->B_Planilha->text() << preview->B_Exportar->text();
            preview->done(0);
        });
        click(form_->B_Visualiza);
        QCOMPARE(captions, (QStringList{planilha, exportar}));
        TF_Preview bare;
        QVERIFY(bare.B_Planilha->isHidden());
        QVERIFY(bare.B_Exportar->isHidden());
    }
};

QTEST_MAIN(TestEstoqueWindow)
#include "tst_u_restoquefisicovalorizadolumbari.moc"
