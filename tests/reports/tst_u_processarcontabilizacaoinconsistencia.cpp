// The accounting-inconsistency list on real widgets against a demo plant: the window and its tool
// bar, the heading texts from the database, the grid with its footer count under a Brazilian
// locale, and the printed list, through the print dialog, read back from the PDF.
#include "../HostSessionFixture.h"
#include "../forms/ModalProbe.h"
#include "HostSession.h"

#include "controls/GridTableView.h"
#include "core/FormatSettings.h"
#include "db/Database.h"
#include "db/Query.h"
#include "report/viewer/Viewer.h"
#include "reports/U_ProcessarContabilizacaoInconsistencia.h"

#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QToolButton>
#include <QtTest>

using namespace qelta;

namespace {

// Runs one statement or anonymous PL/SQL block on the connection registered as Data_Base, through
// a query object that lives only for the call. Nothing is returned, so it serves for statements
// whose effect is read back later through the form.
void runSql(const QString& sql) {
    db::Query q(QStringLiteral("Data_Base"));
    q.setText(sql);
    q.execSql();
}

// Gets the text by running the external pdftotext program with "-" as its output file, which sends
// the text to standard output. The -layout option keeps what stands side by side on the page on
// one text line, which the line count in printedList relies on. A null string comes back when the
// program cannot start, does not end within the default wait or exits with an error, so callers
// test for an empty result.
QString pdfText(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished() || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString today() {
    return QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
}

} // namespace

// One host session serves the whole run, while each test builds its own form on the stack. The
// form reads the company and opens its query while it is constructed, so a test must set the
// company and record its rows before declaring the form.
class tst_U_ProcessarContabilizacaoInconsistencia : public QObject {
    Q_OBJECT

    std::unique_ptr<fixture::HostSession> session_;

    // Records the pending inconsistencies of a company, as the error window has them recorded.
    void record(int empresa) {
        // The company is held in the package's session state and grava_inconsistencia takes no
        // argument, so this call must come first. Passing 0 selects all companies, as the
        // "<Todas>" row of headingTexts shows.
        runSql(QStringLiteral("BEGIN QELTA.PKG_QELTA.SET_EMPRESA(%1); END;").arg(empresa));
        runSql(QStringLiteral("BEGIN QELTA_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia; "
                              "END;"));
    }

    // Prints through B_Imprime with a print dialog that sends the pages to a PDF file.
    QString printToPdf(TF_ProcessarContabilizacaoInconsistencia& form, const QString& name) {
        const QString path = session_->plant.dir.filePath(name);
        // The hook is static and so shared by all reports of the process. The path is captured by
        // value because the stored function must not depend on this call's locals. Returning true
        // lets the printing go on without a dialog on screen.
        report::Report::setPrintDialog([path](QPrinter& printer, const report::Report&, int) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(path);
            return true;
        });
        QTest::mouseClick(form.B_Imprime, Qt::LeftButton);
        // Puts the real dialog back as soon as the click has printed. If the hook stayed,
        // printGoesThroughTheSystemDialog would write a PDF and never meet a QPrintDialog.
        report::installSystemPrintDialog();
        return path;
    }

private slots:
    void initTestCase() {
        // The settings are global to the process and are in place before the session and any form
        // exist. The Brazilian thousands separator gives "1.234" in the footer test, and the date
        // mask set next must yield the same text as today(), whose Qt format writes the month as
        // MM instead of mm.
        formatSettings() =
            FormatSettings::fromLocaleName(QStringLiteral("pt_BR"), QStringLiteral("pt_BR"));
        formatSettings().shortDateFormat = QStringLiteral("dd/mm/yyyy");
        session_ = std::make_unique<fixture::HostSession>();
    }

    void cleanupTestCase() {
        session_.reset();
    }

    void cleanup() {
        // Runs after each test and each data row, failed ones included. The exact totals of 3 and
        // 1.234 hold only because no rows are left over from the test before.
        runSql(QStringLiteral("BEGIN QELTA_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia; "
                              "END;"));
    }

