// The report form's exports, written to real files and read back: the direct workbook (cell type
// by field type, nulls, an empty dataset, sheets accumulating over calls, a failing folder, a
// failure half-way leaving the old file intact, the question that opens the result), the
// spreadsheet program's workbook (cell type by what each value's text reads as under the locale,
// column widening, the column count) through LibreOffice where it is installed and through the
// in-process writer, texts longer than a cell cut at its limit and named in one box on both
// routes, the overwrite question both ways, and the PDF read back with pdftotext.
#include "forms/base/ReportExports.h"

#include "ExportFixture.h"
#include "core/Errors.h"
#include "core/FormatSettings.h"
#include "forms/base/OfficeProgram.h"
#include "module/MessageService.h"

#include <QApplication>
#include <QDirIterator>
#include <QFileInfo>
#include <QTest>
#include <deque>

using namespace qelta;
using db::FieldType;
using exporting::ReportExports;
using module::MessageIcon;
using module::MessageRequest;
using module::MessageService;

namespace {

// First line of the box a failed exportar_excel2 shows; the cause follows on the next line.
const QString ErrorText = QStringLiteral("Erro ao Gerar Arquivo! Por favor verifique se esta "
                                         "instalado o programa: Office ou OpenOffice.");
// The closing box of exportar_excel and exportar_pdf. exportar_excel2 ends with QuestionText
// instead.
const QString ExportedText = QStringLiteral("Relatório exportado com sucesso");
// Asked by exportar_excel and exportar_pdf when the target exists; exportar_excel2 replaces the
// file without it.
const QString OverwriteText = QStringLiteral("O Arquivo informado já existe. \n"
                                             "Deseja sobrescrever o arquivo existente?");
const QString QuestionText =
    QStringLiteral("Exportação concluída! \nDeseja visualizar a planilha?");
// First line of the box about cut texts, followed by one cutLine for each cell named.
const QString CutHeader = QStringLiteral("Alguns textos passavam do limite de 32767 caracteres de "
                                         "uma célula e foram cortados nesse limite:");
// Characters a cell holds, in UTF-16 code units as the spreadsheet counts them.
constexpr int CellLimit = 32767;

// The length is that of the original text and not of what the cell kept: sheet Relatório, cell C3
// and 40000 give 'Planilha "Relatório", célula C3: 40000 caracteres'.
QString cutLine(const QString& sheet, const QString& cell, qsizetype length) {
    return QStringLiteral("Planilha \"%1\", célula %2: %3 caracteres").arg(sheet, cell).arg(length);
}

// Boxes answered from a queue of answers (OK when it runs dry) and remembered.
struct Boxes {
    // The requests in the order they came, which lets a test check that the box about cut texts
    // precedes the closing one.
    std::vector<MessageRequest> shown;
    // Taken from the front, one per box, so a test must list its answers in the order the boxes
    // appear.
    std::deque<QMessageBox::StandardButton> answers;

    Boxes() {
        // The responder is shared by the whole program and holds this object's address, so a test
        // keeps one Boxes alive for as long as it exports.
        MessageService::setResponder([this](const MessageRequest& r) {
            shown.push_back(r);
            if (answers.empty())
                return QMessageBox::Ok;
            const auto a = answers.front();
            answers.pop_front();
            return a;
        });
    }
    // Takes the responder away again, so no later box is sent to a destroyed object.
    ~Boxes() { MessageService::setResponder({}); }
    QStringList texts() const {
        QStringList out;
        for (const auto& r : shown)
            out << r.text;
        return out;
    }
};

// One column per field type, a row of values and a row of nulls, and what the direct workbook
// holds for each.
struct TypedColumn {
    // Serves both as the column's alias in the SQL and as the header text expected in row 1.
    const char* name;
    FieldType type;
    const char* value; // SQL literal
    // The cell's type as the workbook fixture reports it: "s" for text, "n" for a number.
    const char* cellType;
    const char* cellValue;
    // The number format expected on the value's cell; "" when it has none.
    const char* format;
    const char* nullType; // "" when a null leaves the cell empty
    const char* nullValue;
};

// The field type decides the cell here, not how the value reads. Integer and Float become numbers
// and their nulls become 0, while SmallInt, LargeInt and Currency are written as text. Dates stay
// day numbers with a format: 45366 is 15/03/2024. A Time becomes text, 0.75 of a day being
// 18:00:00, and 12.34 gets the decimal comma set in init.
const TypedColumn DirectColumns[] = {
    {"TEXTO", FieldType::String, "'00123'", "s", "00123", "", "", ""},
    {"PEQUENO", FieldType::SmallInt, "7", "s", "7", "", "", ""},
    {"INTEIRO", FieldType::Integer, "42", "n", "42", "", "n", "0"},
    {"GRANDE", FieldType::LargeInt, "9000000000", "s", "9000000000", "", "", ""},
    {"PESO", FieldType::Float, "2.5", "n", "2.5", "", "n", "0"},
    {"VALOR", FieldType::Currency, "12.34", "s", "12,34", "", "", ""},
    {"DATA", FieldType::Date, "45366", "n", "45366", "dd/mm/yyyy", "", ""},
    {"MOMENTO", FieldType::DateTime, "45366.5", "n", "45366.5", "dd/mm/yyyy hh:mm:ss", "", ""},
    {"HORA", FieldType::Time, "0.75", "s", "18:00:00", "", "", ""},
    {"ATIVO", FieldType::Boolean, "1", "s", "True", "", "", ""},
    {"OBS", FieldType::Memo, "'linha 1'", "s", "linha 1", "", "", ""},
};

QString columnLetter(int column) // from 1; the tests stay within A..Z
{
    return QString(QChar(u'A' + column - 1));
}

// Hidden files are listed too, so a temporary file left beside the result makes the comparison
// fail. Subfolders are neither listed nor entered.
QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

// The final "-" sends the text to standard output, and -layout keeps the columns side by side. If
// the program can't be started the result is empty, and the caller's search for a title fails.
QString pdfText(const QString& path) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

class TestReportExports : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void directCellsFollowFieldTypes();
    void directEmptyDatasetHasHeaderOnly();
    void directExportsAccumulateSheets();
    void directReplacesWithoutAsking();
    void directFailureShowsCauseAndWritesNothing_data();
    void directFailureShowsCauseAndWritesNothing();
    void directFailureHalfWayKeepsOldFile();
    void directQuestionOpensSpreadsheet_data();
    void directQuestionOpensSpreadsheet();
    void directCutsLongText_data();
    void directCutsLongText();
    void directListsFirstCutCells();

