// The report form's spreadsheet and PDF exports.
#include "forms/base/ReportExports.h"

#include "core/Errors.h"
#include "core/FormatSettings.h"
#include "db/Query.h"
#include "forms/base/OfficeProgram.h"
#include "forms/base/SpreadsheetApplication.h"
#include "module/MessageService.h"
#include "report/Report.h"

#include <QDir>
#include <QFileInfo>
#include <vector>

using qelta::module::MessageIcon;
using qelta::module::MessageService;

namespace qelta::exporting {

namespace {

// Shared by exportar_excel and exportar_pdf; exportar_excel2 ends with a question of its own
// instead.
const QString ExportedMessage = QStringLiteral("Relatório exportado com sucesso");
const QString DataSheetName = QStringLiteral("Relatório");

// Cut cells a box names one by one; the rest it counts.
constexpr size_t ListedCutCells = 20;

QString cutCellLine(const CutCell& cell) {
    return QStringLiteral("Planilha \"%1\", célula %2: %3 caracteres")
        .arg(cell.sheet, cellName(cell.row, cell.column))
        .arg(cell.length);
}

// With 25 cut cells the box lists 20 and ends with "... e mais 5 células."; with 21 the last line
// says "1 célula".
QString cutCellsText(const std::vector<CutCell>& cells) {
    QStringList lines{QStringLiteral("Alguns textos passavam do limite de %1 caracteres de uma "
                                     "célula e foram cortados nesse limite:")
                          .arg(MaxCellText)};
    for (size_t i = 0; i < cells.size() && i < ListedCutCells; ++i)
        lines << cutCellLine(cells[i]);
    // The sizes are unsigned, so the subtraction is made only when there are more cells than the
    // limit; otherwise it would wrap to a huge count. A rest of 0 adds no line.
    if (const size_t rest = cells.size() > ListedCutCells ? cells.size() - ListedCutCells : 0)
        lines << QStringLiteral("... e mais %1 %2.")
                     .arg(rest)
                     .arg(rest == 1 ? QStringLiteral("célula") : QStringLiteral("células"));
    return lines.join(u'\n');
}

// Once, after the file is written: the export went through, and these cells hold less than
// their texts.
void warnCutCells(const std::vector<CutCell>& cells) {
    if (!cells.empty())
        MessageService::messageDlg(cutCellsText(cells), MessageIcon::Warning);
}

// One data row of the direct workbook: the cell type follows the field's data type.
void writeTypedCell(XlsxFile& file, int row, int column, const db::Field& field) {
    switch (field.dataType()) {
    case db::FieldType::Float:
        file.writeNumber(row, column, field.asFloat());
        return;
    case db::FieldType::Integer:
        file.writeNumber(row, column, field.asInteger());
        return;
    case db::FieldType::Date:
    case db::FieldType::DateTime:
        // A missing date stays an empty cell: day 0 would show as a date of 1899 that no one
        // entered.
        if (!field.isNull())
            file.writeDateTime(row, column, field.asDateTime());
        return;
    // Any other type goes in as the text the field displays, so a text field holding 0012 stays
    // text here, while writeValueCell would make it a number.
    default:
        file.writeText(row, column, field.displayText());
        return;
    }
}

// Headings go to row 0 and records from row 1 on. The query must already stand on its first
// record, because the loop runs from wherever the cursor is. The field pointers are taken once and
// read again after each next(), which relies on the query keeping the same field objects while it
// moves.
void fillDataSheet(XlsxFile& file, db::Query& query) {
    std::vector<const db::Field*> fields;
    for (int c = 0; c < query.fieldCount(); ++c) {
        fields.push_back(&query.field(c));
        file.writeText(0, c, fields.back()->displayLabel());
    }
    // The sheet row and the cursor advance together; an empty query leaves a sheet with headings
    // only.
    for (int row = 1; !query.eof(); ++row, query.next())
        for (int c = 0; c < int(fields.size()); ++c)
            writeTypedCell(file, row, c, *fields[size_t(c)]);
}

// The cell the spreadsheet program gets for a value: a number when its text reads as one under
// the locale, else a date when it reads as one, else the text.
void writeValueCell(SpreadsheetApplication& sheet, int row, int column, const db::Field& field) {
    // The text only decides the kind of cell; the value written comes from asFloat() or
    // asDateTime(). The number is tried first, so a text that reads both ways becomes a number,
    // and so does a text field whose content is all digits.
    const QString text = field.asString();
    double number = 0;
    DateTime date = 0;
    if (tryStrToFloat(text, number))
        sheet.setNumber(row, column, field.asFloat());
    else if (tryStrToDateTime(text, date))
        sheet.setDateTime(row, column, field.asDateTime());
    else
        sheet.setText(row, column, text);
}

// Widths only grow: to the text's length plus a margin when the column is narrower.
void widenFor(SpreadsheetApplication& sheet, int column, const QString& text, int margin) {
    // In a column 10 wide, a text of 14 characters with margin 3 sets 17; a later text of 17 or
    // fewer leaves the width alone.
    if (sheet.columnWidth(column) < text.size())
        sheet.setColumnWidth(column, text.size() + margin);
}

// Rows and columns count from 1 here, unlike fillDataSheet. The headings are written during the
// pass over the first record, so an empty query writes no cell at all. Columns are taken from the
// query's first field on; a smaller count leaves out the last fields.
void fillApplicationSheet(SpreadsheetApplication& sheet, db::Query& query, int columns) {
    for (int j = 1; !query.eof(); ++j, query.next()) {
        for (int i = 1; i <= columns; ++i) {
            const db::Field& field = query.field(i - 1);
            if (j == 1) {
                widenFor(sheet, i, field.displayLabel(), 3);
                sheet.setText(1, i, field.displayLabel());
            }
            // Measured on the field's raw value rather than on the text written below; a null
            // value never widens its column.
            if (!field.isNull())
                widenFor(sheet, i, field.value().toString(), 10);
            // Row 1 holds the headings, so record 1 goes to row 2.
            writeValueCell(sheet, j + 1, i, field);
        }
    }
}

} // namespace

bool confirmaSobrescrever(const QString& caminho) {
    if (!QFileInfo::exists(caminho))
        return true;
    // Any answer but No lets the export go on.
    return MessageService::messageDlg(QStringLiteral("O Arquivo informado já existe. \n"
                                                     "Deseja sobrescrever o arquivo existente?"),
                                      MessageIcon::Warning,
                                      QMessageBox::Yes | QMessageBox::No) != QMessageBox::No;
}

// Collects the cells in a SpreadsheetApplication, which writes no file until saveAs(). An error is
// not caught here: it reaches the caller, and the success box is not shown.
void ReportExports::exportar_excel(db::Query& Q_Registro, const QString& caminho,
                                   int NumeroTotalColunas) {
    if (!confirmaSobrescrever(caminho))
        return;
    SpreadsheetApplication excel;
    // A new instance starts without a workbook, and its cell operations throw until one is added.
    if (excel.workbookCount() == 0)
        excel.addWorkbook();
    // Zero asks for all the query's fields.
    if (NumeroTotalColunas == 0)
        NumeroTotalColunas = Q_Registro.fieldCount();
    {
        // The filling loop starts at the current record, so without this the records already
        // passed would be missing from the sheet.
        Q_Registro.first();
        // Lasts to the end of this block, so the form has its normal cursor back before saving
        // starts, and also when the filling throws.
        WaitCursor wait(form_);
        fillApplicationSheet(excel, Q_Registro, NumeroTotalColunas);
    }
    excel.saveAs(caminho);
    // Read after saveAs(), which empties the list and fills it again for this file.
    const std::vector<CutCell> cut = excel.cutCells();
    excel.quit();
    warnCutCells(cut);
    MessageService::messageDlg(ExportedMessage, MessageIcon::Information);
}

// Unlike the other two exports, a failure here ends in a message box and a plain return, so the
// caller cannot tell from the call whether the file was written.
void ReportExports::exportar_excel2(db::Query& Q_Registro, const QString& caminho) {
    std::vector<CutCell> cut;
    try {
        // XLS outlives the call, so sheet 0 may still hold the previous export. It is cleared
        // first, and the name and the new rows are meant for that sheet whatever sheets have piled
        // up behind it.
        XLS.clearSheet(0);
        XLS.setFileName(caminho);
        XLS.addSheet();
        XLS.renameSheet(0, DataSheetName);
        Q_Registro.first();
        // The file exists only as the callback's argument, so its list of cut cells is copied out
        // before the callback ends.
        XLS.save([&](XlsxFile& file) {
            fillDataSheet(file, Q_Registro);
            cut = file.cutCells();
        });
    } catch (const std::exception& error) {
        MessageService::messageDlg(
            QStringLiteral("Erro ao Gerar Arquivo! Por favor verifique se esta instalado "
                           "o programa: Office ou OpenOffice.\n") +
                messageOf(error),
            MessageIcon::Information);
        // Nothing was exported, so neither the cut-cell warning nor the offer to open the file may
        // follow.
        return;
    }
    warnCutCells(cut);
    // Asked outside the try block, so trouble in opening the sheet is not reported as a failed
    // export. Only Yes opens it.
    if (MessageService::show({QStringLiteral("Exportação concluída! \n"
                                             "Deseja visualizar a planilha?"),
                              QStringLiteral(".:: Processo Concluído ::."), MessageIcon::Question,
                              QMessageBox::Yes | QMessageBox::No}) == QMessageBox::Yes)
        abrir_planilha(XLS.fileName());
}

// The device, the file name and the switched-off dialog must be set before print(). They are not
// put back afterwards, so the caller's report keeps them.
void ReportExports::exportar_pdf(report::Report& ppRelatorio, const QString& caminho) {
    if (!confirmaSobrescrever(caminho))
        return;
    ppRelatorio.setDevice(report::DeviceType::PdfFile);
    ppRelatorio.outputFileName = caminho; // the engine writes it complete or not at all
    ppRelatorio.showPrintDialog = false;
    ppRelatorio.print();
    MessageService::messageDlg(ExportedMessage, MessageIcon::Information);
}

// Each failed attempt throws and its empty catch lets control fall to the next one; a success
// returns at once. The warning is reached only when both have failed, and the causes they gave are
// not shown.
void ReportExports::abrir_planilha(const QString& arquivo) {
    try {
        abrir_excel(arquivo);
        return;
    } catch (const std::exception&) {
    }
    try {
        abrir_openoffice(arquivo);
        return;
    } catch (const std::exception&) {
    }
    MessageService::show({QStringLiteral("Não foi possível iniciar o Microsoft Excel ou o "
                                         "OpenOffice.\n"
                                         "Verifique se algum destes softwares estão instalado!"),
                          QStringLiteral(".:: Advertência ::."), MessageIcon::Warning,
                          QMessageBox::Ok});
}

void ReportExports::abrir_excel(const QString& arquivo) {
    const QString program = officeProgram();
    if (program.isEmpty())
        throw Error(QStringLiteral("O LibreOffice não está instalado"));
    // The path is made absolute so that it does not depend on the working directory of the program
    // started.
    if (!startDetached(program, {QStringLiteral("--calc"), QFileInfo(arquivo).absoluteFilePath()}))
        throw Error(QStringLiteral("Não foi possível iniciar o LibreOffice (%1)").arg(program));
}

void ReportExports::abrir_openoffice(const QString& arquivo) {
    // A file URL needs a full path; a bare "vendas.xlsx" would not say which folder it is in.
    const QUrl url = QUrl::fromLocalFile(QFileInfo(arquivo).absoluteFilePath());
    if (!openWithDesktop(url))
        throw Error(QStringLiteral("Nenhum programa da área de trabalho abriu \"%1\"")
                        .arg(QDir::toNativeSeparators(arquivo)));
}

} // namespace qelta::exporting
