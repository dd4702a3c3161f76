// SpreadsheetApplication: the spreadsheet program an export drives cell by cell, the way one
// drives a spreadsheet application through automation: a new instance with a workbook of one
// sheet, column widths in the program's character units read and set, cells written as text,
// number or date, the workbook saved under a path and the program told to quit.
//
// Cells and widths are collected in the instance. Saving hands the workbook to LibreOffice,
// run headless with a profile of its own (so an office the user has open is not disturbed),
// which stores it in the format the path's extension names (.xlsx, .xls, .ods, .csv, .pdf; any
// other name gets a workbook). Where LibreOffice is not installed the instance writes the
// workbook itself, with the same cells and widths. Either way the result is written beside the
// target and renamed over it when complete.
#pragma once

#include "core/DateTime.h"
#include "forms/base/XlsxFile.h"

#include <QString>
#include <map>
#include <variant>
#include <vector>

namespace qelta::exporting {

class SpreadsheetApplication {
public:
    SpreadsheetApplication();

    int workbookCount() const { return workbooks_; }
    // A new workbook of a single sheet, which becomes the target of the cell operations.
    void addWorkbook();

    // Rows and columns count from 1, as the program numbers them.
    double columnWidth(int column) const;
    void setColumnWidth(int column, double characters);
    void setText(int row, int column, const QString& text);
    void setNumber(int row, int column, double value);
    void setDateTime(int row, int column, DateTime value);

    // Saves workbook 1 under `path`. Throws qelta::Error with the cause when it cannot. A text
    // longer than a cell holds is saved cut to it, as the program would keep it.
    void saveAs(const QString& path);
    // The texts the last saveAs() cut, in row order.
    const std::vector<CutCell>& cutCells() const { return cut_; }
    void quit() { workbooks_ = 0; }

    // Seconds the office program may take to save before it is stopped.
    static constexpr int SaveTimeoutSeconds = 180;

private:
    struct DateCell {
        DateTime value;
    };
    using Cell = std::variant<QString, double, DateCell>;

    void requireWorkbook() const;
    // Writes the cells as a workbook; returns the texts it cut.
    std::vector<CutCell> writeWorkbook(const QString& path) const;
    std::vector<CutCell> convertWithOffice(const QString& program, const QString& path) const;

    int workbooks_ = 0;
    std::map<std::pair<int, int>, Cell> cells_; // (row, column), in the order rows are written
    std::map<int, double> widths_;
    std::vector<CutCell> cut_;
};

} // namespace qelta::exporting
