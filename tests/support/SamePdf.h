// Whether the report engine's PDF is the document its painted PDF is: the pages of one Document
// written by PdfWriter and painted on Qt's writer (the printer's path) read back with poppler's
// tools. The same `pdftotext -layout` text, every font embedded as a subset with a Unicode map,
// a file no larger, and pages that look the same at 100 dpi: a pixel may differ only where
// anti-aliasing rounds an edge differently, never by a glyph, a rule or a box.
#pragma once

#include "report/Document.h"
#include "report/Report.h"

#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStringList>

namespace fixture {

inline QString runTool(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QStringLiteral("<%1 failed: %2>")
            .arg(program, QString::fromLocal8Bit(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The fonts pdffonts lists that are not embedded, not a subset or without a Unicode map.
inline QStringList fontsNotSubsetWithUnicode(const QString& pdf)
{
    QStringList wrong;
    const QStringList lines = runTool(QStringLiteral("pdffonts"), {pdf}).split(u'\n');
    for (const QString& line : lines.mid(2)) {
        const QStringList cols = line.simplified().split(u' ', Qt::SkipEmptyParts);
        if (cols.size() < 6)
            continue;
        // name ... emb sub uni object-number generation
        const qsizetype n = cols.size();
        if (cols[n - 5] != "yes" || cols[n - 4] != "yes" || cols[n - 3] != "yes")
            wrong << line.simplified();
    }
    return wrong;
}

// Page `page` (1-based) in grey at 100 dpi.
inline QImage greyPage(const QString& pdf, int page)
{
    const QString base = pdf + QStringLiteral("-page%1").arg(page);
    runTool(QStringLiteral("pdftoppm"), {"-r", "100", "-gray", "-png", "-f", QString::number(page),
                                         "-l", QString::number(page), "-singlefile", pdf, base});
    return QImage(base + QStringLiteral(".png")).convertToFormat(QImage::Format_Grayscale8);
}

// Pixels of two renderings of a page that differ by more than anti-aliasing does: a level apart
// by over a third of black to white, and not beside a pixel of the other rendering that matches
// (an edge a fraction of a dot to one side).
inline int pixelsApart(const QImage& a, const QImage& b, QPoint* first)
{
    constexpr int Apart = 96;
    int count = 0;
    const auto level = [](const QImage& image, int x, int y) {
        return int(image.constScanLine(y)[x]);
    };
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const int here = level(a, x, y);
            bool near = false;
            for (int dy = -1; dy <= 1 && !near; ++dy)
                for (int dx = -1; dx <= 1 && !near; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    near = nx >= 0 && ny >= 0 && nx < b.width() && ny < b.height() &&
                           std::abs(here - level(b, nx, ny)) <= Apart;
                }
            if (!near && count++ == 0 && first)
                *first = QPoint(x, y);
        }
    }
    return count;
}

// What tells the written PDF `direct` from the painted PDF `painted` of the same pages, empty
// when nothing does. Compares the pixels of the first `pages` pages.
inline QString pdfDifferences(const QString& direct, const QString& painted, int pages = 2)
{
    const QString text = runTool(QStringLiteral("pdftotext"), {"-layout", direct, "-"});
    const QString paintedText = runTool(QStringLiteral("pdftotext"), {"-layout", painted, "-"});
    if (text != paintedText) {
        const QStringList a = text.split(u'\n'), b = paintedText.split(u'\n');
        for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i)
            if (a.value(i) != b.value(i))
                return QStringLiteral("text line %1: '%2' where painted '%3'")
                    .arg(i + 1)
                    .arg(a.value(i), b.value(i));
    }
    const QStringList fonts = fontsNotSubsetWithUnicode(direct);
    if (!fonts.isEmpty() || !runTool(QStringLiteral("pdffonts"), {direct}).contains("yes"))
        return QStringLiteral("fonts not embedded as subsets with Unicode: ") + fonts.join("; ");
    if (QFileInfo(direct).size() > QFileInfo(painted).size())
        return QStringLiteral("%1 bytes where painted %2")
            .arg(QFileInfo(direct).size())
            .arg(QFileInfo(painted).size());
    for (int page = 1; page <= pages; ++page) {
        const QImage a = greyPage(direct, page), b = greyPage(painted, page);
        if (a.isNull() || a.size() != b.size())
            return QStringLiteral("page %1 does not render alike").arg(page);
        QPoint first;
        const int apart = pixelsApart(a, b, &first) + pixelsApart(b, a, nullptr);
        if (apart > 0)
            return QStringLiteral("page %1: %2 pixels apart, the first at %3,%4")
                .arg(page)
                .arg(apart)
                .arg(first.x())
                .arg(first.y());
    }
    return {};
}

// Writes `pages` both ways beside `path` ("NAME.pdf": NAME-painted.pdf too) and compares them.
inline QString writtenAsPainted(qelta::report::Report& report,
                                const qelta::report::Document& pages, const QString& path,
                                int comparedPages = 2)
{
    using qelta::report::PdfOutputPath;
    const QString painted = QString(path).replace(QStringLiteral(".pdf"), "-painted.pdf");
    const PdfOutputPath kept = report.pdfOutputPath;
    report.pdfOutputPath = PdfOutputPath::Painter;
    report.writePdf(painted, pages);
    report.pdfOutputPath = PdfOutputPath::Direct;
    report.writePdf(path, pages);
    report.pdfOutputPath = kept;
    return pdfDifferences(path, painted, std::min(comparedPages, pages.pageCount()));
}

} // namespace fixture
