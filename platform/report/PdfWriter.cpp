// The page content follows Document::paintPage command for command: the same baselines (the
// font's ascent below the box's top, one line spacing per memo line), the same alignment from
// the shaped width, the same clip for an overlong text, the same pen widths, caps and joins as
// the painter's. Metrics are taken as Qt takes them for its PDF and printer devices, at 1200
// dots an inch, so that a page written here lies over a painted one.
#include "report/PdfWriter.h"

#include "core/Errors.h"
#include "report/Document.h"
#include "report/PdfFace.h"

#include <QDateTime>
#include <QHash>
#include <QIODevice>
#include <QImage>
#include <QRawFont>
#include <charconv>
#include <cmath>
#include <map>
#include <zlib.h>

namespace qelta::report {
namespace {

constexpr double PointsPerMm = 72.0 / MmPerInch;
// The resolution of Qt's PDF writer and of a high-resolution printer: texts' metrics as the
// painter rounds them there.
constexpr double PainterDotsPerInch = 1200;
// Fast compression: the content streams are short repetitive texts that the fastest level
// already shrinks to a fifth; higher levels cost several times the time for a few per cent.
constexpr int Compression = 1;
// Objects whose number is known from the start.
constexpr int CatalogObject = 1, PagesObject = 2, InfoObject = 3, ResourcesObject = 4;

// A number as PDF writes it: at most three decimals (a thousandth of a point), no trailing zeros.
void appendNumber(QByteArray& out, double value)
{
    char buffer[32];
    const double rounded = std::round(value * 1000) / 1000;
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, rounded == 0 ? 0 : rounded,
                                      std::chars_format::fixed, 3);
    if (error != std::errc())
        end = buffer;
    char* last = end;
    while (last > buffer && last[-1] == '0')
        --last;
    if (last > buffer && last[-1] == '.')
        --last;
    out.append(buffer, last - buffer);
}

void appendInt(QByteArray& out, qint64 value)
{
    char buffer[24];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, end - buffer);
}

QByteArray& operator<<(QByteArray& out, double value)
{
    appendNumber(out, value);
    return out;
}

QByteArray& operator<<(QByteArray& out, int value)
{
    appendInt(out, value);
    return out;
}

QByteArray& operator<<(QByteArray& out, const char* text)
{
    return out.append(text);
}

QByteArray& operator<<(QByteArray& out, const QByteArray& text)
{
    return out.append(text);
}

void appendColor(QByteArray& out, QRgb color, const char* op)
{
    out << qRed(color) / 255.0 << " " << qGreen(color) / 255.0 << " " << qBlue(color) / 255.0
        << " " << op << "\n";
}

QByteArray deflated(const QByteArray& data)
{
    uLongf size = compressBound(uLong(data.size()));
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                  reinterpret_cast<const Bytef*>(data.constData()), uLong(data.size()),
                  Compression) != Z_OK)
        throw Error(QStringLiteral("no memory to compress the PDF"));
    out.truncate(qsizetype(size));
    return out;
}

// A text string of the document's information: UTF-16 with its byte order mark, in hex.
QByteArray textString(const QString& text)
{
    QByteArray out("<FEFF");
    for (QChar c : text) {
        char hex[5];
        std::snprintf(hex, sizeof hex, "%04X", c.unicode());
        out.append(hex, 4);
    }
    return out + ">";
}

// A font of the document at its size, with the metrics of its lines in points.
struct SizedFont {
    PdfFace* face = nullptr;
    int resource = 0; // the /F number
    double size = 0;  // points
    double ascent = 0, height = 0, lineSpacing = 0;
    double underlinePosition = 0, underlineWidth = 0;
    bool underline = false;
};

struct EmbeddedFace {
    std::unique_ptr<PdfFace> face;
    int object = 0; // the Type0 font
    int resource = 0;
};

} // namespace

struct PdfWriter::State {
    QIODevice& device;
    QString title;
    double width = 0, height = 0; // points
    qint64 offset = 0;
    QByteArray buffer;
    std::vector<qint64> offsets{0}; // by object number; 0: not written yet
    std::vector<int> pageObjects;

    const Document* document = nullptr;
    std::vector<SizedFont> fonts;                 // by the document's font index
    std::map<QString, EmbeddedFace> faces;        // by family and style
    std::vector<int> imageObjects;                // by the document's image index, 0: not yet
    QByteArray content;

    // Graphics state of the page being written.
    bool inText = false;
    int currentFont = -1;
    qint64 currentFill = -1;

