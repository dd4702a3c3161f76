// The spreadsheet-file component's workbook model.
#include "forms/base/XlsWorkbook.h"

#include "core/Errors.h"

namespace qelta::exporting {

XlsWorkbook::XlsWorkbook()
    : sheets_{QStringLiteral("Sheet1")} {}

void XlsWorkbook::checkIndex(int index) const {
    if (index < 0 || index >= sheetCount())
        throw ComponentError(QStringLiteral("Sheet index %1 out of range").arg(index));
}

QString XlsWorkbook::sheetName(int index) const {
    checkIndex(index);
    return sheets_.at(index);
}

void XlsWorkbook::clearSheet(int index) {
    // Sheet contents only exist while save() streams them, so there is nothing to drop here;
    // the check keeps a wrong index an error, as it is for the other operations.
    checkIndex(index);
}

void XlsWorkbook::addSheet() {
    int n = sheetCount() + 1;
    while (sheets_.contains(QStringLiteral("Sheet%1").arg(n), Qt::CaseInsensitive))
        ++n;
    sheets_.append(QStringLiteral("Sheet%1").arg(n));
}

void XlsWorkbook::renameSheet(int index, const QString& name) {
    checkIndex(index);
    for (int i = 0; i < sheetCount(); ++i)
        if (i != index && sheets_.at(i).compare(name, Qt::CaseInsensitive) == 0)
            throw ComponentError(QStringLiteral("A sheet named '%1' already exists").arg(name));
    sheets_[index] = name;
}

void XlsWorkbook::save(const std::function<void(XlsxFile&)>& fillFirstSheet) {
    if (fileName_.isEmpty())
        throw ComponentError(QStringLiteral("No file name for the workbook"));
    XlsxFile file(fileName_, sheets_);
    fillFirstSheet(file);
    file.commit();
}

} // namespace qelta::exporting