    void windowAndToolBar() {
        TF_ProcessarContabilizacaoInconsistencia form;
        QCOMPARE(form.windowTitle(), QStringLiteral("Inconsistências Contábeis"));
        QCOMPARE(form.size(), QSize(885, 560));
        QVERIFY(form.windowFlags() & Qt::WindowMaximizeButtonHint);
        QCOMPARE(form.B_Imprime->text(), QStringLiteral("&Imprime"));
        QCOMPARE(form.B_Imprime->toolTip(), QStringLiteral("Imprimir o relatório"));
        QCOMPARE(form.B_Imprime->size(), QSize(65, 26));
        QVERIFY(form.B_Imprime->font().bold());
        // The tool bar places its buttons when the window is shown, so their x positions are
        // compared only after this line.
        form.show();
        QVERIFY(form.B_Sair->x() < form.ToolButton1->x());
        QVERIFY(form.ToolButton1->x() < form.B_Imprime->x());
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QTest::keyClick(&form, Qt::Key_Escape);
        QVERIFY(!form.isVisible());
    }

    void headingTexts_data() {
        QTest::addColumn<int>("empresa");
        QTest::addColumn<QString>("nome");
        QTest::newRow("current-company") << 1 << "FRIGORíFICO ARAGUAIA LTDA";
        QTest::newRow("all-companies") << 0 << "<Todas>";
    }
    void headingTexts() {
        QFETCH(int, empresa);
        QFETCH(QString, nome);
        // Set before the form is built, because the heading texts are checked straight after
        // construction, without showing the window.
        runSql(QStringLiteral("BEGIN QELTA.PKG_QELTA.SET_EMPRESA(%1); END;").arg(empresa));
        TF_ProcessarContabilizacaoInconsistencia form;
        QCOMPARE(form.sEmpresaContabil, nome);
        QCOMPARE(form.sPeriodoContabil, today() + QStringLiteral(" a ") + today());
        QVERIFY(form.Q_Inconsistencia.active());
        QCOMPARE(form.pplbEmpresa->caption, QStringLiteral("-")); // until the report prints
    }

    void gridColumns() {
        record(1);
        TF_ProcessarContabilizacaoInconsistencia form;
        form.show();
        controls::GridTableView& view = *form.cxGrid1DBTableView1;
        QStringList columns;
        // Joins caption and field into one text such as "Data=DATA", so a single comparison covers
        // order, headings and binding. A column without a caption gives "=FIELD" and shows up in
        // the failure message.
        for (int slot = 0; slot < view.columnCount(); ++slot)
            columns << view.column(slot).caption.value_or(QString()) + '=' +
                           view.column(slot).fieldName;
        QCOMPARE(columns,
                 (QStringList{"Empresa=CODIGO_EMPRESA", "Data=DATA", "Chave=CHAVE",
                              "Espécie=ESPECIE", "Documento=DOCUMENTO", "Descrição=DESCRICAO"}));
        QCOMPARE(view.column(3).headerAlignment, Qt::AlignCenter);
        const QList<int> widths = {view.columnWidth(0), view.columnWidth(1), view.columnWidth(2),
                                   view.columnWidth(3), view.columnWidth(4)};
        QCOMPARE(widths, (QList<int>{76, 74, 69, 126, 146}));
        // The five fixed columns take 76 + 74 + 69 + 126 + 146 = 491 of the window's 885 pixels,
        // which leaves 394 before borders and scroll bar.
        QVERIFY(view.columnWidth(5) > 300); // the rest of the width
        QVERIFY(view.footerVisible());
        QCOMPARE(view.footerText(0), QStringLiteral("Total:3"));
        // The grid shows the first 250 characters of a longer description.
        QCOMPARE(view.displayRowCount(), 3);
        QStringList chaves;
        // Display rows are mapped to query rows by queryRowAt, since the two orders may differ.
        // Column 2 is the key and column 5 the description. Should 4712 be absent, the length
        // check is skipped, but the comparison of the keys below fails.
        for (int row = 0; row < 3; ++row) {
            chaves << view.text(view.queryRowAt(row), 2);
            if (chaves.last() == u"4712")
                QCOMPARE(view.text(view.queryRowAt(row), 5).size(), 250);
        }
        QCOMPARE(chaves, (QStringList{"4711", "4713", "4712"})); // by date, then species
        QVERIFY(view.grid()->isVisible());
        const QString path = QDir::temp().filePath(QStringLiteral("i11-erro-list-window.png"));
        QVERIFY(form.grab().save(path));
    }