    State(QIODevice& device, QString title, QSizeF pageSizeMm)
        : device(device)
        , title(std::move(title))
        , width(pageSizeMm.width() * PointsPerMm)
        , height(pageSizeMm.height() * PointsPerMm)
    {
        offsets.resize(ResourcesObject + 1, 0);
    }

    int newObject()
    {
        offsets.push_back(0);
        return int(offsets.size() - 1);
    }

    void put(const QByteArray& bytes)
    {
        buffer.append(bytes);
        if (buffer.size() >= 256 * 1024)
            flush();
    }
    void flush()
    {
        if (buffer.isEmpty())
            return;
        const qint64 written = device.write(buffer);
        if (written != buffer.size())
            throw Error(QStringLiteral("cannot write the PDF: %1").arg(device.errorString()));
        offset += written;
        buffer.clear();
    }
    qint64 position() const { return offset + buffer.size(); }

    void beginObject(int object)
    {
        offsets[size_t(object)] = position();
        QByteArray head;
        head << object << " 0 obj\n";
        put(head);
    }
    void writeObject(int object, const QByteArray& body)
    {
        beginObject(object);
        put(body);
        put("\nendobj\n");
    }
    void writeStream(int object, const QByteArray& data, const QByteArray& dictionary = {})
    {
        const QByteArray packed = deflated(data);
        QByteArray head;
        head << "<< /Length " << int(packed.size()) << " /Filter /FlateDecode" << dictionary
             << " >>\nstream\n";
        beginObject(object);
        put(head);
        put(packed);
        put("\nendstream\nendobj\n");
    }

    const SizedFont& font(int index);
    EmbeddedFace& face(const QFont& font);
    int image(int index);

    void endText()
    {
        if (inText)
            content << "ET\n";
        inText = false;
    }
    void setFill(QRgb color)
    {
        if (qint64(color) == currentFill)
            return;
        appendColor(content, color, "rg");
        currentFill = color;
    }
    void restoreState()
    {
        endText();
        content << "Q\n";
        currentFont = -1;
        currentFill = -1;
    }

    void text(const DrawCommand& c, const QString& text);
    void line(const DrawCommand& c);
    void rect(const DrawCommand& c);
    void picture(const DrawCommand& c);
    void check(const DrawCommand& c);

    double x(double mm) const { return mm * PointsPerMm; }
    double y(double mm) const { return height - mm * PointsPerMm; }

    void writeFonts();
    void writeFont(const EmbeddedFace& embedded);
};

EmbeddedFace& PdfWriter::State::face(const QFont& font)
{
    const QString key = font.family() + (font.bold() ? "/b" : "/") + (font.italic() ? "i" : "");
    auto found = faces.find(key);
    if (found != faces.end())
        return found->second;
    EmbeddedFace& embedded = faces[key];
    embedded.face = std::make_unique<PdfFace>(font);
    embedded.object = newObject();
    embedded.resource = int(faces.size());
    return embedded;
}

const SizedFont& PdfWriter::State::font(int index)
{
    if (fonts.size() <= size_t(index))
        fonts.resize(size_t(index) + 1);
    SizedFont& sized = fonts[size_t(index)];
    if (sized.face)
        return sized;
    const FontSpec& wanted = document->fonts().at(size_t(index));
    const QFont qfont = toQFont(wanted);
    EmbeddedFace& embedded = face(qfont);
    sized.face = embedded.face.get();
    sized.resource = embedded.resource;
    // The painter's font engine sizes a font in whole dots of its device; its glyphs and
    // advances are those of that size.
    const double dotsPerPoint = PainterDotsPerInch / 72;
    const double dots = std::max(1.0, std::round(wanted.size * dotsPerPoint));
    sized.size = dots / dotsPerPoint;
    QRawFont raw = QRawFont::fromFont(qfont);
    raw.setPixelSize(dots);
    sized.ascent = raw.ascent() / dotsPerPoint;
    sized.height = (raw.ascent() + raw.descent()) / dotsPerPoint;
    sized.lineSpacing = (raw.ascent() + raw.descent() + raw.leading()) / dotsPerPoint;
    sized.underline = qfont.underline();
    sized.underlinePosition = raw.underlinePosition() / dotsPerPoint;
    sized.underlineWidth = raw.lineThickness() / dotsPerPoint;
    return sized;
}

