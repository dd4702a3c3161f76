// Workbook writing on libxlsxwriter, constant-memory mode, into an output file committed when
// the workbook is complete.
#include "forms/base/XlsxFile.h"

#include "core/Errors.h"
#include "core/FormatSettings.h"
#include "core/OutputFile.h"

#include <QDir>
#include <cmath>
#include <xlsxwriter.h>

namespace qelta::exporting {

namespace {

// Day number of 1 March 1900, the first day both calendars number alike.
constexpr double FirstSharedDay = 61;

} // namespace

QString cellName(int row, int column) {
    QString letters;
    for (int c = column + 1; c > 0; c = (c - 1) / 26)
        letters.prepend(QChar(u'A' + (c - 1) % 26));
    return letters + QString::number(row + 1);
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
    OutputFile file;
    lxw_workbook* workbook = nullptr;
    lxw_worksheet* data = nullptr;
    lxw_format* dateFormat = nullptr;
    lxw_format* dateTimeFormat = nullptr;
    QString dataSheetName;
    std::vector<CutCell> cut;

    explicit State(const QString& target)
        : file(target) {}
    // Closing writes the file; an abandoned workbook, also one whose constructor failed on a
    // sheet's name, is closed into the temporary file, which the output file then removes.
    ~State() {
        if (workbook)
            workbook_close(workbook);
    }
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    void check(lxw_error result, int row, int column) const {
        if (result == LXW_NO_ERROR)
            return;
        throw Error(QStringLiteral("Célula %1 (linha %2, coluna %3): %4")
                        .arg(cellName(row, column))
                        .arg(row + 1)
                        .arg(column + 1)
                        .arg(QString::fromUtf8(lxw_strerror(result))));
    }
};

XlsxFile::XlsxFile(const QString& target, const QStringList& sheetNames)
    : d(std::make_unique<State>(target)) {
    const QByteArray path = QFile::encodeName(d->file.pathForWriting());
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.use_zip64 = LXW_TRUE; // a large export may pass 4 GB uncompressed
    d->workbook = workbook_new_opt(path.constData(), &options);
    if (!d->workbook)
        throw Error(QStringLiteral("Sem memória para a planilha"));
    for (const QString& name : sheetNames) {
        const QByteArray utf8 = name.toUtf8();
        lxw_worksheet* sheet = workbook_add_worksheet(d->workbook, utf8.constData());
        if (!sheet)
            throw Error(QStringLiteral("Nome de planilha inválido: \"%1\"").arg(name));
        if (!d->data)
            d->data = sheet;
    }
    d->dataSheetName = sheetNames.isEmpty() ? QStringLiteral("Sheet1") : sheetNames.first();
    if (!d->data)
        d->data = workbook_add_worksheet(d->workbook, nullptr);
    d->dateFormat = workbook_add_format(d->workbook);
    format_set_num_format(d->dateFormat, "dd/mm/yyyy");
    d->dateTimeFormat = workbook_add_format(d->workbook);
    format_set_num_format(d->dateTimeFormat, "dd/mm/yyyy hh:mm:ss");
}

XlsxFile::~XlsxFile() = default;

void XlsxFile::writeText(int row, int column, const QString& text) {
    const QStringView fitted = fitToCell(text);
    if (fitted.size() < text.size())
        d->cut.push_back({d->dataSheetName, row, column, text.size()});
    const QByteArray utf8 = fitted.toUtf8();
    d->check(worksheet_write_string(d->data, lxw_row_t(row), lxw_col_t(column), utf8.constData(),
                                    nullptr),
             row, column);
}

void XlsxFile::writeNumber(int row, int column, double value) {
    if (!std::isfinite(value)) {
        writeText(row, column, floatToStr(value));
        return;
    }
    d->check(worksheet_write_number(d->data, lxw_row_t(row), lxw_col_t(column), value, nullptr),
             row, column);
}

void XlsxFile::writeDateTime(int row, int column, DateTime value) {
    const double serial = workbookSerial(value);
    if (serial < 0 || !std::isfinite(value)) {
        writeText(row, column, dateTimeToStr(value));
        return;
    }
    lxw_format* format = value == std::floor(value) ? d->dateFormat : d->dateTimeFormat;
    d->check(worksheet_write_number(d->data, lxw_row_t(row), lxw_col_t(column), serial, format),
             row, column);
}

void XlsxFile::setColumnWidth(int column, double characters) {
    d->check(
        worksheet_set_column(d->data, lxw_col_t(column), lxw_col_t(column), characters, nullptr), 0,
        column);
}

void XlsxFile::commit() {
    lxw_workbook* workbook = d->workbook;
    d->workbook = nullptr;
    const lxw_error result = workbook_close(workbook);
    if (result != LXW_NO_ERROR)
        throw Error(QStringLiteral("Não foi possível gravar a planilha \"%1\": %2")
                        .arg(QDir::toNativeSeparators(d->file.target()),
                             QString::fromUtf8(lxw_strerror(result))));
    d->file.commit();
}

const std::vector<CutCell>& XlsxFile::cutCells() const {
    return d->cut;
}

} // namespace qelta::exporting
