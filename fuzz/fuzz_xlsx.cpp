// Fuzz target: the workbook writer with texts, numbers and date-times at their limits. The first
// byte chooses the sheets' names (none, one from the input, several); then each cell is a byte
// saying its kind and where it goes (the next column, the next row, the last row or column the
// sheet holds, or one past it), and its value: 8 bytes of number or day number, or a text up to
// the next NUL, now and then repeated past the length a cell holds. A cell the sheet cannot hold
// must be refused with an error; every other one must be written, an over-long text cut and
// listed; the finished workbook must take its target's place.
#include "FuzzInput.h"

#include "core/Errors.h"
#include "forms/base/XlsxFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

using namespace qelta;
using namespace qelta::exporting;

namespace {

// Stops on a property that does not hold, saying which (the line of the check).
void checkAt(bool held, int line) {
    if (held)
        return;
    std::fprintf(stderr, "fuzz_xlsx.cpp:%d: check failed\n", line);
    std::abort();
}
#define check(held) checkAt((held), __LINE__)

QString longText(const QString& piece, uint8_t how) {
    if (piece.isEmpty() || !(how & 0x20))
        return piece;
    // Just short of, at, or past the length a cell holds, so a cut can fall inside a pair.
    const qsizetype length = MaxCellText - 1 + (how >> 6);
    QString text;
    text.reserve(length + piece.size());
    while (text.size() < length)
        text += piece;
    return text.left(length);
}

void checkFitted(const QString& text) {
    const QStringView fitted = fitToCell(text);
    check(fitted.size() <= MaxCellText && text.startsWith(fitted));
    check(fitted.size() == text.size() || fitted.size() >= MaxCellText - 1);
    check(fitted.isEmpty() || !fitted.back().isHighSurrogate() || fitted.size() == text.size());
}

struct Cell {
    int row = 0, column = 0;
};

// Where the next cell goes: rows only move forward, as the writer needs.
Cell place(Cell last, uint8_t how) {
    switch ((how >> 2) & 7) {
    case 0: return {last.row, last.column + 1};
    case 1: return {last.row + 1, 0};
    case 2: return {MaxRows - 1, last.column};
    case 3: return {MaxRows, 0};
    case 4: return {last.row, MaxColumns - 1};
    case 5: return {last.row, MaxColumns};
    case 6: return {last.row + 1, -1};
    default: return {last.row + 2, last.column};
    }
}

QStringList sheetNames(fuzz::Input& input) {
    switch (input.byte() % 4) {
    case 0: return {};
    case 1: return {input.line()};
    case 2: return {QStringLiteral("Dados"), QStringLiteral("Filtros")};
    default: return {input.line(), input.line()};
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QTemporaryDir folder;
    const QString target = folder.filePath(QStringLiteral("fuzz.xlsx"));
    fuzz::Input input(data, size);
    const QStringList sheets = sheetNames(input);
    try {
        XlsxFile book(target, sheets);
        Cell last{0, -1};
        size_t long_texts = 0;
        for (int n = 0; n < 64 && input.left(); ++n) {
            const uint8_t how = input.byte();
            const Cell at = place(last, how);
            const bool fits = at.row >= 0 && at.row < MaxRows && at.column >= 0 &&
                              at.column < MaxColumns;
            try {
                switch (how & 3) {
                case 0: {
                    const QString text = longText(input.line(), how);
                    checkFitted(text);
                    book.writeText(at.row, at.column, text);
                    long_texts += text.size() > MaxCellText;
                    break;
                }
                case 1:
                    book.writeNumber(at.row, at.column, input.number());
                    break;
                case 2: {
                    const double day = input.number();
                    check(workbookSerial(day) < 0 || workbookSerial(day) <= day);
                    book.writeDateTime(at.row, at.column, day);
                    break;
                }
                default:
                    book.setColumnWidth(at.column, input.number());
                    break;
                }
                check(fits || (how & 3) == 3);
            } catch (const Error& e) {
                check(!fits && !e.message().isEmpty());
                continue;
            }
            if (fits)
                last = at;
        }
        check(book.cutCells().size() == long_texts);
        book.commit();
        check(QFile::exists(target));
    } catch (const Error& e) {
        check(!e.message().isEmpty()); // a sheet name the workbook refuses
    }
    QFile::remove(target);
    return 0;
}