    void applicationCellsFollowValues_data();
    void applicationCellsFollowValues();
    void applicationEmptyDatasetHasNoCells_data();
    void applicationEmptyDatasetHasNoCells();
    void applicationWidensColumns();
    void applicationColumnCount();
    void applicationFailingFolderPropagates();
    void applicationCutsLongText_data();
    void applicationCutsLongText();

    void overwriteQuestion_data();
    void overwriteQuestion();

    void pdfReadsBack();
    void pdfFailingFolderPropagates();

private:
    void openTyped(db::Query& query);
    void openProducts(db::Query& query, int rows);
    void openWithLongText(db::Query& query, const QString& longText);
    void addLongTextRows(const QString& route);
    void checkLongTextCells(const QString& path, const QString& original, int kept);
    void addRoute(const char* route);
    void selectRoute(const QString& route);

    // Created once in initTestCase and used by every query; the tests only read from it
    // afterwards.
    std::unique_ptr<fixture::ExportDatabase> db_;
    // A new folder for each test, so a check of which files exist sees just that test's output. It
    // is deleted with its contents.
    std::unique_ptr<QTemporaryDir> out_;
    // The program-wide format settings as they were before the first test; init starts from them
    // and cleanup puts them back.
    FormatSettings saved_;
};

void TestReportExports::initTestCase() {
    saved_ = formatSettings();
    db_ = std::make_unique<fixture::ExportDatabase>();
    db::Query q(QStringLiteral("Export"));
    db_->open(q, QStringLiteral("select 1")); // creates the file
    // Codes 1 to 3 fix the row order: Pernil, Paleta, Lombo. The weight 8.25 is the one looked for
    // later, as "8.25" in a workbook and as "8,250" in the PDF.
    const char* const setup[] = {
        "create table produto (produto text, peso real, codigo integer)",
        "insert into produto values ('Pernil', 10.5, 1)",
        "insert into produto values ('Paleta', 8.25, 2)",
        "insert into produto values ('Lombo com osso extra', 7, 3)",
    };
    for (const char* sql : setup) {
        q.setText(QString::fromUtf8(sql));
        q.execSql();
    }
}

// Runs before each test and starts from the saved settings, so nothing a test changed carries
// over.
void TestReportExports::init() {
    // The decimal comma and day-first dates of a Brazilian workstation.
    formatSettings() = saved_;
    // Expected cells depend on this: under it '1,5' reads as the number 1.5, and the currency
    // 12.34 is written as "12,34".
    formatSettings().decimalSeparator = u',';
    formatSettings().thousandSeparator = u'.';
    formatSettings().shortDateFormat = QStringLiteral("dd/mm/yyyy");
    out_ = std::make_unique<QTemporaryDir>();
    exporting::setProgramStarter([](const QString&, const QStringList&) { return false; });
    exporting::setUrlOpener([](const QUrl&) { return false; });
}

// The settings, the office program, the starter and the opener are program-wide, so each is put
// back here, also after a test that failed.
void TestReportExports::cleanup() {
    formatSettings() = saved_;
    exporting::resetOfficeProgram();
    exporting::setProgramStarter({});
    exporting::setUrlOpener({});
    out_.reset();
}

// Builds one select for the values and one for the nulls, joined by union all. SQL takes the
// column names from the first select, so the nulls need no aliases. The field types are passed
// along in column order, because SQLite gives a computed column no declared type.
void TestReportExports::openTyped(db::Query& query) {
    QStringList values, nulls;
    std::vector<FieldType> types;
    for (const TypedColumn& c : DirectColumns) {
        values << QStringLiteral("%1 as %2").arg(QLatin1String(c.value), QLatin1String(c.name));
        nulls << QStringLiteral("null");
        types.push_back(c.type);
    }
    db_->open(
        query,
        QStringLiteral("select %1 union all select %2").arg(values.join(u','), nulls.join(u',')),
        types);
}

// A limit of 0 gives an empty dataset that still has its three columns. The order by makes row 2
// of the sheet Pernil, row 3 Paleta and row 4 Lombo.
void TestReportExports::openProducts(db::Query& query, int rows) {
    db_->open(
        query,
        QStringLiteral("select produto as PRODUTO, peso as PESO, codigo as CODIGO from produto "
                       "order by codigo limit %1")
            .arg(rows),
        {FieldType::String, FieldType::Float, FieldType::Integer});
}

