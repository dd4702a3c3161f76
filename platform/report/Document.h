// A generated report: its pages as lists of drawing commands in millimetres from the paper's
// top-left corner. This is the single drawing path of the engine: the viewer, the printer and the
// PDF writer all call paintPage(), so what the preview shows is exactly what prints. Page numbers
// and the page count are filled in while painting, since the count is known only once every page
// has been laid out.
#pragma once

#include "report/Units.h"

#include <QAnyStringView>
#include <QByteArray>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QRectF>
#include <QRgb>
#include <QSizeF>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

class QPaintDevice;
class QPainter;

namespace qelta::report {

struct DrawCommand {
    enum class Type : quint8 {
        Text,
        Line,
        Rect,
        Image,
        Check,
        PageNumber,
        PageCount,
        PageDescription
    };
    // Ordered and typed for size: a listing holds some hundred thousand of these.
    QRectF box;   // mm; for Text: the item box, lines of a memo one below the other from its top
    QString text; // Text: the lines, separated by "\n"
    double weight = 0;               // Line, Rect outline, Check frame: pen width in mm (0: none)
    QRgb color = qRgb(0, 0, 0);      // pen or text colour
    QRgb fill = qRgb(255, 255, 255); // Rect fill
    int font = -1;                   // index into the document's fonts
    int image = -1;                  // index into the document's images
    Qt::Alignment alignment = Qt::AlignLeft;
    Type type = Type::Text;
    bool clip = false;   // the text is wider than its box
    bool figure = false; // Text: a number, never cut (fitFigures)
    bool checked = false;
};

// Characters of a text a page prints: `length` UTF-16 code units from `from` in the text of the
// page's command number `command` (a find's match, a highlight).
struct TextSpan {
    int command = -1;
    int from = 0;
    int length = 0;
};

// Where a band that marks its records (Band::marksRecords) printed on a page: its height across
// the printable width, and the pipeline record it printed. Kept apart from the drawing, so a page
// packed for the preview still answers without being unpacked.
struct RecordMark {
    float top = 0; // mm from the paper's top edge
    float bottom = 0;
    qint32 band = 0;   // Document::markedBands()
    qint64 record = 0; // counted from 0 in the order the report read the pipeline
};

// What a point of a page shows of the report's data (Document::recordAt).
struct RecordHit {
    QString band;       // the name of the band printed there
    qint64 record = -1; // as RecordMark::record
    QRectF area;        // mm: the band's area on the page
};

struct Page {
    std::vector<DrawCommand> commands;
    std::vector<RecordMark> marks;
    // The commands packed into bytes (packPage): a tenth of a big preview's pages is on screen
    // at most, and a packed page holds well under half the memory of its commands.
    QByteArray packed;
};

class Document {
public:
    Document(QPageSize paper, QPageLayout::Orientation orientation, QString pageDescription);

    QSizeF pageSizeMm() const { return pageSize_; }
    QPageSize paper() const { return paper_; }
    QPageLayout::Orientation orientation() const { return orientation_; }
    int pageCount() const { return int(pages_.size()); }
    // The page count pages show while the document is still being laid out (pages written as
    // they are laid out); until set, the pages laid out so far.
    void setPageTotal(int pages) { pageTotal_ = pages; }
    // Whether every page is laid out. Until then, and without a page total, the page count
    // shows as "..." (not final).
    bool complete() const { return complete_; }
    void setComplete(bool complete) { complete_ = complete; }
    // A packed page is unpacked into a copy the document keeps until another packed page is
    // asked for: the reference is good until the next call for another page.
    const Page& page(int index) const;

    // Paints page `index` (0-based) onto the painter, the paper's corner at the painter's origin,
    // at the painter device's resolution or at `dotsPerMm` (texts, rules and boxes alike).
    void paintPage(int index, QPainter& painter) const;
    void paintPage(int index, QPainter& painter, double dotsPerMm) const;

    // The texts of a page as printed, in drawing order (page numbers resolved).
    QStringList texts(int index) const;
    // The text a page-number command shows on page `index`.
    QString pageValue(const DrawCommand& command, int index) const;
    // Calls `visit` with each text page `index` prints, in drawing order (views good for the
    // call only). A packed page is read where it lies, without unpacking its other commands or
    // taking the place of the page kept unpacked: a find walks thousands of pages this way.
    struct PrintedText {
        int command;           // its number among the page's commands
        DrawCommand::Type type; // Text or one of the page numbers
        QRectF box;
        QAnyStringView text;   // as printed, page numbers resolved
        QAnyStringView stored; // the command's own (a page description's pattern)
    };
    using TextVisitor = std::function<void(const PrintedText&)>;
    void visitTexts(int index, const TextVisitor& visit) const;
    // Where paintPage paints each span of page `index` on `device` at `dotsPerMm`: one rectangle
    // in the device's dots a span, from the top of its line to the bottom of its descenders and
    // cut as an overlong text is; empty for a span that is not among the page's texts.
    std::vector<QRectF> spanRects(int index, const std::vector<TextSpan>& spans,
                                  QPaintDevice* device, double dotsPerMm) const;

    // The record a point of page `index` shows (mm from the paper's corner): that of the marked
    // band printed there; nothing between bands, in the margins, over bands that mark nothing,
    // or on a page not laid out.
    std::optional<RecordHit> recordAt(int index, QPointF mm) const;
    const std::vector<QString>& markedBands() const { return markedBands_; }

    // --- building (used by the generator)
    Page& addPage();
    // Frees the drawing of a page already written out; it then paints as an empty page.
    void releasePage(int index);
    // Keeps a complete page packed into bytes; it reads and paints as before.
    void packPage(int index);
    int fontIndex(const FontSpec& fontSpec);
    int addImage(const QImage& image);
    // Records that the band printed `record` from `top` to `bottom` (mm) across the printable
    // width, which runs from `left` to `right` on every page.
    void markRecord(Page& page, const QString& band, double top, double bottom, qint64 record);
    void setMarkedWidth(double left, double right);
    const std::vector<FontSpec>& fonts() const { return fonts_; }
    const std::vector<QImage>& images() const { return images_; }

private:
    QPageSize paper_;
    QPageLayout::Orientation orientation_;
    QSizeF pageSize_;
    QString pageDescription_;
    std::vector<Page> pages_;
    mutable Page unpacked_; // the packed page asked for last, unpacked
    mutable int unpackedIndex_ = -1;
    int pageTotal_ = -1;
    bool complete_ = true;
    std::vector<FontSpec> fonts_;
    std::vector<QImage> images_;
    std::vector<QString> markedBands_;
    double markedLeft_ = 0;
    double markedRight_ = 0;
};

} // namespace qelta::report
