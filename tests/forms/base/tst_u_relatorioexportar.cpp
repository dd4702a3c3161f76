// The export window driven by real keys and clicks: its layout, the format and path cases (".pdf"
// always appended on the PDF route, the spreadsheet path used as typed, a format typed outside
// the list, a blank path), "&Salvar" ending the edit in the path field before it saves, the save
// dialog filling the path, and repeated spreadsheet saves accumulating sheets in one window.
#include "forms/base/U_RelatorioExportar.h"

#include "ExportFixture.h"
#include "forms/base/C_Print_Form5.h"
#include "module/MessageService.h"

#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

using qelta::db::FieldType;
using qelta::module::MessageRequest;
using qelta::module::MessageService;

namespace {

// Gives the text of a PDF by running pdftotext, whose "-" argument sends the text to standard
// output. If the tool cannot start or passes 30 seconds, the result is empty or partial, so a
// check that looks for a word in it fails instead of passing unnoticed.
QString pdfText(const QString& path) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

// The database lives for the whole run, while the folder, the query, the listing and the recorded
// boxes are made anew for each case and each data row. A file found in the folder therefore comes
// from the case that is running.
class TestRelatorioExportar : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void layout();
    void saves_data();
    void saves();
    void blankPathAsksForOne();
    void saveEndsThePathEditFirst();
    void saveDialogFillsThePath();
    void repeatedSavesAccumulateSheets();
    void openedByTheReportForm();

private:
    void showWindow(TF_RelatorioExportar& form);
    void typePath(TF_RelatorioExportar& form, const QString& path);

    std::unique_ptr<fixture::ExportDatabase> db_;
    std::unique_ptr<QTemporaryDir> out_;
    std::unique_ptr<qelta::db::Query> query_;
    // Built on *query_, so it is declared after the query and released before it, both in
    // cleanup() and on destruction.
    std::unique_ptr<fixture::Listing> listing_;
    // The message boxes asked for since init(), oldest first; the responder set there adds to it.
    std::vector<MessageRequest> boxes_;
};

void TestRelatorioExportar::initTestCase() {
    db_ = std::make_unique<fixture::ExportDatabase>();
    qelta::db::Query q(QStringLiteral("Export"));
    db_->open(q, QStringLiteral("select 1"));
    // The order of the inserts matters to saves(): with the titles in row 1, 'Pernil' goes to row
    // 2 and 'Paleta' to row 3, which is why that case reads cell A3.
    for (const char* sql : {"create table produto (produto text, peso real)",
                            "insert into produto values ('Pernil', 10.5)",
                            "insert into produto values ('Paleta', 8.25)"}) {
        q.setText(QString::fromUtf8(sql));
        q.execSql();
    }
}

void TestRelatorioExportar::init() {
    out_ = std::make_unique<QTemporaryDir>();
    query_ = std::make_unique<qelta::db::Query>();
    db_->open(*query_, QStringLiteral("select produto as PRODUTO, peso as PESO from produto"),
              {FieldType::String, FieldType::Float});
    listing_ = std::make_unique<fixture::Listing>(*query_);
    boxes_.clear();
    // Questions after an export are answered No, so nothing opens.
    MessageService::setResponder([this](const MessageRequest& r) {
        // Recorded before it is answered, so boxes_.back() is the latest box. A box that offers no
        // "No" button gets Ok.
        boxes_.push_back(r);
        return r.buttons.testFlag(QMessageBox::No) ? QMessageBox::No : QMessageBox::Ok;
    });
}

void TestRelatorioExportar::cleanup() {
    // The responder captures this object and writes to boxes_, so it is taken away as soon as the
    // case ends.
    MessageService::setResponder({});
    listing_.reset();
    query_.reset();
    out_.reset();
}

// Gives the window its query and report, then waits until it is active, since
// QApplication::focusWidget() and the focus changes the cases rely on need an active window. A
// failed QVERIFY here leaves this helper only: the failure is recorded, but the calling case goes
// on.
void TestRelatorioExportar::showWindow(TF_RelatorioExportar& form) {
    form.Q_Registro = query_.get();
    form.ppRelatorio = &listing_->report;
    form.show();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
}

// Selects what the field holds so that the first key replaces it; this lets one window take
// several paths in turn. An empty path would send no key and leave the old text in place.
void TestRelatorioExportar::typePath(TF_RelatorioExportar& form, const QString& path) {
    form.caminho->setFocus();
    form.caminho->selectAll();
    QTest::keyClicks(form.caminho, path);
}

