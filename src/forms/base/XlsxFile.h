// XlsxFile: one Office Open XML workbook written in a single pass through libxlsxwriter in its
// constant-memory mode: rows of every sheet go to disk as they are written, so memory stays flat
// however many rows an export has. Within a sheet, cells must come row by row in order (a row's
// outline level before its cells); sheets may be written in turns. Besides plain cells a sheet
// takes number formats, formulas with the result they computed to, an outline, a frozen header,
// an autofilter and charts over its own cells. The file is written beside its target under a
// temporary name and takes the target's place only in commit(), so a failed export leaves the
// target untouched; or it goes into an OutputFile its caller commits with others.
#pragma once

#include "core/DateTime.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <memory>
#include <vector>

struct lxw_format;
struct lxw_worksheet;

namespace qelta {
class OutputFile;
}

namespace qelta::exporting {

// Excel's width of a column no one has set, in characters of the default font.
constexpr double DefaultColumnWidth = 8.43;
// Rows and columns a worksheet can hold.
constexpr int MaxRows = 1048576;
constexpr int MaxColumns = 16384;
// Characters a cell's text can hold, counted as the spreadsheet counts them: in UTF-16 code
// units, the units Excel stores and its LEN() gives. libxlsxwriter checks the same number in
// code points (LXW_STR_MAX in its worksheet.c, through lxw_utf8_strlen), so it would let a text
// of characters outside the Basic Multilingual Plane through at up to twice the units.
constexpr int MaxCellText = 32767;

// A text cut to fit its cell: where, and its length before the cut (UTF-16 code units).
struct CutCell {
    QString sheet;
    int row = 0;    // from 0
    int column = 0; // from 0
    qsizetype length = 0;
};

// The first MaxCellText units of `text`, or one fewer when the last would be the first half of
// a surrogate pair. Cut before the UTF-8 conversion, so no UTF-8 sequence is split either.
QStringView fitToCell(QStringView text);
// A cell's reference in A1 style (row and column from 0).
QString cellName(int row, int column);
// A column's letters ("A", "AB"), from 0.
QString columnName(int column);
// The workbook's number format for a report's display format ("#,0.000;-#,0.000"): the same
// sections with the thousands separator spelt out, and an empty section for zero when the
// report leaves a zero blank.
QString workbookNumberFormat(const QString& displayFormat, bool blankWhenZero);

// How a cell shows its number: a number format code as the workbook writes it ("#,##0.000")
// and the weight of its font.
struct CellFormat {
    QString numberFormat;
    bool bold = false;
};

// A block of cells of a sheet (rows and columns from 0, last ones included).
struct CellRange {
    QString sheet;
    int firstRow = 0;
    int firstColumn = 0;
    int lastRow = 0;
    int lastColumn = 0;
};

// StackedBar: horizontal bars, one per category, each series a segment of the bar.
enum class ChartKind { Column, Pie, StackedBar };

// A chart drawn from cells of the workbook: each series names its values and the categories
// they belong to, so the chart follows edits of those cells.
struct Chart {
    struct Series {
        QString name;
        CellRange categories;
        CellRange values;
    };
    ChartKind kind = ChartKind::Column;
    QString title;
    QString valueFormat; // number format of the value axis, or of a pie's labels
    std::vector<Series> series;
};

class XlsxFile;

// One sheet of an XlsxFile, a handle valid while the file is open. Each write throws
// qelta::Error naming the cell when the workbook format refuses it (beyond the last row or
// column, or a row before one already written).
class XlsxSheet {
public:
    // A text longer than a cell holds is cut to fitToCell() and listed in the file's cutCells().
    void writeText(int row, int column, const QString& text, lxw_format* format = nullptr);
    void writeNumber(int row, int column, double value, lxw_format* format = nullptr);
    // A date-time cell: the day number as the workbook counts days, shown as a date, or as a
    // date and time when the value has a time of day. Days the workbook cannot count (before
    // 31 December 1899) are written as the date's text.
    void writeDateTime(int row, int column, DateTime value);
    // A formula ("SUBTOTAL(9,F2:F9)", no leading "=") and the value it computes to, kept in the
    // cell for viewers that do not calculate.
    void writeFormula(int row, int column, const QString& formula, double result,
                      lxw_format* format = nullptr);
    // Outline level of a row (0 none, up to 7); called before the row's cells.
    void setRowLevel(int row, int level, lxw_format* format = nullptr);
    void setColumnWidth(int column, double characters, lxw_format* format = nullptr);
    // Rows above `rows` stay in view while the rest scrolls.
    void freezeRows(int rows);
    void autofilter(int firstRow, int firstColumn, int lastRow, int lastColumn);
    // Puts a chart with its top left corner in the cell; `scale` widens and heightens it.
    void insertChart(int row, int column, const Chart& chart, double xScale = 1, double yScale = 1);
    const QString& name() const;

private:
    friend class XlsxFile;
    XlsxSheet(XlsxFile& file, int index)
        : file_(&file)
        , index_(index) {}
    lxw_worksheet* handle() const;
    XlsxFile* file_;
    int index_;
};

class XlsxFile {
public:
    // Opens the workbook for `target` with these sheets, in order. Throws qelta::Error when the
    // target's folder cannot take a new file.
    XlsxFile(const QString& target, const QStringList& sheetNames);
    // Into `output`, which the caller commits (with others); commit() here only finishes the
    // workbook. The output must outlive this file.
    XlsxFile(OutputFile& output, const QStringList& sheetNames);
    ~XlsxFile();
    XlsxFile(const XlsxFile&) = delete;
    XlsxFile& operator=(const XlsxFile&) = delete;

    // The sheet at `index` (from 0, in the order given).
    XlsxSheet sheet(int index);
    // A format shared by the cells that name it; it lives as long as the file.
    lxw_format* format(const CellFormat& format);

    // Cells of the first sheet; rows and columns count from 0. Each throws qelta::Error naming
    // the cell when the workbook format refuses it (beyond the last row or column). A text
    // longer than a cell holds is cut to fitToCell() and listed in cutCells(): one long text
    // must not cost the whole workbook.
    void writeText(int row, int column, const QString& text);
    void writeNumber(int row, int column, double value);
    // A date-time cell: the day number as the workbook counts days, shown as a date, or as a
    // date and time when the value has a time of day. Days the workbook cannot count (before
    // 31 December 1899) are written as the date's text.
    void writeDateTime(int row, int column, DateTime value);
    void setColumnWidth(int column, double characters);

    // Finishes the workbook and puts it in the target's place (or leaves it complete in the
    // caller's output).
    void commit();

    // The texts cut so far, in the order they were written.
    const std::vector<CutCell>& cutCells() const;

private:
    friend class XlsxSheet;
    void open(const QStringList& sheetNames);
    struct State;
    std::unique_ptr<State> d;
};

// The workbook's serial number of a day number (they differ before March 1900, where the
// workbook counts a 29 February 1900 that never was); negative when it has none.
double workbookSerial(DateTime value);

} // namespace qelta::exporting