int PdfWriter::State::image(int index)
{
    if (imageObjects.size() <= size_t(index))
        imageObjects.resize(size_t(index) + 1, 0);
    int& object = imageObjects[size_t(index)];
    if (object)
        return object;
    const QImage& source = document->images().at(size_t(index));
    object = newObject();
    const QImage rgb = source.convertToFormat(QImage::Format_RGB888);
    QByteArray pixels;
    pixels.reserve(qsizetype(rgb.width()) * rgb.height() * 3);
    for (int row = 0; row < rgb.height(); ++row)
        pixels.append(reinterpret_cast<const char*>(rgb.constScanLine(row)), rgb.width() * 3);
    QByteArray dictionary;
    dictionary << " /Type /XObject /Subtype /Image /Width " << rgb.width() << " /Height "
               << rgb.height() << " /ColorSpace /DeviceRGB /BitsPerComponent 8";
    if (source.hasAlphaChannel()) {
        const int mask = newObject();
        const QImage alpha = source.convertToFormat(QImage::Format_Alpha8);
        QByteArray levels;
        for (int row = 0; row < alpha.height(); ++row)
            levels.append(reinterpret_cast<const char*>(alpha.constScanLine(row)), alpha.width());
        QByteArray maskDictionary;
        maskDictionary << " /Type /XObject /Subtype /Image /Width " << alpha.width()
                       << " /Height " << alpha.height()
                       << " /ColorSpace /DeviceGray /BitsPerComponent 8";
        writeStream(mask, levels, maskDictionary);
        dictionary << " /SMask " << mask << " 0 R";
    }
    writeStream(object, pixels, dictionary);
    return object;
}

void PdfWriter::State::text(const DrawCommand& c, const QString& text)
{
    const SizedFont& f = font(c.font);
    if (c.clip) {
        // As the painter cuts an overlong text: at the box's sides, never through descenders.
        endText();
        const double clipHeight = std::max(c.box.height() * PointsPerMm, f.height);
        content << "q " << x(c.box.left()) << " " << y(c.box.top()) - clipHeight << " "
                << c.box.width() * PointsPerMm << " " << clipHeight << " re W n\n";
    }
    double baseline = c.box.top() * PointsPerMm + f.ascent;
    qsizetype start = 0;
    while (start <= text.size()) {
        qsizetype end = text.indexOf(u'\n', start);
        if (end < 0)
            end = text.size();
        // Most texts are one line: shaped as they are, without a copy.
        const QString line = start == 0 && end == text.size() ? text : text.mid(start, end - start);
        start = end + 1;
        const double lineBaseline = baseline;
        baseline += f.lineSpacing;
        if (line.isEmpty())
            continue;
        const PdfFace::Shaped& shaped = f.face->shape(line);
        const double advance = shaped.width * f.size;
        double left = x(c.box.left());
        if (c.alignment & (Qt::AlignRight | Qt::AlignHCenter)) {
            const double free = c.box.width() * PointsPerMm - advance;
            left += (c.alignment & Qt::AlignRight) ? free : free / 2;
        }
        if (!inText) {
            content << "BT\n";
            inText = true;
            currentFont = -1;
        }
        if (c.font != currentFont) {
            content << "/F" << f.resource << " " << f.size << " Tf\n";
            currentFont = c.font;
        }
        setFill(c.color);
        content << "1 0 0 1 " << left << " " << height - lineBaseline << " Tm<" << shaped.glyphs
                << ">Tj\n";
        if (f.underline) {
            endText();
            const double under = height - lineBaseline - f.underlinePosition;
            content << "q " << f.underlineWidth << " w 0 J ";
            appendColor(content, c.color, "RG");
            content << left << " " << under << " m " << left + advance << " " << under
                    << " l S Q\n";
        }
    }
    if (c.clip)
        restoreState();
}

void PdfWriter::State::line(const DrawCommand& c)
{
    endText();
    const double w = c.weight * PointsPerMm;
    const double at = y(c.box.y()) - w / 2;
    content << w << " w 0 J ";
    appendColor(content, c.color, "RG");
    content << x(c.box.x()) << " " << at << " m " << x(c.box.right()) << " " << at << " l S\n";
}

void PdfWriter::State::rect(const DrawCommand& c)
{
    endText();
    const double w = c.box.width() * PointsPerMm, h = c.box.height() * PointsPerMm;
    const double left = x(c.box.x()), bottom = y(c.box.bottom());
    if (qAlpha(c.fill) > 0) {
        setFill(c.fill);
        content << left << " " << bottom << " " << w << " " << h << " re f\n";
    }
    if (c.weight > 0) {
        // The painter's default pen: square caps, bevelled corners.
        content << c.weight * PointsPerMm << " w 2 J 2 j ";
        appendColor(content, c.color, "RG");
        content << left << " " << bottom << " " << w << " " << h << " re S\n";
    }
}