void TestRelatorioExportar::layout() {
    TF_RelatorioExportar form;
    showWindow(form);
    QCOMPARE(form.windowTitle(), QStringLiteral("Exportar"));
    // The sizes are compared as exact pixels, so a change in the window's layout must be matched
    // here.
    QCOMPARE(form.size(), QSize(489, 168));
    QCOMPARE(form.B_Localiza->text(), QStringLiteral("&Salvar"));
    QCOMPARE(form.B_Localiza->toolTip(), QStringLiteral("Salvar"));
    // Checked after the window is on screen, when a child reports itself invisible only if it, or
    // something that holds it, was hidden.
    QVERIFY(!form.b_detalhe->isVisible());
    QVERIFY(!form.b_imprime->isVisible());
    QCOMPARE(form.Label1->text(), QStringLiteral("Formato"));
    QCOMPARE(form.Label11->text(), QStringLiteral("Caminho"));
    QCOMPARE(form.cxComboFormaExportar->count(), 2);
    QCOMPARE(form.cxComboFormaExportar->itemText(1), QStringLiteral("PDF"));
    QCOMPARE(form.cxComboFormaExportar->currentIndex(), 0);
    QCOMPARE(form.cxComboFormaExportar->width(), 219);
    QCOMPARE(form.caminho->width(), 331);
    QCOMPARE(form.b_arquivo->size(), QSize(20, 22));
    QCOMPARE(form.SaveDialog1->defaultSuffix(), QStringLiteral("xlsx"));
    // Tab order: format, then path; Enter moves along it.
    form.cxComboFormaExportar->setFocus();
    QTest::keyClick(form.cxComboFormaExportar, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), form.caminho);
    // Leaves a picture of the window in the temporary folder; no check depends on it.
    form.grab().save(QDir::temp().filePath(QStringLiteral("i12-export-window.png")));
}

void TestRelatorioExportar::saves_data() {
    QTest::addColumn<QString>("format"); // keys for the format field: "", "down", or a text
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("kind");
    // An empty format sends no key to the list, so the entry current on opening, index 0, is the
    // one used.
    QTest::newRow("excel, typed path without extension") << ""
                                                         << "estoque"
                                                         << "estoque"
                                                         << "xlsx";
    QTest::newRow("pdf, no extension") << "down"
                                       << "estoque"
                                       << "estoque.pdf"
                                       << "pdf";
    // The suffix is added without a look at what was typed, so "estoque.pdf" becomes
    // "estoque.pdf.pdf".
    QTest::newRow("pdf, .pdf typed") << "down"
                                     << "estoque.pdf"
                                     << "estoque.pdf.pdf"
                                     << "pdf";
    // A text that matches no entry takes the PDF route, so "x" is written as "x.pdf".
    QTest::newRow("format typed outside the list") << "Planilha"
                                                   << "x"
                                                   << "x.pdf"
                                                   << "pdf";
}

void TestRelatorioExportar::saves() {
    QFETCH(QString, format);
    QFETCH(QString, typed);
    QFETCH(QString, written);
    QFETCH(QString, kind);
    TF_RelatorioExportar form;
    showWindow(form);
    form.cxComboFormaExportar->setFocus();
    if (format == u"down") {
        // One Down moves from index 0 to index 1, which layout() shows to be "PDF".
        QTest::keyClick(form.cxComboFormaExportar, Qt::Key_Down);
    } else if (!format.isEmpty()) {
        // The field is editable: selecting its text first makes the typed format replace the
        // current entry's name instead of adding to it.
        form.cxComboFormaExportar->lineEdit()->selectAll();
        QTest::keyClicks(form.cxComboFormaExportar->lineEdit(), format);
    }
    typePath(form, out_->filePath(typed));
    QTest::mouseClick(form.B_Localiza, Qt::LeftButton);

    // Compares the whole folder and not just the expected name, so a second file or another suffix
    // fails the case too.
    QCOMPARE(QDir(out_->path()).entryList(QDir::Files), QStringList{written});
    const QString path = out_->filePath(written);
    if (kind == u"pdf") {
        QVERIFY(pdfText(path).contains(QStringLiteral("Paleta")));
        QCOMPARE(boxes_.back().text, QStringLiteral("Relatório exportado com sucesso"));
    } else {
        // Row 1 holds the titles, so the second product inserted is in A3.
        QCOMPARE(fixture::Workbook(path).cells().value("A3").value, QStringLiteral("Paleta"));
    }
    QVERIFY(form.isVisible()); // the window stays open
}

void TestRelatorioExportar::blankPathAsksForOne() {
    TF_RelatorioExportar form;
    showWindow(form);
    // Three spaces, not an empty text: a path of blanks alone must be refused as well.
    typePath(form, QStringLiteral("   "));
    // Takes the focus away from the path, so that finding it there after the click shows that the
    // window moved it back.
    form.cxComboFormaExportar->setFocus();
    QTest::mouseClick(form.B_Localiza, Qt::LeftButton);
    QCOMPARE(boxes_.size(), size_t(1));
    QCOMPARE(boxes_[0].text, QStringLiteral("Não foi informado o caminho para salvar o arquivo. "
                                            "Por favor, verifique!"));
    QCOMPARE(boxes_[0].icon, qelta::module::MessageIcon::Information);
    QCOMPARE(QApplication::focusWidget(), form.caminho);
    QVERIFY(QDir(out_->path()).entryList(QDir::Files).isEmpty());
}

