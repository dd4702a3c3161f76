#include "forms/base/XlsxReadBack.h"

#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <unzip.h>

namespace qelta::exporting {

namespace {

constexpr size_t Chunk = 256 * 1024;
// Kept from one chunk to the next: more than a row's opening tag with the largest row number
// ("<row r=\"1048576\"") and than any part's closing tag.
constexpr size_t Carry = 64;
constexpr size_t HeadSize = 512;

struct ZipCloser {
    void operator()(unzFile zip) const { unzClose(zip); }
};
using Zip = std::unique_ptr<void, ZipCloser>;

// What reading a part through leaves: its first bytes, its last ones, its size and, for a
// sheet, the number of its last row.
struct Part {
    std::string head;
    std::string tail;
    unsigned long long size = 0;
    long lastRow = 0;
};

// The number of the last row tag wholly inside `text`, or -1. A tag cut by the end of the text
// is skipped: the next chunk's window holds it whole.
long lastRowIn(std::string_view text) {
    static constexpr std::string_view tag = "<row r=\"";
    for (size_t at = text.rfind(tag); at != std::string_view::npos;
         at = at == 0 ? std::string_view::npos : text.rfind(tag, at - 1)) {
        const size_t digits = at + tag.size();
        const size_t quote = text.find('"', digits);
        if (quote != std::string_view::npos)
            return std::strtol(std::string(text.substr(digits, quote - digits)).c_str(), nullptr,
                               10);
    }
    return -1;
}

// Reads the current part through; false when it cannot be read whole or its checksum fails.
bool readPart(unzFile zip, Part& part) {
    if (unzOpenCurrentFile(zip) != UNZ_OK)
        return false;
    std::vector<char> buffer(Carry + Chunk);
    size_t carried = 0;
    int got = 0;
    while ((got = unzReadCurrentFile(zip, buffer.data() + carried, unsigned(Chunk))) > 0) {
        const std::string_view window(buffer.data(), carried + size_t(got));
        if (part.head.size() < HeadSize)
            part.head.append(window.substr(carried, HeadSize - part.head.size()));
        if (const long row = lastRowIn(window); row >= 0)
            part.lastRow = row;
        part.size += unsigned(got);
        carried = std::min(Carry, window.size());
        std::memmove(buffer.data(), window.data() + window.size() - carried, carried);
    }
    part.tail.assign(buffer.data(), carried);
    const bool checked = unzCloseCurrentFile(zip) == UNZ_OK;
    return got == 0 && checked;
}

// The name of the root element of an XML text ("worksheet" of "<?xml ...?><worksheet ...>").
std::string_view rootName(std::string_view head) {
    for (size_t at = head.find('<'); at != std::string_view::npos; at = head.find('<', at + 1)) {
        if (at + 1 < head.size() && (head[at + 1] == '?' || head[at + 1] == '!'))
            continue;
        const size_t end = head.find_first_of(" \t\r\n/>", at + 1);
        return end == std::string_view::npos ? std::string_view()
                                             : head.substr(at + 1, end - at - 1);
    }
    return {};
}

// Whether an XML part ends where its root element closes (or is that element, empty).
bool endsWhole(const Part& part) {
    const std::string_view root = rootName(part.head);
    if (root.empty())
        return false;
    std::string_view tail = part.tail;
    while (!tail.empty() && std::strchr(" \t\r\n", tail.back()))
        tail.remove_suffix(1);
    const std::string close = "</" + std::string(root) + ">";
    return tail.size() >= close.size() ? tail.substr(tail.size() - close.size()) == close
                                       : tail.size() == part.size && tail.ends_with("/>");
}

// The sheet number of a worksheet part, 0 for other parts.
int sheetNumber(const QString& name) {
    static const QRegularExpression sheet(QStringLiteral("^xl/worksheets/sheet([0-9]+)\\.xml$"));
    const QRegularExpressionMatch match = sheet.match(name);
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

// Why a part read through is not whole, or nothing.
QString partFault(const QString& name, const Part& part, const LastRows& lastRows) {
    if (part.size == 0)
        return QStringLiteral("a parte \"%1\" está vazia").arg(name);
    if ((name.endsWith(u".xml") || name.endsWith(u".rels")) && !endsWhole(part))
        return QStringLiteral("a parte \"%1\" termina antes do fim").arg(name);
    const int sheet = sheetNumber(name);
    if (sheet > 0 && sheet <= int(lastRows.size()) && part.lastRow != lastRows[size_t(sheet - 1)])
        return QStringLiteral("a folha %1 termina na linha %2, não na %3")
            .arg(sheet)
            .arg(part.lastRow)
            .arg(lastRows[size_t(sheet - 1)]);
    return {};
}

} // namespace

QString incompleteWorkbookPart(const QString& path, const LastRows& lastRows) {
    const Zip zip(unzOpen64(QFile::encodeName(path).constData()));
    if (!zip)
        return QStringLiteral("o arquivo gravado não é um zip legível");
    std::vector<bool> seen(lastRows.size());
    int at = unzGoToFirstFile(zip.get());
    for (; at == UNZ_OK; at = unzGoToNextFile(zip.get())) {
        char name[512];
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(zip.get(), &info, name, sizeof name, nullptr, 0, nullptr, 0) !=
            UNZ_OK)
            return QStringLiteral("o índice do zip gravado não se lê");
        const QString part = QString::fromUtf8(name);
        Part read;
        if (!readPart(zip.get(), read))
            return QStringLiteral("a parte \"%1\" não se lê inteira").arg(part);
        if (const QString fault = partFault(part, read, lastRows); !fault.isEmpty())
            return fault;
        if (const int sheet = sheetNumber(part); sheet > 0 && sheet <= int(seen.size()))
            seen[size_t(sheet - 1)] = true;
    }
    if (at != UNZ_END_OF_LIST_OF_FILE)
        return QStringLiteral("o índice do zip gravado não se lê");
    const auto missing = std::find(seen.begin(), seen.end(), false);
    if (missing != seen.end())
        return QStringLiteral("falta a folha %1").arg(int(missing - seen.begin()) + 1);
    return {};
}

} // namespace qelta::exporting
