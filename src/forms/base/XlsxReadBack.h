#pragma once
// Reading a just-written workbook back, to prove it whole before it takes the target's place.
//
// libxlsxwriter writes each part of the workbook, and in constant-memory mode each sheet's rows,
// to temporary files, and does not check those writes: a full temporary folder gives a workbook
// with empty parts or with rows missing, and no error. What it wrote is read back here.
#include <QString>
#include <vector>

namespace qelta::exporting {

// What the workbook's sheets must hold: for sheet N (from 1, "xl/worksheets/sheetN.xml") the
// number of its last row (from 1), 0 for a sheet without rows.
using LastRows = std::vector<int>;

// The name of the first part of the workbook at `path` that is not whole (empty, cut before the
// end of its XML, failing its checksum, or a sheet whose last row is not the one written), with
// the reason; empty when every part is whole. A file that is not a readable zip is named by
// its path.
QString incompleteWorkbookPart(const QString& path, const LastRows& lastRows);

} // namespace qelta::exporting