void TestReportExports::directCellsFollowFieldTypes() {
    Boxes boxes;
    // Answering No keeps the export from trying to open the result.
    boxes.answers = {QMessageBox::No};
    db::Query q;
    openTyped(q);
    ReportExports exports;
    const QString path = out_->filePath(QStringLiteral("tipos.xlsx"));
    exports.exportar_excel2(q, path);

    QCOMPARE(boxes.texts(),
             QStringList{QStringLiteral("Exportação concluída! \nDeseja visualizar a planilha?")});
    QCOMPARE(boxes.shown[0].caption, QStringLiteral(".:: Processo Concluído ::."));
    // The export walks the caller's own query and leaves it after the last record.
    QVERIFY(q.eof());
    fixture::Workbook book(path);
    // The workbook has a second sheet besides the one with the data.
    QCOMPARE(book.sheetNames, (QStringList{"Relatório", "Sheet2"}));
    const auto cells = book.cells();
    // Raised before use, so the first column is A. Row 1 holds the headers, row 2 the values and
    // row 3 the nulls.
    int column = 0;
    for (const TypedColumn& c : DirectColumns) {
        const QString col = columnLetter(++column);
        QCOMPARE(cells.value(col + "1").type, QStringLiteral("s"));
        QCOMPARE(cells.value(col + "1").value, QLatin1String(c.name));
        const fixture::SheetCell value = cells.value(col + "2");
        QVERIFY2(value.type == QLatin1String(c.cellType), c.name);
        QVERIFY2(value.value == QLatin1String(c.cellValue), qPrintable(value.value));
        QVERIFY2(value.format == QLatin1String(c.format), qPrintable(value.format));
        const fixture::SheetCell null = cells.value(col + "3");
        QVERIFY2(null.type == QLatin1String(c.nullType), c.name);
        QVERIFY2(null.value == QLatin1String(c.nullValue), c.name);
    }
    // 11 headers and 11 values, plus the two zeros written for the nulls of INTEIRO and PESO: 24
    // cells. Any other null that left a cell would raise the count.
    QCOMPARE(cells.size(), 11 * 2 + 2);
}

// Without rows the direct route still writes the headers, unlike exportar_excel, which leaves the
// sheet without a cell.
void TestReportExports::directEmptyDatasetHasHeaderOnly() {
    Boxes boxes;
    boxes.answers = {QMessageBox::No};
    db::Query q;
    openProducts(q, 0);
    ReportExports exports;
    const QString path = out_->filePath(QStringLiteral("vazio.xlsx"));
    exports.exportar_excel2(q, path);
    const auto cells = fixture::Workbook(path).cells();
    QCOMPARE(cells.keys(), (QStringList{"A1", "B1", "C1"}));
    QCOMPARE(cells.value("B1").value, QStringLiteral("PESO"));
}

// Both calls go through the same ReportExports, which is what makes the second workbook grow to
// three sheets. The data is on the first sheet each time and the others are empty.
void TestReportExports::directExportsAccumulateSheets() {
    Boxes boxes;
    boxes.answers = {QMessageBox::No, QMessageBox::No};
    db::Query q;
    openProducts(q, 3);
    // Field 1 counts from zero, so this is PESO. The header must show the display label instead of
    // the field's name.
    q.field(1).setDisplayLabel(QStringLiteral("Peso (kg)"));
    ReportExports exports;
    const QString first = out_->filePath(QStringLiteral("um.xlsx"));
    const QString second = out_->filePath(QStringLiteral("dois.xlsx"));
    exports.exportar_excel2(q, first);
    // The first export left the query at its end, yet this one has every row, as A4 shows: the
    // export goes back to the first record by itself.
    exports.exportar_excel2(q, second);

    QCOMPARE(fixture::Workbook(first).sheetNames, (QStringList{"Relatório", "Sheet2"}));
    fixture::Workbook book(second);
    QCOMPARE(book.sheetNames, (QStringList{"Relatório", "Sheet2", "Sheet3"}));
    const auto cells = book.cells();
    QCOMPARE(cells.value("B1").value, QStringLiteral("Peso (kg)"));
    QCOMPARE(cells.value("A4").value, QStringLiteral("Lombo com osso extra"));
    // The file stores the number with a point, whatever decimal separator is set.
    QCOMPARE(cells.value("B3").value, QStringLiteral("8.25"));
    QCOMPARE(book.cells(2).size(), 0);
    QCOMPARE(book.cells(3).size(), 0);
}

// The old content is not a workbook, so reading the product back proves that the file was replaced
// and not added to.
void TestReportExports::directReplacesWithoutAsking() {
    Boxes boxes;
    boxes.answers = {QMessageBox::No};
    const QString path = out_->filePath(QStringLiteral("existente.xlsx"));
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("velho");
    old.close();
    db::Query q;
    openProducts(q, 1);
    ReportExports exports;
    exports.exportar_excel2(q, path);
    QCOMPARE(boxes.shown.size(), size_t(1)); // only the question after the export
    QCOMPARE(fixture::Workbook(path).cells().value("A2").value, QStringLiteral("Pernil"));
    // Nothing may remain beside the result, neither a temporary file nor a copy of the old one.
    QCOMPARE(filesIn(out_->path()), QStringList{QStringLiteral("existente.xlsx")});
}

