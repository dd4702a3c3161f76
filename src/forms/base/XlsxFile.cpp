// Workbook writing on libxlsxwriter, constant-memory mode, into an output file committed when
// the workbook is complete.
#include "forms/base/XlsxFile.h"

#include "forms/base/XlsxReadBack.h"

#include "core/Errors.h"
#include "core/FormatSettings.h"
#include "core/OutputFile.h"

#include <QDir>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <xlsxwriter.h>

namespace qelta::exporting {

namespace {

// Day number of 1 March 1900, the first day both calendars number alike.
constexpr double FirstSharedDay = 61;

// Closes the workbook and the row files the library leaves open. In constant-memory mode each
// sheet keeps its rows in a temporary file that the library closes only when it copies rows out
// of it: the file of a sheet that got no row, and every sheet's file when the workbook itself
// could not be created, would stay open for the life of the process (one descriptor per export
// in a host that runs for days).
lxw_error closeWorkbook(lxw_workbook* workbook, const std::vector<lxw_worksheet*>& sheets) {
    // Closing a workbook without sheets adds a default one, and the library goes on with a null
    // sheet when that fails as the first one did (no descriptor left): such a workbook is freed.
    if (workbook->num_sheets == 0) {
        lxw_workbook_free(workbook);
        return LXW_ERROR_CREATING_TMPFILE;
    }
    std::vector<FILE*> rowFiles, unread;
    for (lxw_worksheet* sheet : sheets) {
        if (!sheet->optimize_tmpfile)
            continue;
        rowFiles.push_back(sheet->optimize_tmpfile);
        if (sheet->dim_rowmin == LXW_ROW_MAX)
            unread.push_back(sheet->optimize_tmpfile);
    }
    const lxw_error result = workbook_close(workbook);
    for (FILE* file : result == LXW_ERROR_CREATING_XLSX_FILE ? rowFiles : unread)
        std::fclose(file);
    return result;
}

// Why a sheet could not be added: a name the workbook refuses, or the system's reason (its row
// file could not be created; no reason given is a failed allocation).
QString sheetRefused(lxw_workbook* workbook, const QString& name, int systemError) {
    if (workbook_validate_sheet_name(workbook, name.toUtf8().constData()) != LXW_NO_ERROR)
        return QStringLiteral("Nome de planilha inválido: \"%1\"").arg(name);
    return QStringLiteral("Não foi possível criar a folha \"%1\" da planilha: %2")
        .arg(name, QString::fromLocal8Bit(std::strerror(systemError ? systemError : ENOMEM)));
}

// The system's reason for a failed write, when errno gives one.
QString writeFailure(int systemError) {
    return systemError ? QString::fromLocal8Bit(std::strerror(systemError))
                       : QStringLiteral("erro de escrita");
}

// What the read-back must find in each sheet: the number of its last row, 0 for none.
LastRows lastRowsOf(const std::vector<lxw_worksheet*>& sheets) {
    LastRows rows;
    for (const lxw_worksheet* sheet : sheets)
        rows.push_back(sheet->dim_rowmin == LXW_ROW_MAX ? 0 : int(sheet->dim_rowmax) + 1);
    return rows;
}

// The first sheet whose row file did not take all its rows, with the system's reason; empty
// when all did. The library writes rows there without checking, and copies the file into the
// sheet at the close whatever it holds: a full temporary folder loses rows from a well-formed
// sheet. Flushes what is still buffered, so the check covers every row but the last, which the
// close itself writes (the read-back checks that one).
QString unwrittenRows(const std::vector<lxw_worksheet*>& sheets, const QStringList& names,
                      const QString& folder) {
    for (size_t i = 0; i < sheets.size(); ++i) {
        FILE* rows = sheets[i]->optimize_tmpfile;
        errno = 0;
        if (rows && (std::fflush(rows) != 0 || std::ferror(rows)))
            return QStringLiteral("as linhas da folha \"%1\" não couberam na pasta temporária "
                                  "\"%2\": %3")
                .arg(names.value(int(i)), folder, writeFailure(errno));
    }
    return {};
}

// Why closing failed, with the system's reason when the failure was a file's.
QString closeFailure(lxw_error result, int systemError) {
    const QString library = QString::fromUtf8(lxw_strerror(result));
    const bool fileError = result == LXW_ERROR_CREATING_XLSX_FILE ||
                           result == LXW_ERROR_CREATING_TMPFILE ||
                           result == LXW_ERROR_READING_TMPFILE ||
                           (result >= LXW_ERROR_ZIP_FILE_OPERATION && result <= LXW_ERROR_ZIP_CLOSE);
    return fileError && systemError ? library + QStringLiteral(" (%1)").arg(writeFailure(systemError))
                                    : library;
}

} // namespace

QString columnName(int column) {
    QString letters;
    for (int c = column + 1; c > 0; c = (c - 1) / 26)
        letters.prepend(QChar(u'A' + (c - 1) % 26));
    return letters;
}

QString cellName(int row, int column) {
    return columnName(column) + QString::number(row + 1);
}

QString workbookNumberFormat(const QString& displayFormat, bool blankWhenZero) {
    QStringList sections = displayFormat.split(u';');
    for (QString& section : sections) {
        // "#,0" groups thousands in the report's formats; the workbook wants the group spelt out.
        const qsizetype at = section.indexOf(QLatin1StringView("#,0"));
        if (at >= 0 && !section.contains(QLatin1StringView("#,##0")))
            section.replace(at, 3, QStringLiteral("#,##0"));
    }
    if (blankWhenZero) {
        if (sections.size() == 1)
            sections << u'-' + sections.first();
        if (sections.size() == 2)
            sections << QString();
    }
    return sections.join(u';');
}

QStringView fitToCell(QStringView text) {
    if (text.size() <= MaxCellText)
        return text;
    const qsizetype end =
        text.at(MaxCellText - 1).isHighSurrogate() ? MaxCellText - 1 : MaxCellText;
    return text.first(end);
}

double workbookSerial(DateTime value) {
    if (value >= FirstSharedDay)
        return value;
    return value >= 1 ? value - 1 : -1;
}

struct XlsxFile::State {
    std::unique_ptr<OutputFile> owned;
    OutputFile* file = nullptr;
    lxw_workbook* workbook = nullptr;
    // The folder of the library's temporary files, named to it so that a message can name it.
    QByteArray temporaryFolder;
    std::vector<lxw_worksheet*> sheets;
    QStringList sheetNames;
    // The last row written in each sheet: constant-memory mode cannot go back to an earlier one.
    std::vector<int> lastRows;
    lxw_format* dateFormat = nullptr;
    lxw_format* dateTimeFormat = nullptr;
    std::vector<std::pair<CellFormat, lxw_format*>> formats;
    std::vector<CutCell> cut;

