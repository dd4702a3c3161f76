// XlsxFile: one Office Open XML workbook written in a single pass through libxlsxwriter in its
// constant-memory mode: rows of the first sheet go to disk as they are written, so memory stays
// flat however many rows an export has; the other sheets stay empty. Cells must come row by row
// in order. The file is written beside its target under a temporary name and takes the target's
// place only in commit(), so a failed export leaves the target untouched.
#pragma once

#include "core/DateTime.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace qelta::exporting {

// Excel's width of a column no one has set, in characters of the default font.
constexpr double DefaultColumnWidth = 8.43;
// Rows and columns a worksheet can hold.
constexpr int MaxRows = 1048576;
constexpr int MaxColumns = 16384;

class XlsxFile {
public:
    // Opens the workbook for `target` with these sheets, in order. Throws qelta::Error when the
    // target's folder cannot take a new file.
    XlsxFile(const QString& target, const QStringList& sheetNames);
    ~XlsxFile();
    XlsxFile(const XlsxFile&) = delete;
    XlsxFile& operator=(const XlsxFile&) = delete;

    // Cells of the first sheet; rows and columns count from 0. Each throws qelta::Error naming
    // the cell when the workbook format refuses it (beyond the last row or column, a text over
    // 32,767 characters).
    void writeText(int row, int column, const QString& text);
    void writeNumber(int row, int column, double value);
    // A date-time cell: the day number as the workbook counts days, shown as a date, or as a
    // date and time when the value has a time of day. Days the workbook cannot count (before
    // 31 December 1899) are written as the date's text.
    void writeDateTime(int row, int column, DateTime value);
    void setColumnWidth(int column, double characters);

    // Finishes the workbook and puts it in the target's place.
    void commit();

private:
    struct State;
    std::unique_ptr<State> d;
};

// The workbook's serial number of a day number (they differ before March 1900, where the
// workbook counts a 29 February 1900 that never was); negative when it has none.
double workbookSerial(DateTime value);

} // namespace qelta::exporting