void PdfWriter::State::picture(const DrawCommand& c)
{
    endText();
    const int object = image(c.image);
    content << "q " << c.box.width() * PointsPerMm << " 0 0 " << c.box.height() * PointsPerMm
            << " " << x(c.box.x()) << " " << y(c.box.bottom()) << " cm /Im" << object
            << " Do Q\n";
}

void PdfWriter::State::check(const DrawCommand& c)
{
    endText();
    // The painter's pens are at least a dot of its device wide.
    const double dot = 72 / PainterDotsPerInch;
    const double side = std::min(c.box.width(), c.box.height()) * PointsPerMm * 0.8;
    const double left = x(c.box.x()) + (c.box.width() * PointsPerMm - side) / 2;
    const double top = y(c.box.y()) - (c.box.height() * PointsPerMm - side) / 2;
    content << std::max(dot, c.weight * PointsPerMm) << " w 2 J 2 j ";
    appendColor(content, c.color, "RG");
    content << left << " " << top - side << " " << side << " " << side << " re S\n";
    if (!c.checked)
        return;
    content << std::max(dot, side * 0.12) << " w " << left + side * 0.2 << " "
            << top - side * 0.55 << " m " << left + side * 0.42 << " " << top - side * 0.78
            << " l " << left + side * 0.82 << " " << top - side * 0.25 << " l S\n";
}

void PdfWriter::State::writeFont(const EmbeddedFace& embedded)
{
    const PdfFace& face = *embedded.face;
    const auto& used = face.used();
    const double perMille = 1000.0 / face.unitsPerEm();

    // A subset is named after the glyphs it holds, so two subsets of one font differ in name.
    uint tagSeed = qHash(face.postScriptName());
    for (size_t glyph = 0; glyph < used.size(); ++glyph)
        if (used[glyph].used)
            tagSeed = tagSeed * 31 + uint(glyph);
    QByteArray name(6, 'A');
    for (int i = 0; i < 6; ++i, tagSeed /= 26)
        name[i] = char('A' + tagSeed % 26);
    name += "+" + face.postScriptName();

    const int cidFont = newObject(), descriptor = newObject(), file = newObject(),
              toUnicode = newObject();

    QByteArray body;
    body << "<< /Type /Font /Subtype /Type0 /BaseFont /" << name
         << " /Encoding /Identity-H /DescendantFonts [" << cidFont << " 0 R] /ToUnicode "
         << toUnicode << " 0 R >>";
    writeObject(embedded.object, body);

    QByteArray widths;
    int previous = -2;
    for (size_t index = 0; index < used.size(); ++index) {
        const PdfFace::Used& use = used[index];
        if (!use.used)
            continue;
        const int glyph = int(index);
        if (glyph != previous + 1) {
            if (previous >= 0)
                widths << "]";
            widths << " " << glyph << " [";
        } else {
            widths << " ";
        }
        widths << use.advance * perMille;
        previous = glyph;
    }
    if (previous >= 0)
        widths << "]";
    body.clear();
    body << "<< /Type /Font /Subtype " << (face.isTrueType() ? "/CIDFontType2" : "/CIDFontType0")
         << " /BaseFont /" << name
         << " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>"
         << " /FontDescriptor " << descriptor << " 0 R /W [" << widths << " ]";
    if (face.isTrueType())
        body << " /CIDToGIDMap /Identity";
    body << " >>";
    writeObject(cidFont, body);

    const PdfFace::Metrics& m = face.metrics();
    int flags = 4; // symbolic: glyphs are chosen by number, not by a standard encoding
    if (m.fixedPitch)
        flags |= 1;
    if (m.italicAngle != 0)
        flags |= 64;
    body.clear();
    body << "<< /Type /FontDescriptor /FontName /" << name << " /Flags " << flags
         << " /FontBBox [" << m.xMin * perMille << " " << m.yMin * perMille << " "
         << m.xMax * perMille << " " << m.yMax * perMille << "] /ItalicAngle " << m.italicAngle
         << " /Ascent " << m.ascent * perMille << " /Descent " << m.descent * perMille
         << " /CapHeight " << m.capHeight * perMille << " /StemV 80 "
         << (face.isTrueType() ? "/FontFile2 " : "/FontFile3 ") << file << " 0 R >>";
    writeObject(descriptor, body);

    const QByteArray program = face.subset();
    QByteArray fileDictionary;
    fileDictionary << " /Length1 " << int(program.size());
    if (!face.isTrueType())
        fileDictionary << " /Subtype /OpenType";
    writeStream(file, program, fileDictionary);

    QByteArray cmap("/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                    "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                    "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                    "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n");
    std::vector<std::pair<unsigned, const QString*>> mapped;
    for (size_t glyph = 0; glyph < used.size(); ++glyph)
        if (used[glyph].used && !used[glyph].text.isEmpty())
            mapped.emplace_back(unsigned(glyph), &used[glyph].text);
    // A CMap lists at most a hundred codes per block.
    for (size_t from = 0; from < mapped.size(); from += 100) {
        const size_t to = std::min(mapped.size(), from + 100);
        cmap << int(to - from) << " beginbfchar\n";
        for (size_t i = from; i < to; ++i) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "<%04X> ", mapped[i].first);
            cmap << hex << "<";
            for (QChar ch : *mapped[i].second) {
                std::snprintf(hex, sizeof hex, "%04X", ch.unicode());
                cmap << hex;
            }
            cmap << ">\n";
        }
        cmap << "endbfchar\n";
    }
    cmap << "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    writeStream(toUnicode, cmap);
}

