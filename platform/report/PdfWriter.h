// A PDF file written straight from the pages' drawing commands: each text one string of glyph
// numbers in the page's content stream, shaped once per distinct text, each font embedded once
// as the subset of the glyphs the document used (with the widths and the Unicode map that keep
// the text selectable and searchable). It draws what Document::paintPage paints, in the same
// places, without a text layout per string: a listing of thousands of pages is written at the
// speed of compressing it.
//
//     PdfWriter pdf(device, "Stock", doc.pageSizeMm());
//     for (int i = 0; i < doc.pageCount(); ++i)
//         pdf.write(doc, i);      // a page may be let go once written
//     pdf.finish();               // fonts, page tree, cross-reference table
//
// Every write is checked: a device that refuses one (a full disk) stops the writer with an Error
// naming the device's reason.
#pragma once

#include <QByteArray>
#include <QSizeF>
#include <QString>
#include <memory>
#include <vector>

class QIODevice;

namespace qelta::report {

class Document;

class PdfWriter {
public:
    PdfWriter(QIODevice& device, const QString& title, QSizeF pageSizeMm);
    ~PdfWriter();
    PdfWriter(const PdfWriter&) = delete;
    PdfWriter& operator=(const PdfWriter&) = delete;

    // Writes page `index` of `pages` as the next page of the file. The pages of one file come
    // from one document.
    void write(const Document& pages, int index);
    // Writes the fonts, the pictures' table, the page tree and the cross-reference table.
    void finish();

private:
    struct State;
    std::unique_ptr<State> d;
};

} // namespace qelta::report