    // Closing writes the file; an abandoned workbook, also one whose constructor failed on a
    // sheet's name, is closed into the temporary file, which the output file then removes.
    ~State() {
        if (workbook)
            closeWorkbook(workbook, sheets);
    }
    State() = default;
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    void check(lxw_error result, int row, int column, int sheet = 0) const {
        if (result == LXW_NO_ERROR)
            return;
        throw Error(QStringLiteral("Planilha \"%5\", célula %1 (linha %2, coluna %3): %4")
                        .arg(cellName(row, column))
                        .arg(row + 1)
                        .arg(column + 1)
                        .arg(QString::fromUtf8(lxw_strerror(result)), sheetNames.value(sheet)));
    }

    // Rows of a sheet come in order; an earlier one would be lost (or worse) in this mode. A
    // cell outside the sheet is refused here, before the library sees it: it lets an empty text
    // there pass as written. Refused, it does not hold back the rows that still fit.
    void reach(int sheet, int row, int column) {
        int& last = lastRows[size_t(sheet)];
        if (row < last || row < 0 || row >= int(LXW_ROW_MAX) || column < 0 ||
            column >= int(LXW_COL_MAX))
            check(LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE, row, column, sheet);
        last = row;
    }
};

XlsxFile::XlsxFile(const QString& target, const QStringList& sheetNames)
    : d(std::make_unique<State>()) {
    d->owned = std::make_unique<OutputFile>(target);
    d->file = d->owned.get();
    open(sheetNames);
}

XlsxFile::XlsxFile(OutputFile& output, const QStringList& sheetNames)
    : d(std::make_unique<State>()) {
    d->file = &output;
    open(sheetNames);
}

void XlsxFile::open(const QStringList& sheetNames) {
    const QByteArray path = QFile::encodeName(d->file->pathForWriting());
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.use_zip64 = LXW_TRUE; // a large export may pass 4 GB uncompressed
    d->temporaryFolder = QFile::encodeName(QDir::tempPath());
    options.tmpdir = d->temporaryFolder.data();
    d->workbook = workbook_new_opt(path.constData(), &options);
    if (!d->workbook)
        throw Error(QStringLiteral("Sem memória para a planilha"));
    // No name given: one sheet under the library's default name.
    const bool named = !sheetNames.isEmpty();
    for (const QString& name : named ? sheetNames : QStringList{QStringLiteral("Sheet1")}) {
        const QByteArray utf8 = name.toUtf8();
        errno = 0;
        lxw_worksheet* sheet =
            workbook_add_worksheet(d->workbook, named ? utf8.constData() : nullptr);
        if (!sheet)
            throw Error(sheetRefused(d->workbook, name, errno));
        d->sheets.push_back(sheet);
        d->sheetNames << name;
    }
    d->lastRows.assign(d->sheets.size(), 0);
    d->dateFormat = workbook_add_format(d->workbook);
    format_set_num_format(d->dateFormat, "dd/mm/yyyy");
    d->dateTimeFormat = workbook_add_format(d->workbook);
    format_set_num_format(d->dateTimeFormat, "dd/mm/yyyy hh:mm:ss");
}

XlsxFile::~XlsxFile() = default;

XlsxSheet XlsxFile::sheet(int index) {
    if (index < 0 || index >= int(d->sheets.size()))
        throw Error(QStringLiteral("A planilha não tem a folha %1").arg(index + 1));
    return XlsxSheet(*this, index);
}

lxw_format* XlsxFile::format(const CellFormat& wanted) {
    for (const auto& [known, format] : d->formats)
        if (known.numberFormat == wanted.numberFormat && known.bold == wanted.bold)
            return format;
    lxw_format* format = workbook_add_format(d->workbook);
    if (!wanted.numberFormat.isEmpty())
        format_set_num_format(format, wanted.numberFormat.toUtf8().constData());
    if (wanted.bold)
        format_set_bold(format);
    d->formats.emplace_back(wanted, format);
    return format;
}

void XlsxFile::writeText(int row, int column, const QString& text) {
    sheet(0).writeText(row, column, text);
}

void XlsxFile::writeNumber(int row, int column, double value) {
    sheet(0).writeNumber(row, column, value);
}

void XlsxFile::writeDateTime(int row, int column, DateTime value) {
    sheet(0).writeDateTime(row, column, value);
}

void XlsxFile::setColumnWidth(int column, double characters) {
    sheet(0).setColumnWidth(column, characters);
}

lxw_worksheet* XlsxSheet::handle() const {
    return file_->d->sheets[size_t(index_)];
}

const QString& XlsxSheet::name() const {
    return file_->d->sheetNames.at(index_);
}

void XlsxSheet::writeText(int row, int column, const QString& text, lxw_format* format) {
    XlsxFile::State& d = *file_->d;
    d.reach(index_, row, column);
    const QStringView fitted = fitToCell(text);
    if (fitted.size() < text.size())
        d.cut.push_back({name(), row, column, text.size()});
    const QByteArray utf8 = fitted.toUtf8();
    d.check(worksheet_write_string(handle(), lxw_row_t(row), lxw_col_t(column), utf8.constData(),
                                   format),
            row, column, index_);
}

void XlsxSheet::writeNumber(int row, int column, double value, lxw_format* format) {
    if (!std::isfinite(value)) {
        writeText(row, column, floatToStr(value), format);
        return;
    }
    file_->d->reach(index_, row, column);
    file_->d->check(
        worksheet_write_number(handle(), lxw_row_t(row), lxw_col_t(column), value, format), row,
        column, index_);
}

void XlsxSheet::writeDateTime(int row, int column, DateTime value) {
    const double serial = workbookSerial(value);
    if (serial < 0 || !std::isfinite(value)) {
        writeText(row, column, dateTimeToStr(value));
        return;
    }
    XlsxFile::State& d = *file_->d;
    lxw_format* format = value == std::floor(value) ? d.dateFormat : d.dateTimeFormat;
    writeNumber(row, column, serial, format);
}

void XlsxSheet::writeFormula(int row, int column, const QString& formula, double result,
                             lxw_format* format) {
    XlsxFile::State& d = *file_->d;
    d.reach(index_, row, column);
    const QByteArray utf8 = formula.toUtf8();
    d.check(worksheet_write_formula_num(handle(), lxw_row_t(row), lxw_col_t(column),
                                        utf8.constData(), format,
                                        std::isfinite(result) ? result : 0),
            row, column, index_);
}

void XlsxSheet::setRowLevel(int row, int level, lxw_format* format) {
    XlsxFile::State& d = *file_->d;
    d.reach(index_, row, 0);
    lxw_row_col_options options{};
    options.level = uint8_t(std::clamp(level, 0, 7));
    d.check(worksheet_set_row_opt(handle(), lxw_row_t(row), LXW_DEF_ROW_HEIGHT, format, &options),
            row, 0, index_);
}

void XlsxSheet::setColumnWidth(int column, double characters, lxw_format* format) {
    file_->d->check(
        worksheet_set_column(handle(), lxw_col_t(column), lxw_col_t(column), characters, format), 0,
        column, index_);
}

void XlsxSheet::freezeRows(int rows) {
    worksheet_freeze_panes(handle(), lxw_row_t(rows), 0);
}

void XlsxSheet::autofilter(int firstRow, int firstColumn, int lastRow, int lastColumn) {
    file_->d->check(worksheet_autofilter(handle(), lxw_row_t(firstRow), lxw_col_t(firstColumn),
                                         lxw_row_t(lastRow), lxw_col_t(lastColumn)),
                    lastRow, lastColumn, index_);
}

namespace {

void setRange(lxw_chart_series* series, const CellRange& range, bool categories) {
    const QByteArray sheet = range.sheet.toUtf8();
    (categories ? chart_series_set_categories : chart_series_set_values)(
        series, sheet.constData(), lxw_row_t(range.firstRow), lxw_col_t(range.firstColumn),
        lxw_row_t(range.lastRow), lxw_col_t(range.lastColumn));
}

} // namespace

void XlsxSheet::insertChart(int row, int column, const Chart& chart, double xScale, double yScale) {
    const bool pie = chart.kind == ChartKind::Pie;
    const bool stacked = chart.kind == ChartKind::StackedBar;
    lxw_chart* drawn = workbook_add_chart(
        file_->d->workbook, pie ? LXW_CHART_PIE : stacked ? LXW_CHART_BAR_STACKED : LXW_CHART_COLUMN);
    if (!drawn)
        throw Error(QStringLiteral("Sem memória para o gráfico \"%1\"").arg(chart.title));
    chart_title_set_name(drawn, chart.title.toUtf8().constData());
    const QByteArray valueFormat = chart.valueFormat.toUtf8();
    // A bar chart lies on its side: its values run along the x axis.
    if (!pie && !valueFormat.isEmpty())
        chart_axis_set_num_format(stacked ? drawn->x_axis : drawn->y_axis,
                                  valueFormat.constData());
    chart_legend_set_position(drawn, pie ? LXW_CHART_LEGEND_RIGHT : LXW_CHART_LEGEND_BOTTOM);
    for (const Chart::Series& s : chart.series) {
        lxw_chart_series* series = chart_add_series(drawn, nullptr, nullptr);
        setRange(series, s.categories, true);
        setRange(series, s.values, false);
        chart_series_set_name(series, s.name.toUtf8().constData());
        if (pie) {
            chart_series_set_labels(series);
            chart_series_set_labels_options(series, LXW_FALSE, LXW_FALSE, LXW_FALSE);
            chart_series_set_labels_percentage(series);
        }
    }
    lxw_chart_options options{};
    options.x_scale = xScale;
    options.y_scale = yScale;
    file_->d->check(
        worksheet_insert_chart_opt(handle(), lxw_row_t(row), lxw_col_t(column), drawn, &options),
        row, column, index_);
}

// Closes the workbook and reads it back before it takes the target's place: the library does
// not check its writes to the temporary folder, and a full one would give a workbook with rows
// or parts missing.
void XlsxFile::commit() {
    lxw_workbook* workbook = d->workbook;
    d->workbook = nullptr;
    const QString folder = QDir::toNativeSeparators(QFile::decodeName(d->temporaryFolder));
    const LastRows lastRows = lastRowsOf(d->sheets);
    QString fault = unwrittenRows(d->sheets, d->sheetNames, folder);
    errno = 0;
    const lxw_error result = closeWorkbook(workbook, d->sheets);
    if (fault.isEmpty() && result != LXW_NO_ERROR)
        fault = closeFailure(result, errno);
    if (fault.isEmpty()) {
        fault = incompleteWorkbookPart(d->file->pathForWriting(), lastRows);
        if (!fault.isEmpty())
            fault += QStringLiteral(" (a pasta temporária \"%1\" está cheia ou recusou a escrita)")
                         .arg(folder);
    }
    if (!fault.isEmpty())
        throw Error(QStringLiteral("Não foi possível gravar a planilha \"%1\": %2")
                        .arg(QDir::toNativeSeparators(d->file->target()), fault));
    if (d->owned)
        d->owned->commit();
}

const std::vector<CutCell>& XlsxFile::cutCells() const {
    return d->cut;
}

} // namespace qelta::exporting