// The folder value picks how the path is built: "somente-leitura" is created without write
// permission, "" makes the path the output folder itself, and any other name is used without being
// created.
void TestReportExports::directFailureShowsCauseAndWritesNothing_data() {
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("cause");
    QTest::newRow("read-only folder") << "somente-leitura"
                                      << "Permission denied";
    QTest::newRow("missing folder") << "nao-existe/sub"
                                    << "No such file or directory";
    QTest::newRow("path is a folder") << ""
                                      << "is a folder, not a file";
}

void TestReportExports::directFailureShowsCauseAndWritesNothing() {
    QFETCH(QString, folder);
    QFETCH(QString, cause);
    QString path;
    if (folder == u"somente-leitura") {
        QDir(out_->path()).mkdir(folder);
        const QString dir = out_->filePath(folder);
        // Reading and entering stay allowed, so that creating a file is what gets refused.
        QFile::setPermissions(dir, QFile::ReadOwner | QFile::ExeOwner);
        // Root can write in spite of the permissions, and the export would then succeed. The
        // permissions are given back before the skip, so the temporary folder can be removed.
        if (!fixture::permissionsAreEnforced(dir)) {
            QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            QSKIP("this user writes into read-only folders (root); the other rows cover failing "
                  "folders");
        }
        path = dir + QStringLiteral("/relatorio.xlsx");
    } else if (folder.isEmpty()) {
        path = out_->path();
    } else {
        path = out_->filePath(folder) + QStringLiteral("/relatorio.xlsx");
    }
    Boxes boxes;
    db::Query q;
    openProducts(q, 3);
    ReportExports exports;
    exports.exportar_excel2(q, path);
    // Given back before the checks: a failing one returns at once and would leave a folder that
    // can't be cleaned up.
    if (folder == u"somente-leitura")
        QFile::setPermissions(out_->filePath(folder),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // The error box is the only one; the question about opening the result must not follow a
    // failed export.
    QCOMPARE(boxes.shown.size(), size_t(1));
    QVERIFY(boxes.shown[0].text.startsWith(ErrorText + u'\n'));
    QVERIFY2(boxes.shown[0].text.contains(cause), qPrintable(boxes.shown[0].text));
    QCOMPARE(boxes.shown[0].icon, MessageIcon::Information);
    QCOMPARE(boxes.shown[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    // Goes through subfolders and hidden files as well, so a half-written file is found wherever
    // it was put.
    QDirIterator all(out_->path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    QVERIFY2(!all.hasNext(), qPrintable(all.hasNext() ? all.next() : QString()));
}

void TestReportExports::directFailureHalfWayKeepsOldFile() {
    // The third row fails while the sheet is being written: abs() of the lowest 64-bit integer
    // overflows when SQLite computes that row (rows in table order: a sort would compute every
    // row before the first).
    Boxes boxes;
    const QString path = out_->filePath(QStringLiteral("anterior.xlsx"));
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("planilha anterior");
    old.close();
    db::Query q;
    // For codes 1 and 2 the text is 'linha'. For code 3 the sum is -9223372036854775805 - 3 =
    // -9223372036854775808, whose positive counterpart doesn't fit in 64 bits. Two rows have
    // therefore been delivered when the error comes.
    db_->open(q,
              QStringLiteral("select case when codigo < 3 then 'linha' "
                             "else abs(-9223372036854775805 - codigo) end as obs "
                             "from produto"),
              {FieldType::Memo});
    ReportExports exports;
    exports.exportar_excel2(q, path);
    QCOMPARE(boxes.shown.size(), size_t(1));
    QVERIFY(boxes.shown[0].text.startsWith(ErrorText + u'\n'));
    QVERIFY2(boxes.shown[0].text.contains(QStringLiteral("integer overflow")),
             qPrintable(boxes.shown[0].text));
    // The old bytes must still be there, so the export can't have written over the target before
    // all rows were in.
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("planilha anterior"));
    QCOMPARE(filesIn(out_->path()), QStringList{QStringLiteral("anterior.xlsx")});
}

void TestReportExports::directQuestionOpensSpreadsheet_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("officeInstalled");
    QTest::addColumn<bool>("desktopOpens");
    QTest::addColumn<QString>("opened"); // "calc", "desktop" or ""
    QTest::addColumn<bool>("warned");
    QTest::newRow("no: nothing opens") << int(QMessageBox::No) << true << true << "" << false;
    QTest::newRow("yes: calc") << int(QMessageBox::Yes) << true << true << "calc" << false;
    QTest::newRow("yes, no office: desktop")
        << int(QMessageBox::Yes) << false << true << "desktop" << false;
    QTest::newRow("yes, nothing starts") << int(QMessageBox::Yes) << false << false << "" << true;
}

void TestReportExports::directQuestionOpensSpreadsheet() {
    QFETCH(int, answer);
    QFETCH(bool, officeInstalled);
    QFETCH(bool, desktopOpens);
    QFETCH(QString, opened);
    QFETCH(bool, warned);
    exporting::setOfficeProgram(officeInstalled ? QStringLiteral("/opt/office/soffice")
                                                : QString());
    QString started;
    QStringList arguments;
    QUrl url;
    // Returning true counts as started, so the opener should not be needed after it.
    exporting::setProgramStarter([&](const QString& program, const QStringList& args) {
        started = program;
        arguments = args;
        return true;
    });
    exporting::setUrlOpener([&](const QUrl& u) {
        url = u;
        return desktopOpens;
    });
    Boxes boxes;
    boxes.answers = {QMessageBox::StandardButton(answer)};
    db::Query q;
    openProducts(q, 1);
    ReportExports exports;
    // The space and the "#" are there on purpose: the path has to stay one argument, and in a URL
    // a bare "#" would begin a fragment and cut the name short.
    const QString path = out_->filePath(QStringLiteral("com espaço #1.xlsx"));
    exports.exportar_excel2(q, path);

    // Says both things at once: the program was started in the calc row and in none of the others.
    QCOMPARE(started.isEmpty(), opened != u"calc");
    if (opened == u"calc") {
        QCOMPARE(started, QStringLiteral("/opt/office/soffice"));
        QCOMPARE(arguments, (QStringList{"--calc", path}));
    }
    if (opened == u"desktop") {
        QCOMPARE(url, QUrl::fromLocalFile(path));
        QVERIFY(url.toString(QUrl::FullyEncoded).startsWith("file:///"));
    }
    // The question always comes first, so the warning, when there is one, is the second box.
    QCOMPARE(boxes.shown.size(), size_t(warned ? 2 : 1));
    if (warned) {
        QCOMPARE(boxes.shown[1].caption, QStringLiteral(".:: Advertência ::."));
        QCOMPARE(boxes.shown[1].text,
                 QStringLiteral("Não foi possível iniciar o Microsoft Excel ou o OpenOffice.\n"
                                "Verifique se algum destes softwares estão instalado!"));
        QCOMPARE(boxes.shown[1].icon, MessageIcon::Warning);
    }
}

// Normal cells around one long text, at C3.
void TestReportExports::openWithLongText(db::Query& query, const QString& longText) {
    // longText is an SQL expression put in unquoted, so SQLite builds the long value itself. It
    // stands in the second record, which is row 3 of the sheet below the header.
    db_->open(query,
              QStringLiteral("select 'Pernil' as PRODUTO, 1.5 as PESO, 'curto' as OBS "
                             "union all select 'Paleta', 2.5, %1 "
                             "union all select 'Lombo', 3.5, 'fim'")
                  .arg(longText),
              {FieldType::String, FieldType::Float, FieldType::Memo});
}

// Long texts as SQLite builds them, the text itself and the UTF-16 code units the cell keeps.
void TestReportExports::addLongTextRows(const QString& route) {
    // sql builds the text inside SQLite, and original is the same text built here for comparison.
    // kept counts UTF-16 units, not characters or bytes.
    struct Row {
        const char* name;
        const char* sql;
        QString original;
        int kept;
    };
    const QString grin = QString::fromUtf8("\xF0\x9F\x98\x80"); // two UTF-16 units, four bytes
    // In SQLite's printf the precision of %c is a repeat count, so '%.40000c' gives 40000 letters.
    // In the pair row, 20000 signs make 40000 units; 16383 whole pairs fill 32766, and that is
    // where the cut falls. The last row sits on the limit and must not be cut.
    const Row rows[] = {
        {"ascii", "printf('%.40000c', 'x')", QString(40000, u'x'), CellLimit},
        {"two-byte utf-8", "replace(printf('%.40000c', 'x'), 'x', 'ç')", QString(40000, u'ç'),
         CellLimit},
        // Unit 32,767 would be the first half of a pair: the whole pair goes.
        {"surrogate pair across the limit",
         "replace(printf('%.20000c', 'x'), 'x', '\xF0\x9F\x98\x80')", grin.repeated(20000),
         CellLimit - 1},
        {"exactly the limit", "printf('%.32767c', 'x')", QString(CellLimit, u'x'), CellLimit},
    };
    for (const Row& r : rows) {
        // With a route the row is called, for example, "in-process, ascii", so the two routes'
        // rows stay apart within one test.
        const QString name = route.isEmpty() ? QString::fromLatin1(r.name)
                                             : route + QStringLiteral(", ") + QLatin1String(r.name);
        QTest::newRow(qPrintable(name))
            << route << QString::fromUtf8(r.sql) << r.original << r.kept;
    }
}

// The long text at C3 holds its first `kept` units; every other cell is whole.
void TestReportExports::checkLongTextCells(const QString& path, const QString& original, int kept) {
    const auto cells = fixture::Workbook(path).cells();
    const QString held = cells.value("C3").value;
    // The size is compared first because a difference then shows as two numbers. The text check
    // below doesn't print the long texts when it fails.
    QCOMPARE(held.size(), qsizetype(kept));
    QVERIFY(held == original.left(kept));
    const QStringList whole{"PRODUTO", "PESO", "OBS",   "Pernil", "1.5", "curto",
                            "Paleta",  "2.5",  "Lombo", "3.5",    "fim"};
    const QStringList refs{"A1", "B1", "C1", "A2", "B2", "C2", "A3", "B3", "A4", "B4", "C4"};
    for (int i = 0; i < refs.size(); ++i)
        QVERIFY2(cells.value(refs[i]).value == whole[i], qPrintable(refs[i]));
    // The 11 whole cells and C3. A cut must not spill the rest of the text into another cell.
    QCOMPARE(cells.size(), 12);
}

// addLongTextRows fills four columns, so the route column has to exist here too; it stays empty
// and the test doesn't read it.
void TestReportExports::directCutsLongText_data() {
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("original");
    QTest::addColumn<int>("kept");
    addLongTextRows({});
}

void TestReportExports::directCutsLongText() {
    QFETCH(QString, sql);
    QFETCH(QString, original);
    QFETCH(int, kept);
    Boxes boxes;
    // Ok is for the box about cut texts and No for the question after it.
    boxes.answers = {QMessageBox::Ok, QMessageBox::No};
    db::Query q;
    openWithLongText(q, sql);
    ReportExports exports;
    const QString path = out_->filePath(QStringLiteral("longo.xlsx"));
    exports.exportar_excel2(q, path);

    checkLongTextCells(path, original, kept);
    // At exactly the limit there is no cut box. The question then takes the first answer, Ok, and
    // no further box follows.
    if (kept == original.size()) {
        QCOMPARE(boxes.texts(), QStringList{QuestionText});
        return;
    }
    // The cut is reported before the question, and with the full length: 40000 in each of the rows
    // that are cut.
    QCOMPARE(boxes.texts(), (QStringList{CutHeader + u'\n' +
                                             cutLine(QStringLiteral("Relatório"),
                                                     QStringLiteral("C3"), original.size()),
                                         QuestionText}));
    QCOMPARE(boxes.shown[0].icon, MessageIcon::Warning);
    QCOMPARE(boxes.shown[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
}

void TestReportExports::directListsFirstCutCells() {
    // 25 texts too long for a cell, at A2..A26: the box names the first 20 and counts the rest.
    Boxes boxes;
    boxes.answers = {QMessageBox::Ok, QMessageBox::No};
    db::Query q;
    // The recursive query counts from 1 to 25 and gives one text of 33000 letters for each number.
    db_->open(q,
              QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n "
                             "where i < 25) select printf('%.33000c', 'x') as OBS from n"),
              {FieldType::Memo});
    ReportExports exports;
    const QString path = out_->filePath(QStringLiteral("muitos.xlsx"));
    exports.exportar_excel2(q, path);

    QStringList expected{CutHeader};
    // Rows 2 to 21 are the 20 cells named; rows 22 to 26 are left, which makes the 5 in the
    // closing line.
    for (int row = 2; row <= 21; ++row)
        expected << cutLine(QStringLiteral("Relatório"), QStringLiteral("A%1").arg(row), 33000);
    expected << QStringLiteral("... e mais 5 células.");
    QCOMPARE(boxes.texts(), (QStringList{expected.join(u'\n'), QuestionText}));
    const auto cells = fixture::Workbook(path).cells();
    // 25 texts and the header. The check after it shows that a cell the box doesn't name is cut as
    // well.
    QCOMPARE(cells.size(), 26);
    QCOMPARE(cells.value("A26").value.size(), qsizetype(CellLimit));
}

// The route serves as both the row's name and its value.
void TestReportExports::addRoute(const char* route) {
    QTest::newRow(route) << QString::fromLatin1(route);
}

// An empty program path makes the export use its in-process writer. For the other route, the reset
// drops any path set earlier, so that officeProgram() looks for an installed one.
void TestReportExports::selectRoute(const QString& route) {
    if (route == u"in-process") {
        exporting::setOfficeProgram({});
        return;
    }
    exporting::resetOfficeProgram();
    if (exporting::officeProgram().isEmpty())
        QSKIP("LibreOffice is not installed; the in-process row covers this route");
}

void TestReportExports::applicationCellsFollowValues_data() {
    QTest::addColumn<QString>("route");
    addRoute("in-process");
    addRoute("libreoffice");
}

// On this route the text of a value decides the cell, even in a String field. '00123' becomes 123
// and loses its zeros, '1,5' becomes 1.5 and '15/03/2024' becomes day 45366, while '1.234' stays
// text. Both routes must give the same cells.
void TestReportExports::applicationCellsFollowValues() {
    QFETCH(QString, route);
    selectRoute(route);
    Boxes boxes;
    db::Query q;
    db_->open(q,
              QStringLiteral("select '00123' as CODIGO, '1,5' as FRACAO, '1.234' as MILHAR, "
                             "'15/03/2024' as DIA, 'Pernil' as NOME, 2.5 as PESO, "
                             "45366.5 as MOMENTO, 7 as CAIXAS "
                             "union all select null, null, null, null, null, null, null, null"),
              {FieldType::String, FieldType::String, FieldType::String, FieldType::String,
               FieldType::String, FieldType::Float, FieldType::DateTime, FieldType::Integer});
    ReportExports exports;
    const QString path = out_->filePath(QStringLiteral("aplicativo.xlsx"));
    // A column count of 0 exports every column, here all eight.
    exports.exportar_excel(q, path, 0);

    QCOMPARE(boxes.texts(), QStringList{ExportedText});
    QVERIFY(q.eof());
    fixture::Workbook book(path);
    // A single sheet, where the direct workbook has an extra one.
    QCOMPARE(book.sheetNames.size(), 1);
    const auto cells = book.cells();
    struct Expected {
        const char* ref;
        const char* type;
        const char* value;
    };
    const Expected expected[] = {
        {"A1", "s", "CODIGO"}, {"A2", "n", "123"},     {"B2", "n", "1.5"},
        {"C2", "s", "1.234"},  {"D2", "n", "45366"},   {"E2", "s", "Pernil"},
        {"F2", "n", "2.5"},    {"G2", "n", "45366.5"}, {"H2", "n", "7"},
    };
    for (const Expected& e : expected) {
        QVERIFY2(cells.value(e.ref).type == QLatin1String(e.type), e.ref);
        QVERIFY2(cells.value(e.ref).value == QLatin1String(e.value),
                 qPrintable(QStringLiteral("%1: %2").arg(e.ref, cells.value(e.ref).value)));
    }
    // Looks for the pattern within the format and ignores case, so the two writers may spell the
    // format differently.
    QVERIFY(cells.value("D2").format.contains(QStringLiteral("dd/mm/yyyy"), Qt::CaseInsensitive));
    QVERIFY(cells.value("G2").format.contains(QStringLiteral("hh:mm"), Qt::CaseInsensitive));
    // A number made from plain text gets no format of its own; a writer may leave it out or name
    // it "General".
    QVERIFY(cells.value("A2").format.isEmpty() || cells.value("A2").format == u"General");
    for (int c = 1; c <= 8; ++c) // nulls: empty cells
        QVERIFY(!cells.contains(columnLetter(c) + "3"));
}

void TestReportExports::applicationEmptyDatasetHasNoCells_data() {
    applicationCellsFollowValues_data();
}

// Not even the headers are written. The valid() check keeps an unreadable file from passing as an
// empty one.
void TestReportExports::applicationEmptyDatasetHasNoCells() {
    QFETCH(QString, route);
    selectRoute(route);
    Boxes boxes;
    db::Query q;
    openProducts(q, 0);
    ReportExports exports;
    const QString path = out_->filePath(QStringLiteral("vazio.xlsx"));
    exports.exportar_excel(q, path, 0);
    QCOMPARE(boxes.texts(), QStringList{ExportedText});
    fixture::Workbook book(path);
    QVERIFY(book.valid());
    QCOMPARE(book.cells().size(), 0);
}

void TestReportExports::applicationWidensColumns() {
    // Column A: header longer than every value; B: a value longer than the header, then a
    // shorter one; C: only nulls and a short header.
    exporting::setOfficeProgram({});
    Boxes boxes;
    db::Query q;
    db_->open(q,
              QStringLiteral("select 'ab' as descricao_longa_do_produto, "
                             "'um texto bem comprido' as obs, null as x "
                             "union all select 'c', 'curto', null"),
              {FieldType::String, FieldType::String, FieldType::Float});
    ReportExports exports;
    const QString path = out_->filePath(QStringLiteral("larguras.xlsx"));
    exports.exportar_excel(q, path, 0);
    fixture::Workbook book(path);
    // The sheet stores the width in characters plus the cell padding of the default font.
    const double padding = 5.0 / 7.0;
    // The header descricao_longa_do_produto has 26 characters and wins over its values, which adds
    // 3. In column B the value 'um texto bem comprido' has 21 and wins over the header, which adds
    // 10; the shorter 'curto' after it doesn't narrow the column. The 0.01 absorbs rounding before
    // floor.
    QCOMPARE(std::floor(book.columnWidth(1) - padding + 0.01), 26.0 + 3);
    QCOMPARE(std::floor(book.columnWidth(2) - padding + 0.01), 21.0 + 10);
    QCOMPARE(book.columnWidth(3), 0.0);
}

// A count of 2 keeps the first two columns, each with a header and two values. The dataset has
// three columns, so a count of 4 must throw before any file exists and without a box.
void TestReportExports::applicationColumnCount() {
    exporting::setOfficeProgram({});
    Boxes boxes;
    db::Query q;
    openProducts(q, 2);
    ReportExports exports;
    const QString two = out_->filePath(QStringLiteral("duas.xlsx"));
    exports.exportar_excel(q, two, 2);
    const auto cells = fixture::Workbook(two).cells();
    QCOMPARE(cells.keys(), (QStringList{"A1", "A2", "A3", "B1", "B2", "B3"}));

    const QString four = out_->filePath(QStringLiteral("quatro.xlsx"));
    QVERIFY_THROWS_EXCEPTION(Error, exports.exportar_excel(q, four, 4));
    QVERIFY(!QFileInfo::exists(four));
    // One closing box, from the first export; the failed one added none.
    QCOMPARE(boxes.texts(), QStringList{ExportedText});
}

// Unlike exportar_excel2, this route shows no box on failure and lets the error reach its caller.
void TestReportExports::applicationFailingFolderPropagates() {
    exporting::setOfficeProgram({});
    Boxes boxes;
    db::Query q;
    openProducts(q, 2);
    ReportExports exports;
    const QString path = out_->filePath(QStringLiteral("nao-existe/planilha.xlsx"));
    // Caught by hand because the message has to be checked for the system's cause, not just the
    // exception's type.
    try {
        exports.exportar_excel(q, path, 0);
        QFAIL("no error");
    } catch (const Error& e) {
        QVERIFY2(e.message().contains(QStringLiteral("No such file or directory")),
                 qPrintable(e.message()));
    }
    QVERIFY(boxes.shown.empty());
    QVERIFY(filesIn(out_->path()).isEmpty());
}

// Four texts on each of two routes, eight rows in all.
void TestReportExports::applicationCutsLongText_data() {
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("original");
    QTest::addColumn<int>("kept");
    addLongTextRows(QStringLiteral("in-process"));
    addLongTextRows(QStringLiteral("libreoffice"));
}

void TestReportExports::applicationCutsLongText() {
    QFETCH(QString, route);
    QFETCH(QString, sql);
    QFETCH(QString, original);
    QFETCH(int, kept);
    selectRoute(route);
    Boxes boxes;
    db::Query q;
    openWithLongText(q, sql);
    ReportExports exports;
    const QString path = out_->filePath(QStringLiteral("longo.xlsx"));
    exports.exportar_excel(q, path, 0);

    checkLongTextCells(path, original, kept);
    if (kept == original.size()) {
        QCOMPARE(boxes.texts(), QStringList{ExportedText});
        return;
    }
    // The sheet is called Planilha1 on this route, and the cut is again reported before the
    // closing box.
    QCOMPARE(boxes.texts(), (QStringList{CutHeader + u'\n' +
                                             cutLine(QStringLiteral("Planilha1"),
                                                     QStringLiteral("C3"), original.size()),
                                         ExportedText}));
    QCOMPARE(boxes.shown[0].icon, MessageIcon::Warning);
}

void TestReportExports::overwriteQuestion_data() {
    QTest::addColumn<QString>("route");
    QTest::addColumn<int>("answer");
    QTest::newRow("spreadsheet, yes") << "excel" << int(QMessageBox::Yes);
    QTest::newRow("spreadsheet, no") << "excel" << int(QMessageBox::No);
    QTest::newRow("pdf, yes") << "pdf" << int(QMessageBox::Yes);
    QTest::newRow("pdf, no") << "pdf" << int(QMessageBox::No);
}

// With No the old bytes must stay and no further box may come. With Yes the new file takes its
// place and the closing box gets the default Ok, since only one answer is queued.
void TestReportExports::overwriteQuestion() {
    QFETCH(QString, route);
    QFETCH(int, answer);
    exporting::setOfficeProgram({});
    const QString path =
        out_->filePath(QStringLiteral("existente.") + (route == u"pdf" ? "pdf" : "xlsx"));
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("velho");
    old.close();
    Boxes boxes;
    boxes.answers = {QMessageBox::StandardButton(answer)};
    db::Query q;
    openProducts(q, 3);
    ReportExports exports;
    fixture::Listing listing(q);
    if (route == u"pdf")
        exports.exportar_pdf(listing.report, path);
    else
        exports.exportar_excel(q, path, 0);

    QCOMPARE(boxes.shown.at(0).text, OverwriteText);
    QCOMPARE(boxes.shown.at(0).icon, MessageIcon::Warning);
    QCOMPARE(boxes.shown.at(0).buttons, QMessageBox::Yes | QMessageBox::No);
    QVERIFY(old.open(QIODevice::ReadOnly));
    const QByteArray now = old.readAll();
    if (answer == QMessageBox::No) {
        QCOMPARE(boxes.shown.size(), size_t(1));
        QCOMPARE(now, QByteArray("velho"));
    } else {
        QCOMPARE(boxes.texts(), (QStringList{OverwriteText, ExportedText}));
        // A PDF begins with "%PDF" and a workbook is a zip archive, which begins with "PK".
        QVERIFY(now.startsWith(route == u"pdf" ? "%PDF" : "PK"));
    }
    QCOMPARE(filesIn(out_->path()), QStringList{QFileInfo(path).fileName()});
}

void TestReportExports::pdfReadsBack() {
    Boxes boxes;
    db::Query q;
    openProducts(q, 3);
    fixture::Listing listing(q);
    // Set to the screen first, so that finding PdfFile afterwards shows that the export changed
    // it.
    listing.report.setDevice(report::DeviceType::Screen);
    ReportExports exports;
    const QString path = out_->filePath(QStringLiteral("estoque.pdf"));
    exports.exportar_pdf(listing.report, path);

    QCOMPARE(boxes.texts(), QStringList{ExportedText});
    const QString text = pdfText(path);
    QVERIFY2(text.contains(QStringLiteral("Estoque Físico Valorizado")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("Lombo com osso extra")));
    // The weight 8.25 as the report prints it, with three decimals and the comma from init.
    QVERIFY(text.contains(QStringLiteral("8,250")));
    // The report keeps the PDF settings.
    QCOMPARE(listing.report.device(), report::DeviceType::PdfFile);
    QCOMPARE(listing.report.outputFileName, path);
    QCOMPARE(listing.report.showPrintDialog, false);
    // Other users must be able to read the file. One made through a temporary file can easily end
    // up readable by its owner alone.
    QCOMPARE(QFileInfo(path).permissions() & QFile::ReadOther, QFile::ReadOther);
}

// As with exportar_excel, the error goes to the caller, with no box shown and no file left behind.
void TestReportExports::pdfFailingFolderPropagates() {
    Boxes boxes;
    db::Query q;
    openProducts(q, 3);
    fixture::Listing listing(q);
    ReportExports exports;
    const QString path = out_->filePath(QStringLiteral("nao-existe/estoque.pdf"));
    QVERIFY_THROWS_EXCEPTION(Error, exports.exportar_pdf(listing.report, path));
    QVERIFY(boxes.shown.empty());
    QVERIFY(filesIn(out_->path()).isEmpty());
}

QTEST_MAIN(TestReportExports)
#include "tst_reportexports.moc"
