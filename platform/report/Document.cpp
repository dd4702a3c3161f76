// Painting a laid-out page. Coordinates are millimetres scaled to the device's dots; fonts are
// sized in points, which the painter turns into pixels at the device's own resolution, so the same
// commands give the same page on a zoomed screen image, a printer and a PDF file.
#include "report/Document.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cstring>

namespace qelta::report {

// The page size is kept in millimetres with the orientation already applied: A4 gives 210 x 297 in
// portrait and 297 x 210 in landscape.
Document::Document(QPageSize paper, QPageLayout::Orientation orientation, QString pageDescription)
    : paper_(std::move(paper))
    , orientation_(orientation)
    , pageDescription_(std::move(pageDescription))
{
    // Reads the member because the parameter has been moved from by now.
    const QSizeF size = paper_.size(QPageSize::Millimeter);
    pageSize_ = orientation == QPageLayout::Landscape ? size.transposed() : size;
}

Page& Document::addPage()
{
    pages_.emplace_back();
    return pages_.back();
}

// Empties a page but keeps its slot, so the indexes of the other pages and the page count stay as
// they were. An index out of range throws, as at() does.
void Document::releasePage(int index)
{
    // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
    std::vector<DrawCommand>().swap(pages_.at(size_t(index)).commands);
    std::vector<RecordMark>().swap(pages_.at(size_t(index)).marks);
    pages_.at(size_t(index)).packed.clear();
    // Without this, the same page filled and packed again would be answered by page() from the old
    // unpacked copy.
    if (unpackedIndex_ == index)
        unpackedIndex_ = -1;
}

namespace {

// The packed form of a command: a fixed head (type, flags, alignment, colour, box), then only
// what the command has (font, text as UTF-8, pen width, fill, picture). Values are copied whole,
// so a page unpacks to exactly the commands it had.
enum PackedFlag : quint8 {
    Clip = 1,
    Figure = 2,
    Checked = 4,
    HasFont = 8,
    HasText = 16,
    HasWeight = 32,
    HasFill = 64,
    HasImage = 128
};

// Appends the value's bytes as they lie in memory, so T must be trivially copyable and the result
// suits only a reader with the same type sizes and byte order.
template <class T> void put(QByteArray& out, const T& value)
{
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// Reads one value and moves the position past it. The copy through memcpy is needed because values
// follow each other without padding, so a double may start at an odd address.
template <class T> T take(const char*& at)
{
    T value;
    std::memcpy(&value, at, sizeof value);
    at += sizeof value;
    return value;
}

// Appends one command. The head takes 42 bytes (1 + 1 + 4 + 4 and four doubles); a text "Total"
// with a font adds 4 for the font, 4 for the length and 5 for the letters, 55 in all. The order of
// the fields here must match readHead() and readTail().
void pack(QByteArray& out, const DrawCommand& c)
{
    const QRgb white = qRgb(255, 255, 255);
    // A field is left out when it holds the value PackedTail starts with: no font, empty text,
    // zero weight, opaque white fill, no image. Changing a default in one place means changing it
    // in the other.
    quint8 flags = (c.clip ? Clip : 0) | (c.figure ? Figure : 0) | (c.checked ? Checked : 0) |
                   (c.font >= 0 ? HasFont : 0) | (!c.text.isEmpty() ? HasText : 0) |
                   (c.weight != 0 ? HasWeight : 0) | (c.fill != white ? HasFill : 0) |
                   (c.image >= 0 ? HasImage : 0);
    put(out, quint8(c.type));
    put(out, flags);
    put(out, quint32(c.alignment.toInt()));
    put(out, c.color);
    put(out, c.box.x());
    put(out, c.box.y());
    put(out, c.box.width());
    put(out, c.box.height());
    if (flags & HasFont)
        put(out, qint32(c.font));
    if (flags & HasText) {
        const QByteArray utf8 = c.text.toUtf8();
        // The length counts UTF-8 bytes, not characters, since readTail() steps over the text by
        // it.
        put(out, quint32(utf8.size()));
        out.append(utf8);
    }
    if (flags & HasWeight)
        put(out, c.weight);
    if (flags & HasFill)
        put(out, c.fill);
    if (flags & HasImage)
        put(out, qint32(c.image));
}

// A packed command's fixed head, and what follows it as far as the command has it (the text as
// the UTF-8 bytes it was packed to).
struct PackedHead {
    DrawCommand::Type type;
    quint8 flags;
    Qt::Alignment alignment;
    QRgb color;
    QRectF box;
};
// The initial values stand for the fields pack() left out. The text is a view into the packed
// bytes and is valid only as long as they are.
struct PackedTail {
    int font = -1;
    QUtf8StringView text;
    double weight = 0;
    QRgb fill = qRgb(255, 255, 255);
    int image = -1;
};

PackedHead readHead(const char*& at)
{
    PackedHead head;
    head.type = DrawCommand::Type(take<quint8>(at));
    head.flags = take<quint8>(at);
    head.alignment = Qt::Alignment(int(take<quint32>(at)));
    head.color = take<QRgb>(at);
    // Separate variables fix the order of reading. As arguments of one constructor call, the four
    // reads could run in any order and mix up the box.
    const double x = take<double>(at), y = take<double>(at);
    const double w = take<double>(at), h = take<double>(at);
    head.box = QRectF(x, y, w, h);
    return head;
}

// Must be called straight after readHead() with the flags it returned. It has to run even when the
// tail is not wanted, because it moves the position to the next command.
PackedTail readTail(const char*& at, quint8 flags)
{
    PackedTail tail;
    if (flags & HasFont)
        tail.font = take<qint32>(at);
    if (flags & HasText) {
        const quint32 size = take<quint32>(at);
        tail.text = QUtf8StringView(at, qsizetype(size));
        at += size;
    }
    if (flags & HasWeight)
        tail.weight = take<double>(at);
    if (flags & HasFill)
        tail.fill = take<QRgb>(at);
    if (flags & HasImage)
        tail.image = take<qint32>(at);
    return tail;
}

// Rebuilds the commands in their packed order, so a command's number in the page is the same
// before and after packing. There is no count or separator: the end is reached by consuming just
// what pack() wrote for each command.
std::vector<DrawCommand> unpack(const QByteArray& bytes)
{
    std::vector<DrawCommand> commands;
    const char* at = bytes.constData();
    const char* end = at + bytes.size();
    while (at < end) {
        const PackedHead head = readHead(at);
        const PackedTail tail = readTail(at, head.flags);
        DrawCommand c;
        c.type = head.type;
        c.alignment = head.alignment;
        c.color = head.color;
        c.box = head.box;
        c.clip = head.flags & Clip;
        c.figure = head.flags & Figure;
        c.checked = head.flags & Checked;
        c.font = tail.font;
        // Copies the text out of the packed bytes, so the command no longer depends on them.
        c.text = tail.text.toString();
        c.weight = tail.weight;
        c.fill = tail.fill;
        c.image = tail.image;
        commands.push_back(std::move(c));
    }
    return commands;
}

} // namespace

// Replaces a page's commands by their packed bytes. The marks stay as they are, which lets
// recordAt() work without unpacking.
void Document::packPage(int index)
{
    Page& page = pages_.at(size_t(index));
    // An empty page, or one packed already, has nothing to pack; going on would overwrite its
    // packed bytes with nothing.
    if (page.commands.empty())
        return;
    QByteArray bytes;
    // A rough guess of 64 bytes a command saves repeated growing; squeeze() returns what was not
    // used.
    bytes.reserve(qsizetype(page.commands.size()) * 64);
    for (const DrawCommand& c : page.commands)
        pack(bytes, c);
    bytes.squeeze();
    page.packed = std::move(bytes);
    std::vector<DrawCommand>().swap(page.commands);
}

// A packed page is unpacked into one shared copy, kept until another packed page is asked for. A
// reference to a packed page therefore changes its content when page() is called for a different
// one.
const Page& Document::page(int index) const
{
    const Page& stored = pages_.at(size_t(index));
    if (stored.packed.isEmpty())
        return stored;
    if (unpackedIndex_ != index) {
        unpacked_.commands = unpack(stored.packed);
        unpacked_.marks = stored.marks;
        unpackedIndex_ = index;
    }
    return unpacked_;
}

// Equal fonts share one index. Fonts are only appended here, so an index already stored in a
// command keeps its meaning.
int Document::fontIndex(const FontSpec& fontSpec)
{
    for (size_t i = 0; i < fonts_.size(); ++i)
        if (fonts_[i] == fontSpec)
            return int(i);
    fonts_.push_back(fontSpec);
    return int(fonts_.size() - 1);
}

int Document::addImage(const QImage& image)
{
    // The same picture on every page (a logo, even one read anew for each page) is stored, and
    // embedded in a PDF, once.
    for (size_t i = 0; i < images_.size(); ++i)
        if (images_[i].cacheKey() == image.cacheKey() || images_[i] == image)
            return int(i);
    images_.push_back(image);
    return int(images_.size() - 1);
}

// The mark holds the band's index in the list of names, not the name, to stay small.
void Document::markRecord(Page& page, const QString& band, double top, double bottom,
                          qint64 record)
{
    const auto named = std::find(markedBands_.begin(), markedBands_.end(), band);
    // Taken before push_back(), which may invalidate the iterator. A new name after two known ones
    // gets index 2, the place it is then stored at.
    const qint32 index = qint32(named - markedBands_.begin());
    if (named == markedBands_.end())
        markedBands_.push_back(band);
    page.marks.push_back({float(top), float(bottom), index, record});
}

void Document::setMarkedWidth(double left, double right)
{
    markedLeft_ = left;
    markedRight_ = right;
}

// The first mark that holds the point wins. The bottom edge is outside a mark: of two bands at 10
// to 15 and 15 to 20 mm, a point at 15 belongs to the second. The left and right edges both count
// as inside.
std::optional<RecordHit> Document::recordAt(int index, QPointF mm) const
{
    if (index < 0 || index >= pageCount() || mm.x() < markedLeft_ || mm.x() > markedRight_)
        return std::nullopt;
    // A page holds a few dozen marks: a look at each costs less than keeping them sorted.
    for (const RecordMark& m : pages_[size_t(index)].marks)
        if (mm.y() >= m.top && mm.y() < m.bottom)
            return RecordHit{markedBands_[size_t(m.band)], m.record,
                             QRectF(markedLeft_, m.top, markedRight_ - markedLeft_,
                                    m.bottom - m.top)};
    return std::nullopt;
}

// The text a command shows on the given page. A total set in pageTotal_ goes before the counted
// pages, and until the document is complete the count reads "...".
QString Document::pageValue(const DrawCommand& command, int index) const
{
    const QString number = QString::number(index + 1);
    const QString count = pageTotal_ >= 0 ? QString::number(pageTotal_)
                          : complete_     ? QString::number(pageCount())
                                          : QStringLiteral("...");
    switch (command.type) {
    case DrawCommand::Type::PageNumber:
        return number;
    case DrawCommand::Type::PageCount:
        return count;
    case DrawCommand::Type::PageDescription:
        // With the description "Page %1 of %2", index 2 and a total of 10 give "Page 3 of 10". The
        // command's own text, if it has one, replaces the document's description.
        return (command.text.isEmpty() ? pageDescription_ : command.text).arg(number, count);
    default:
        return command.text;
    }
}

QStringList Document::texts(int index) const
{
    QStringList out;
    for (const DrawCommand& c : page(index).commands) {
        // Relies on the order of the enum: PageNumber and the types after it are treated as texts
        // computed by pageValue(). A new type without text must come before PageNumber.
        if (c.type == DrawCommand::Type::Text)
            out << c.text;
        else if (c.type >= DrawCommand::Type::PageNumber)
            out << pageValue(c, index);
    }
    return out;
}

// Visits the texts of a page without unpacking it, so it leaves the copy held by page() alone. The
// views given to the visitor may point to temporary strings or packed bytes and must not be kept
// after the call.
void Document::visitTexts(int index, const TextVisitor& visit) const
{
    const Page& stored = pages_.at(size_t(index));
    // The number n counts the lines, boxes and images too, though they are not visited, so it can
    // serve as the command number in spanRects().
    const auto visitCommand = [&](int n, DrawCommand::Type type, const QRectF& box,
                                  QAnyStringView text) {
        if (type == DrawCommand::Type::Text) {
            visit({n, type, box, text, text});
        } else if (type >= DrawCommand::Type::PageNumber) {
            DrawCommand c;
            c.type = type;
            c.text = text.toString();
            visit({n, type, box, pageValue(c, index), text});
        }
    };
    if (stored.packed.isEmpty()) {
        int n = 0;
        for (const DrawCommand& c : stored.commands)
            visitCommand(n++, c.type, c.box, c.text);
        return;
    }
    const char* at = stored.packed.constData();
    const char* end = at + stored.packed.size();
    for (int n = 0; at < end; ++n) {
        const PackedHead head = readHead(at);
        visitCommand(n, head.type, head.box, readTail(at, head.flags).text);
    }
}

void Document::paintPage(int index, QPainter& painter) const
{
    // Dots per millimetre at the device's own resolution: 96 dots per inch give about 3.78.
    paintPage(index, painter, painter.device()->logicalDpiX() / MmPerInch);
}

namespace {

// Fonts and their metrics for one painting, built on first use: a listing uses a handful of fonts
// over thousands of texts.
class FontSet {
public:
    // Fonts are sized for `dotsPerMm`, whatever resolution the device reports, so that texts
    // keep their place among the lines and boxes scaled by the same factor.
    FontSet(const std::vector<FontSpec>& fontSpecs, QPaintDevice* device, double dotsPerMm)
        : fontSpecs_(fontSpecs)
        , device_(device)
        , sizeFactor_(dotsPerMm * MmPerInch / device->logicalDpiY())
        , fonts_(fontSpecs.size())
        , metrics_(fontSpecs.size())
    {
    }
    const QFont& font(int i)
    {
        prepare(i);
        return fonts_[size_t(i)];
    }
    const QFontMetricsF& metrics(int i)
    {
        prepare(i);
        return *metrics_[size_t(i)];
    }

private:
    void prepare(int i)
    {
        // The metrics pointer also tells whether the font has been built.
        if (metrics_[size_t(i)])
            return;
        FontSpec fontSpec = fontSpecs_[size_t(i)];
        fontSpec.size *= sizeFactor_;
        fonts_[size_t(i)] = toQFont(fontSpec);
        metrics_[size_t(i)] = std::make_unique<QFontMetricsF>(fonts_[size_t(i)], device_);
    }
    const std::vector<FontSpec>& fontSpecs_;
    QPaintDevice* device_;
    double sizeFactor_;
    std::vector<QFont> fonts_;
    std::vector<std::unique_ptr<QFontMetricsF>> metrics_;
};

// Where a line of a text starts, as its alignment in its box (in dots) places it.
double lineLeft(const DrawCommand& c, const QRectF& box, const QFontMetricsF& fm,
                const QString& line)
{
    double x = box.left();
    if (c.alignment & (Qt::AlignRight | Qt::AlignHCenter)) {
        // Negative when the line is wider than the box. In a box of 100 dots a line of 60 moves
        // right by 40, or 20 if centred; a line of 120 aligned right starts 20 dots left of the
        // box.
        const double free = box.width() - fm.horizontalAdvance(line);
        x += (c.alignment & Qt::AlignRight) ? free : free / 2;
    }
    return x;
}

// The area an overlong text is cut to. Designed boxes are often a hair lower than the font's
// line; cutting the text at the box's side must not cut its descenders too.
QRectF clipArea(const QRectF& box, const QFontMetricsF& fm)
{
    QRectF clip = box;
    clip.setHeight(std::max(box.height(), fm.height()));
    return clip;
}

QRectF scaled(const QRectF& mm, double s)
{
    return QRectF(mm.x() * s, mm.y() * s, mm.width() * s, mm.height() * s);
}

// Draws the text line by line, splitting only at line breaks and never wrapping. Saving and
// restoring around the clip leaves the font and pen as paintPage() remembers them.
void paintText(QPainter& p, FontSet& fonts, const DrawCommand& c, const QString& text, double s)
{
    const QRectF box = scaled(c.box, s);
    const QFontMetricsF& fm = fonts.metrics(c.font);
    if (c.clip) {
        p.save();
        p.setClipRect(clipArea(box, fm), Qt::IntersectClip);
    }
    // drawText() with a point takes the baseline, so the first line is lowered by the ascent to
    // put its top at the box's top.
    double y = box.top() + fm.ascent();
    qsizetype start = 0;
    // The comparison includes the end so that a final line break counts as an empty last line. For
    // "ab\ncd" the starts are 0 and 3, then 6 ends the loop.
    while (start <= text.size()) {
        qsizetype end = text.indexOf(u'\n', start);
        if (end < 0)
            end = text.size();
        const QString line = text.mid(start, end - start);
        p.drawText(QPointF(lineLeft(c, box, fm, line), y), line);
        y += fm.lineSpacing();
        start = end + 1;
    }
    if (c.clip)
        p.restore();
}

void paintCheck(QPainter& p, const DrawCommand& c, double s)
{
    // The square is 0.8 of the box's shorter side and centred: a 10 x 6 box at scale 1 gives a
    // side of 4.8, placed 2.6 from the left and 0.6 from the top.
    const double side = std::min(c.box.width(), c.box.height()) * s * 0.8;
    const QRectF box(c.box.x() * s + (c.box.width() * s - side) / 2,
                     c.box.y() * s + (c.box.height() * s - side) / 2, side, side);
    // At least one dot wide, so the outline stays visible at small scales.
    p.setPen(QPen(QColor::fromRgba(c.color), std::max(1.0, c.weight * s)));
    p.setBrush(Qt::NoBrush);
    p.drawRect(box);
    if (!c.checked)
        return;
    QPainterPath tick;
    tick.moveTo(box.left() + side * 0.2, box.top() + side * 0.55);
    tick.lineTo(box.left() + side * 0.42, box.top() + side * 0.78);
    tick.lineTo(box.left() + side * 0.82, box.top() + side * 0.25);
    p.setPen(QPen(QColor::fromRgba(c.color), std::max(1.0, side * 0.12)));
    p.drawPath(tick);
}

} // namespace

// Gives the rectangle of each span in dots, at the same position in the result. A span that names
// no text or reaches beyond it leaves an empty rectangle. The placing repeats that of paintText()
// and must change together with it.
std::vector<QRectF> Document::spanRects(int index, const std::vector<TextSpan>& spans,
                                        QPaintDevice* device, double s) const
{
    std::vector<QRectF> rects(spans.size());
    const std::vector<DrawCommand>& commands = page(index).commands;
    FontSet fonts(fonts_, device, s);
    for (size_t i = 0; i < spans.size(); ++i) {
        const TextSpan& span = spans[i];
        if (span.command < 0 || size_t(span.command) >= commands.size())
            continue;
        const DrawCommand& c = commands[size_t(span.command)];
        if (c.type != DrawCommand::Type::Text && c.type < DrawCommand::Type::PageNumber)
            continue;
        // Span positions count in the text as shown, so computed fields are measured by their
        // value on this page.
        const QString text = c.type == DrawCommand::Type::Text ? c.text : pageValue(c, index);
        if (span.from < 0 || span.length < 0 || span.from + span.length > text.size())
            continue;
        const QFontMetricsF& fm = fonts.metrics(c.font);
        const QRectF box = scaled(c.box, s);
        // Finds the start of the span's line. Zero is handled apart because lastIndexOf() takes -1
        // as the end of the text. In "ab\ncdef" a span from 4 gets start 3 and column 1, one line
        // down.
        const qsizetype start = span.from == 0 ? 0 : text.lastIndexOf(u'\n', span.from - 1) + 1;
        qsizetype end = text.indexOf(u'\n', start);
        if (end < 0)
            end = text.size();
        const QString line = text.mid(start, end - start);
        const qsizetype column = span.from - start;
        const double x =
            lineLeft(c, box, fm, line) + fm.horizontalAdvance(line.left(column));
        const double y = box.top() + fm.lineSpacing() * text.left(start).count(u'\n');
        // A span that runs over a line break is covered only up to the end of its first line,
        // since mid() stops there.
        QRectF rect(x, y, fm.horizontalAdvance(line.mid(column, span.length)), fm.height());
        if (c.clip)
            rect = rect.intersected(clipArea(box, fm));
        rects[i] = rect;
    }
    return rects;
}

// Paints the commands in their stored order, later ones over earlier ones. The painter's state is
// restored at the end.
void Document::paintPage(int index, QPainter& painter, double s) const
{
    FontSet fonts(fonts_, painter.device(), s);
    int currentFont = -1;
    // Wider than a colour, so -1 cannot equal one; in 32 bits it would match opaque white.
    qint64 currentPen = -1; // the text colour the pen has, -1 after other drawing
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    for (const DrawCommand& c : page(index).commands) {
        switch (c.type) {
        case DrawCommand::Type::Text:
        case DrawCommand::Type::PageNumber:
        case DrawCommand::Type::PageCount:
        case DrawCommand::Type::PageDescription:
            if (c.font != currentFont) {
                painter.setFont(fonts.font(c.font));
                currentFont = c.font;
            }
            if (qint64(c.color) != currentPen) {
                painter.setPen(QPen(QColor::fromRgba(c.color), 0));
                currentPen = c.color;
            }
            paintText(painter, fonts, c,
                      c.type == DrawCommand::Type::Text ? c.text : pageValue(c, index), s);
            break;
        case DrawCommand::Type::Line: {
            const double w = c.weight * s;
            // The pen is centred on its path, so half the width is added to make the line hang
            // below its y. At scale 4, a line of 0.5 mm at y 10 is 2 dots wide, centred on 41, and
            // covers 40 to 42.
            const double y = c.box.y() * s + w / 2;
            painter.setPen(QPen(QColor::fromRgba(c.color), w, Qt::SolidLine, Qt::FlatCap));
            painter.drawLine(QPointF(c.box.x() * s, y), QPointF(c.box.right() * s, y));
            currentPen = -1;
            break;
        }
        case DrawCommand::Type::Rect:
            // Without a weight only the fill is drawn; a pen of width 0 would still draw a
            // hairline in Qt.
            painter.setPen(c.weight > 0 ? QPen(QColor::fromRgba(c.color), c.weight * s)
                                        : QPen(Qt::NoPen));
            painter.setBrush(QColor::fromRgba(c.fill));
            painter.drawRect(
                QRectF(c.box.x() * s, c.box.y() * s, c.box.width() * s, c.box.height() * s));
            painter.setBrush(Qt::NoBrush);
            currentPen = -1;
            break;
        case DrawCommand::Type::Image:
            painter.drawImage(
                QRectF(c.box.x() * s, c.box.y() * s, c.box.width() * s, c.box.height() * s),
                images_[size_t(c.image)]);
            break;
        case DrawCommand::Type::Check:
            paintCheck(painter, c, s);
            // The check leaves its own pen behind, so the next text must set its colour anew. An
            // image changes no pen and needs no such reset.
            currentPen = -1;
            break;
        }
    }
    painter.restore();
}

} // namespace qelta::report