void TestRelatorioExportar::saveEndsThePathEditFirst() {
    TF_RelatorioExportar form;
    showWindow(form);
    const QString path = out_->filePath(QStringLiteral("fim.xlsx"));
    // Starts as true so that the case also fails when editingFinished never comes. Each time the
    // signal comes the flag is set again, so one sent after the file was written would fail it
    // too.
    bool existedWhenEditEnded = true;
    connect(form.caminho, &QLineEdit::editingFinished, &form,
            [&] { existedWhenEditEnded = QFileInfo::exists(path); });
    typePath(form, path);
    QTest::mouseClick(form.B_Localiza, Qt::LeftButton);
    QVERIFY(!existedWhenEditEnded);
    QVERIFY(QFileInfo::exists(path));
}

void TestRelatorioExportar::saveDialogFillsThePath() {
    TF_RelatorioExportar form;
    showWindow(form);
    // Qt's own dialog is made of widgets that can be found by name and typed into; the
    // "fileNameEdit" looked up below exists only there.
    form.SaveDialog1->setOption(QFileDialog::DontUseNativeDialog);
    form.SaveDialog1->setDirectory(out_->path());
    // Queued before the click because the click does not return until the dialog closes; the timer
    // fires inside the dialog's own event loop. A failed check in here leaves the lambda only.
    QTimer::singleShot(0, form.SaveDialog1, [&] {
        QVERIFY(QTest::qWaitForWindowExposed(form.SaveDialog1));
        auto* name = form.SaveDialog1->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(name);
        QTest::keyClicks(name, QStringLiteral("escolhido"));
        QTest::keyClick(name, Qt::Key_Return);
    });
    QTest::mouseClick(form.b_arquivo, Qt::LeftButton);
    // The name was typed without a suffix, so "escolhido" becomes "escolhido.xlsx" through the
    // dialog's default suffix.
    QCOMPARE(form.caminho->text(), out_->filePath(QStringLiteral("escolhido.xlsx")));
}

void TestRelatorioExportar::repeatedSavesAccumulateSheets() {
    TF_RelatorioExportar form;
    showWindow(form);
    typePath(form, out_->filePath(QStringLiteral("primeira.xlsx")));
    QTest::mouseClick(form.B_Localiza, Qt::LeftButton);
    // A different file in a fresh folder, so the additional sheets can only come from what the
    // window kept from the first save and not from a workbook read back from disk.
    typePath(form, out_->filePath(QStringLiteral("segunda.xlsx")));
    QTest::mouseClick(form.B_Localiza, Qt::LeftButton);
    QCOMPARE(fixture::Workbook(out_->filePath(QStringLiteral("segunda.xlsx"))).sheetNames,
             (QStringList{"Relatório", "Sheet2", "Sheet3"}));
}

// Follows the window from the report form's call to its release. exportar_relatorio() returns only
// when the window has closed, so the polling timer does the checks and the save from inside that
// call, and the QPointers then tell when each form is gone.
void TestRelatorioExportar::openedByTheReportForm() {
    std::unique_ptr<TF_Print_Form5> report(TF_Print_Form5::Create<TF_Print_Form5>());
    QPointer<TF_RelatorioExportar> opened;
    QPointer<TF_Print_Form5> hidden;
    const QString path = out_->filePath(QStringLiteral("da-janela.xlsx"));
    // The window's creation handles pending events itself, so the steps wait until it shows.
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [&] {
        if (!F_RelatorioExportar || !F_RelatorioExportar->isVisible())
            return;
        // Stopped before the steps, because they run the event loop and a further tick would start
        // them a second time.
        poll.stop();
        opened = F_RelatorioExportar;
        // Clicks B_Sair however the lambda ends. A failed check returns early, and without this
        // the modal window would stay open and exportar_relatorio() would never return.
        struct Close {
            TF_RelatorioExportar* w;
            ~Close() { QTest::mouseClick(w->B_Sair, Qt::LeftButton); }
        } close{opened};
        QVERIFY(QTest::qWaitForWindowActive(opened));
        QVERIFY(opened->isModal());
        // The window must work on the caller's own query and report, so the addresses are
        // compared, not the contents; the 5 is the last argument of the call below.
        QCOMPARE(opened->Q_Registro, query_.get());
        QCOMPARE(opened->ppRelatorio, &listing_->report);
        QCOMPARE(opened->NumeroTotalColunas, 5);
        hidden = opened->relatorio();
        // The window uses a report form of its own, which is not the caller's, is the one
        // F_Print_Form5 points to, and stays hidden.
        QVERIFY(hidden && hidden != report.get());
        QCOMPARE(F_Print_Form5, hidden.data());
        QVERIFY(!hidden->isVisible());
        typePath(*opened, path);
        QTest::mouseClick(opened->B_Localiza, Qt::LeftButton);
    });
    poll.start(10);
    report->exportar_relatorio(*query_, listing_->report, 5);
    QVERIFY(QFileInfo::exists(path));
    QVERIFY(opened); // released once pending events are done
    // Runs the deletions that are waiting. The window is still there when the call returns and
    // must be gone after this pass; the hidden report form is checked only after a second pass.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!opened);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!hidden);
}

QTEST_MAIN(TestRelatorioExportar)
#include "tst_u_relatorioexportar.moc"