void PdfWriter::State::writeFonts()
{
    for (const auto& [key, embedded] : faces)
        writeFont(embedded);
}

PdfWriter::PdfWriter(QIODevice& device, const QString& title, QSizeF pageSizeMm)
    : d(std::make_unique<State>(device, title, pageSizeMm))
{
    // The second line's high bytes tell file tools that the file is binary.
    d->put("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
}

PdfWriter::~PdfWriter() = default;

void PdfWriter::write(const Document& pages, int index)
{
    if (d->document && d->document != &pages)
        throw Error(QStringLiteral("the pages of one PDF come from one document"));
    d->document = &pages;
    d->content.clear();
    d->inText = false;
    d->currentFont = -1;
    d->currentFill = -1;
    for (const DrawCommand& c : pages.page(index).commands) {
        switch (c.type) {
        case DrawCommand::Type::Text:
            d->text(c, c.text);
            break;
        case DrawCommand::Type::PageNumber:
        case DrawCommand::Type::PageCount:
        case DrawCommand::Type::PageDescription:
            d->text(c, pages.pageValue(c, index));
            break;
        case DrawCommand::Type::Line:
            d->line(c);
            break;
        case DrawCommand::Type::Rect:
            d->rect(c);
            break;
        case DrawCommand::Type::Image:
            d->picture(c);
            break;
        case DrawCommand::Type::Check:
            d->check(c);
            break;
        }
    }
    d->endText();

    const int contents = d->newObject(), page = d->newObject();
    d->writeStream(contents, d->content);
    QByteArray body;
    body << "<< /Type /Page /Parent " << PagesObject << " 0 R /MediaBox [0 0 " << d->width << " "
         << d->height << "] /Resources " << ResourcesObject << " 0 R /Contents " << contents
         << " 0 R >>";
    d->writeObject(page, body);
    d->pageObjects.push_back(page);
}

void PdfWriter::finish()
{
    d->writeFonts();

    QByteArray resources("<< /ProcSet [/PDF /Text /ImageC] /Font <<");
    for (const auto& [key, embedded] : d->faces)
        resources << " /F" << embedded.resource << " " << embedded.object << " 0 R";
    resources << " >> /XObject <<";
    for (int object : d->imageObjects)
        if (object)
            resources << " /Im" << object << " " << object << " 0 R";
    resources << " >> >>";
    d->writeObject(ResourcesObject, resources);

    QByteArray kids;
    for (int page : d->pageObjects)
        kids << page << " 0 R ";
    QByteArray pages;
    pages << "<< /Type /Pages /Count " << int(d->pageObjects.size()) << " /Kids [" << kids
          << "] >>";
    d->writeObject(PagesObject, pages);
    QByteArray catalog;
    catalog << "<< /Type /Catalog /Pages " << PagesObject << " 0 R >>";
    d->writeObject(CatalogObject, catalog);
    const QByteArray created =
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1();
    QByteArray info;
    info << "<< /Title " << textString(d->title) << " /Creator (Qelta) /CreationDate (D:"
         << created << "Z) >>";
    d->writeObject(InfoObject, info);

    const qint64 xref = d->position();
    QByteArray table;
    table << "xref\n0 " << int(d->offsets.size()) << "\n0000000000 65535 f \n";
    for (size_t object = 1; object < d->offsets.size(); ++object) {
        char entry[24];
        std::snprintf(entry, sizeof entry, "%010lld 00000 n \n",
                      static_cast<long long>(d->offsets[object]));
        table.append(entry, 20);
    }
    table << "trailer\n<< /Size " << int(d->offsets.size()) << " /Root " << CatalogObject
          << " 0 R /Info " << InfoObject << " 0 R >>\nstartxref\n";
    appendInt(table, xref);
    table << "\n%%EOF\n";
    d->put(table);
    d->flush();
}

} // namespace qelta::report
