// XlsWorkbook: the report form's spreadsheet-file component. It keeps, for the form's lifetime,
// the workbook's file name and its list of sheets, the way a workbook component does between
// saves; the data of the first sheet is not held in memory but streamed to the file by save().
// A new component holds one sheet, "Sheet1"; added sheets take the next free "SheetN" name.
#pragma once

#include "forms/base/XlsxFile.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace qelta::exporting {

class XlsWorkbook {
public:
    XlsWorkbook();

    QString fileName() const { return fileName_; }
    void setFileName(const QString& fileName) { fileName_ = fileName; }

    int sheetCount() const { return int(sheets_.size()); }
    QString sheetName(int index) const;
    QStringList sheetNames() const { return sheets_; }
    // Empties a sheet: whatever it held is dropped; its name stays.
    void clearSheet(int index);
    // Appends an empty sheet with the component's default name.
    void addSheet();
    void renameSheet(int index, const QString& name);

    // Writes the workbook to fileName(): the first sheet filled by `fillFirstSheet` (rows in
    // order), the others empty. Nothing replaces fileName() unless the whole workbook is written.
    void save(const std::function<void(XlsxFile&)>& fillFirstSheet);

private:
    void checkIndex(int index) const;

    QString fileName_;
    QStringList sheets_;
};

} // namespace qelta::exporting
