// XlsxFile: one Office Open XML workbook written in a single pass through libxlsxwriter in its
// constant-memory mode: rows of the first sheet go to disk as they are written, so memory stays
// flat however many rows an export has; the other sheets stay empty. Cells must come row by row
// in order. The file is written beside its target under a temporary name and takes the target's
// place only in commit(), so a failed export leaves the target untouched.
#pragma once

#include "core/DateTime.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <memory>
#include <vector>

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

class XlsxFile {
public:
    // Opens the workbook for `target` with these sheets, in order. Throws qelta::Error when the
    // target's folder cannot take a new file.
    XlsxFile(const QString& target, const QStringList& sheetNames);
    ~XlsxFile();
    XlsxFile(const XlsxFile&) = delete;
    XlsxFile& operator=(const XlsxFile&) = delete;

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

    // Finishes the workbook and puts it in the target's place.
    void commit();

    // The texts cut so far, in the order they were written.
    const std::vector<CutCell>& cutCells() const;

private:
    struct State;
    std::unique_ptr<State> d;
};

// The workbook's serial number of a day number (they differ before March 1900, where the
// workbook counts a 29 February 1900 that never was); negative when it has none.
double workbookSerial(DateTime value);

} // namespace qelta::exporting