    void footerCountUnderBrazilianLocale() {
        // Joining the table with itself multiplies its rows, so 36 boxes already give 1296
        // combinations, and rownum cuts them to exactly 1234. A count above 999 is needed for the
        // thousands separator to appear.
        runSql(QStringLiteral(
            "insert into qelta_fis.inconsistencia_contabilizacao (codigo_empresa, data, chave, "
            "especie, documento, descricao_erro) select 1, sysdate, 1, 'NF', 'X', 'Falha' "
            "from qelta_pcp.lote_entrada a, qelta_pcp.lote_entrada b where rownum <= 1234"));
        TF_ProcessarContabilizacaoInconsistencia form;
        form.show();
        QCOMPARE(form.cxGrid1DBTableView1->footerText(0), QStringLiteral("Total:1.234"));
    }

    void printedList() {
        record(1);
        TF_ProcessarContabilizacaoInconsistencia form;
        form.show();
        const QString text = pdfText(printToPdf(form, QStringLiteral("lista.pdf")));
        QVERIFY2(!text.isEmpty(), "no PDF written");
        for (const QString& expected :
             {QStringLiteral("Relação Inconsistências Contabilização"), QStringLiteral("Empresa:"),
              QStringLiteral("FRIGORíFICO ARAGUAIA LTDA"), QStringLiteral("Período:"),
              today() + QStringLiteral(" a ") + today(), QStringLiteral("Espécie"),
              QStringLiteral("Documento"), QStringLiteral("Descrição"),
              QStringLiteral("NF ENTRADA"), QStringLiteral("TRANSFERENCIA"),
              QStringLiteral("OP 9921"), QStringLiteral("4711"),
              QStringLiteral("Conta contábil do fornecedor não informada."),
              QStringLiteral("Qelta - Sistemas Corporativos - RB"), QStringLiteral("Emissão:"),
              QStringLiteral("Pag.:")})
            QVERIFY2(text.contains(expected), qPrintable(expected + "\n" + text));
        // The description longer than 250 characters prints whole, wrapped over several lines.
        QCOMPARE(text.count(QStringLiteral("parametrizada")), 4);
        const QStringList lines = text.split(u'\n');
        // Counts lines, not occurrences: two hits on one line add 1. Four occurrences on at least
        // three lines show that the text was wrapped.
        int descriptionLines = 0;
        for (const QString& line : lines)
            descriptionLines += line.contains(QStringLiteral("parametrizada")) ? 1 : 0;
        QVERIFY(descriptionLines >= 3);
        QCOMPARE(form.pplbEmpresa->caption, QStringLiteral("FRIGORíFICO ARAGUAIA LTDA"));
    }

    void printedPageLayout() {
        record(0);
        TF_ProcessarContabilizacaoInconsistencia form;
        form.Q_Inconsistencia.close();
        form.Q_Inconsistencia.open();
        const auto document = form.Relatorio.generate();
        QCOMPARE(document->pageCount(), 1);
        QCOMPARE(form.Relatorio.paper.id(), QPageSize::A4);
        QCOMPARE(form.Relatorio.margins, QMarginsF(6.35, 6.35, 6.35, 19.05));
        // A page of the list as the printer gets it, for a look.
        QImage page(QSize(794, 1123), QImage::Format_RGB32);
        // A new QImage holds undefined pixels and the page paints only its own content, so the
        // paper must be filled first.
        page.fill(Qt::white);
        {
            // The inner block ends the painter before the image is saved, as an image should not
            // be written while a painter is active on it.
            QPainter painter(&page);
            document->paintPage(0, painter);
        }
        QVERIFY(page.save(QDir::temp().filePath(QStringLiteral("i11-erro-list-page.png"))));
    }

    void printGoesThroughTheSystemDialog() {
        record(1);
        TF_ProcessarContabilizacaoInconsistencia form;
        form.show();
        QString seen;
        // The probe must exist before the click, which returns only when the modal dialog has
        // closed. Rejecting it prints nothing, and `seen` stays empty if no dialog came up, which
        // fails the comparison.
        fixture::ModalProbe<QPrintDialog> probe([&](QPrintDialog& dialog) {
            seen = dialog.metaObject()->className();
            dialog.reject();
        });
        QTest::mouseClick(form.B_Imprime, Qt::LeftButton);
        QCOMPARE(seen, QStringLiteral("QPrintDialog"));
        QVERIFY(form.isVisible());
    }
};

// Supplies main() with a QApplication. The .moc file is included after it because a Q_OBJECT class
// defined in a .cpp file needs its generated code in the same unit.
QTEST_MAIN(tst_U_ProcessarContabilizacaoInconsistencia)
#include "tst_u_processarcontabilizacaoinconsistencia.moc"
