// The spreadsheet program behind the application-driven export: LibreOffice headless, or the
// same workbook written in-process.
#include "forms/base/SpreadsheetApplication.h"

#include "core/Errors.h"
#include "core/OutputFile.h"
#include "forms/base/OfficeProgram.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>
#include <memory>

namespace qelta::exporting {

namespace {

// The sheet of a new single-sheet workbook, named as the program names it in Portuguese.
const QString SheetName = QStringLiteral("Planilha1");

// The extension serves twice: it is matched against the target's suffix, and it ends the name of
// the file that convertWithOffice looks for.
struct OfficeFormat {
    const char* extension;
    const char* filter;
};

// LibreOffice's export filter for the format a path's extension names; a workbook otherwise.
OfficeFormat formatFor(const QString& path) {
    // The first row is also the fallback, so xlsx must stay on top. "VENDAS.ODS" is lowered and
    // finds ods; "vendas.dat" finds nothing and gets workbook content under the .dat name.
    static const OfficeFormat formats[] = {
        {"xlsx", "Calc MS Excel 2007 XML"},
        {"xls", "MS Excel 97"},
        {"ods", "calc8"},
        {"csv", "Text - txt - csv (StarCalc):44,34,76,1"},
        {"pdf", "calc_pdf_Export"},
    };
    const QString suffix = QFileInfo(path).suffix().toLower();
    for (const OfficeFormat& f : formats)
        if (suffix == QLatin1String(f.extension))
            return f;
    return formats[0];
}

// One LibreOffice profile per process: creating a profile takes seconds, and a profile of our
// own keeps the conversion away from an office the user has open.
QString officeProfileUrl() {
    // The folder is kept until the process ends, when its destructor removes it. If it could not
    // be created, the next call tries again.
    static std::unique_ptr<QTemporaryDir> profile;
    if (!profile || !profile->isValid())
        profile = std::make_unique<QTemporaryDir>(QDir::tempPath() +
                                                  QStringLiteral("/qelta-office-XXXXXX"));
    return QUrl::fromLocalFile(profile->path()).toString();
}

// Of five lines a to e, mid(2) keeps "c d e"; with three or fewer the start stays at 0 and all are
// kept.
QString lastLines(const QString& output) {
    const QStringList lines = output.trimmed().split(u'\n');
    return lines.mid(qMax(0, lines.size() - 3)).join(u' ').trimmed();
}

} // namespace

SpreadsheetApplication::SpreadsheetApplication() = default;

// Only one workbook's content is held: a second call raises the count but drops the cells and
// widths collected so far.
void SpreadsheetApplication::addWorkbook() {
    ++workbooks_;
    cells_.clear();
    widths_.clear();
}

// Also throws after quit(), which sets the count back to zero though the cells are still held.
void SpreadsheetApplication::requireWorkbook() const {
    if (workbooks_ == 0)
        throw Error(QStringLiteral("A planilha não tem pasta de trabalho aberta"));
}

double SpreadsheetApplication::columnWidth(int column) const {
    // Looked up with find() so that asking adds no entry: writeWorkbook sets a width for each
    // column in the map.
    const auto it = widths_.find(column);
    return it == widths_.end() ? DefaultColumnWidth : it->second;
}

void SpreadsheetApplication::setColumnWidth(int column, double characters) {
    requireWorkbook();
    widths_[column] = characters;
}

void SpreadsheetApplication::setText(int row, int column, const QString& text) {
    requireWorkbook();
    // Writing a cell again replaces both its value and its kind.
    cells_[{row, column}] = text;
}

void SpreadsheetApplication::setNumber(int row, int column, double value) {
    requireWorkbook();
    cells_[{row, column}] = value;
}

void SpreadsheetApplication::setDateTime(int row, int column, DateTime value) {
    requireWorkbook();
    // The wrapper makes a date an alternative of its own in the variant, so writeWorkbook can tell
    // it from a plain number.
    cells_[{row, column}] = DateCell{value};
}

// Cells count from 1 here and from 0 in the file: (1, 1) becomes (0, 0). The map is sorted by row
// and then column, so the cells go out in that order, whatever order they were set in.
std::vector<CutCell> SpreadsheetApplication::writeWorkbook(const QString& path) const {
    XlsxFile file(path, {SheetName});
    for (const auto& [column, width] : widths_)
        file.setColumnWidth(column - 1, width);
    for (const auto& [place, cell] : cells_) {
        const int row = place.first - 1;
        const int column = place.second - 1;
        if (const auto* text = std::get_if<QString>(&cell))
            file.writeText(row, column, *text);
        else if (const auto* number = std::get_if<double>(&cell))
            file.writeNumber(row, column, *number);
        else
            file.writeDateTime(row, column, std::get<DateCell>(cell).value);
    }
    file.commit();
    return file.cutCells();
}

void SpreadsheetApplication::saveAs(const QString& path) {
    requireWorkbook();
    // Emptied before anything can throw, so a failed save does not leave the list of an earlier
    // one.
    cut_.clear();
    const QString program = officeProgram();
    cut_ = program.isEmpty() ? writeWorkbook(path) : convertWithOffice(program, path);
}

// Writes an interim workbook, has LibreOffice convert it into a subfolder, then moves the result
// over the target. Until that last step the file already at the target is untouched, so any error
// leaves it as it was.
std::vector<CutCell> SpreadsheetApplication::convertWithOffice(const QString& program,
                                                               const QString& path) const {
    // The work folder sits beside the target, so the finished file is renamed, not copied.
    const QFileInfo target(path);
    // For "vendas.ods" the folder is ".vendas.ods-" plus six random characters. Its destructor
    // deletes it with all its content on return and on throw, so the result has to be moved out
    // before this function ends.
    QTemporaryDir work(target.absolutePath() + QStringLiteral("/.") + target.fileName() +
                       QStringLiteral("-XXXXXX"));
    if (!work.isValid())
        throw Error(QStringLiteral("Não foi possível criar um arquivo na pasta \"%1\": %2")
                        .arg(QDir::toNativeSeparators(target.absolutePath()), work.errorString()));
    const QString source = work.filePath(QStringLiteral("planilha.xlsx"));
    // The cuts are made here, before LibreOffice reads the texts, so this list holds for the
    // converted file too.
    std::vector<CutCell> cut = writeWorkbook(source);

    const OfficeFormat format = formatFor(path);
    // A folder apart, since an xlsx target gives a result named planilha.xlsx, the same as the
    // source.
    const QString outDir = work.filePath(QStringLiteral("saida"));
    QProcess office;
    // Error output joins the normal output, so the message built from readAll() below can quote
    // it.
    office.setProcessChannelMode(QProcess::MergedChannels);
    // The arguments go as a list without a shell, so paths with spaces need no quoting.
    office.start(program, {QStringLiteral("-env:UserInstallation=") + officeProfileUrl(),
                           QStringLiteral("--headless"), QStringLiteral("--norestore"),
                           QStringLiteral("--nolockcheck"), QStringLiteral("--convert-to"),
                           QStringLiteral("%1:%2").arg(QLatin1String(format.extension),
                                                       QString::fromUtf8(format.filter)),
                           QStringLiteral("--outdir"), outDir, source});
    if (!office.waitForStarted())
        throw Error(QStringLiteral("Não foi possível iniciar o LibreOffice (%1): %2")
                        .arg(program, office.errorString()));
    // The limit is in seconds and Qt waits in milliseconds: 180 becomes 180000. The calling thread
    // is blocked meanwhile.
    if (!office.waitForFinished(SaveTimeoutSeconds * 1000)) {
        office.kill();
        // Waits for the killed process to be gone before its work folder is deleted.
        office.waitForFinished();
        throw Error(QStringLiteral("O LibreOffice não terminou de gravar a planilha em %1 s")
                        .arg(SaveTimeoutSeconds));
    }
    const QString result = outDir + QStringLiteral("/planilha.") + QLatin1String(format.extension);
    // The exit code is not consulted; the presence of the result file decides.
    if (!QFileInfo::exists(result))
        throw Error(QStringLiteral("O LibreOffice não gravou a planilha: %1")
                        .arg(lastLines(QString::fromLocal8Bit(office.readAll()))));
    OutputFile::replace(result, path);
    return cut;
}

} // namespace qelta::exporting
