// The face comes from Qt's own font engine, table by table, so that the font embedded is the one
// Qt resolved for the family (the stand-ins of Units.cpp included), whatever file it lives in.
#include "report/PdfFace.h"

#include "core/Errors.h"

#include <hb-ot.h>
#include <hb-subset.h>
#include <hb.h>

namespace qelta::report {
namespace {

// The tables shaping, metrics and the subsetter read; a face has some of them.
constexpr const char* FaceTables[] = {"head", "hhea", "hmtx", "maxp", "cmap", "name", "OS/2",
                                      "post", "glyf", "loca", "CFF ", "cvt ", "fpgm", "prep",
                                      "gasp", "GDEF", "GSUB", "GPOS"};
// What a PDF reader never reads from an embedded font.
constexpr const char* DroppedTables[] = {"GDEF", "GSUB", "GPOS", "kern", "gasp", "DSIG",
                                         "hdmx", "LTSH", "VDMX", "name", "BASE", "JSTF"};

hb_blob_t* blobOf(const QByteArray& bytes)
{
    // The blob keeps its own copy of the bytes alive.
    auto* copy = new QByteArray(bytes);
    return hb_blob_create(copy->constData(), unsigned(copy->size()), HB_MEMORY_MODE_READONLY,
                          copy, [](void* data) { delete static_cast<QByteArray*>(data); });
}

// The font as one file put together from its tables.
hb_face_t* faceFromTables(const QRawFont& raw)
{
    hb_face_t* builder = hb_face_builder_create();
    for (const char* tag : FaceTables) {
        const QByteArray table = raw.fontTable(tag);
        if (table.isEmpty())
            continue;
        hb_blob_t* blob = blobOf(table);
        hb_face_builder_add_table(builder, hb_tag_from_string(tag, 4), blob);
        hb_blob_destroy(blob);
    }
    hb_blob_t* file = hb_face_reference_blob(builder);
    hb_face_destroy(builder);
    hb_face_t* face = hb_face_create(file, 0);
    hb_blob_destroy(file);
    return face;
}

quint16 read16(const QByteArray& table, int at)
{
    return table.size() < at + 2 ? 0 : quint16(quint8(table[at]) << 8 | quint8(table[at + 1]));
}

qint16 readSigned16(const QByteArray& table, int at)
{
    return qint16(read16(table, at));
}

// A glyph number as four hex digits, upper case as PDF files have them by habit.
void writeHex4(char* out, unsigned value)
{
    static const char digits[] = "0123456789ABCDEF";
    out[0] = digits[(value >> 12) & 15];
    out[1] = digits[(value >> 8) & 15];
    out[2] = digits[(value >> 4) & 15];
    out[3] = digits[value & 15];
}

void appendHex4(QByteArray& out, unsigned value)
{
    char hex[4];
    writeHex4(hex, value);
    out.append(hex, 4);
}

// The glyphs a substitution of the font's layout tables may replace.
hb_set_t* substitutedGlyphs(hb_face_t* face)
{
    hb_set_t* lookups = hb_set_create();
    hb_ot_layout_collect_lookups(face, HB_OT_TAG_GSUB, nullptr, nullptr, nullptr, lookups);
    hb_set_t* glyphs = hb_set_create();
    for (hb_codepoint_t lookup = HB_SET_VALUE_INVALID; hb_set_next(lookups, &lookup);)
        hb_ot_layout_lookup_collect_glyphs(face, HB_OT_TAG_GSUB, lookup, nullptr, glyphs, nullptr,
                                           nullptr);
    hb_set_destroy(lookups);
    return glyphs;
}

// Kept shapes: beyond this many distinct texts the figures of a long listing would only fill
// memory, each shaped once anyway.
constexpr qsizetype MaxShapes = 20000;

} // namespace

PdfFace::PdfFace(const QFont& font)
    : raw_(QRawFont::fromFont(font))
{
    if (!raw_.isValid())
        throw Error(QStringLiteral("the font '%1' cannot be read for the PDF").arg(font.family()));
    face_ = faceFromTables(raw_);
    trueType_ = !raw_.fontTable("glyf").isEmpty();
    if (!trueType_ && raw_.fontTable("CFF ").isEmpty())
        throw Error(QStringLiteral("the font '%1' has no outlines a PDF can embed")
                        .arg(font.family()));
    unitsPerEm_ = int(hb_face_get_upem(face_));
    font_ = hb_font_create(face_);
    hb_font_set_scale(font_, unitsPerEm_, unitsPerEm_); // advances in font units, unhinted
    buffer_ = hb_buffer_create();
    substituted_ = substitutedGlyphs(face_);

    char name[128];
    unsigned length = sizeof name;
    hb_ot_name_get_utf8(face_, HB_OT_NAME_ID_POSTSCRIPT_NAME, HB_LANGUAGE_INVALID, &length, name);
    postScriptName_ = QByteArray(name, int(length));
    if (postScriptName_.isEmpty())
        postScriptName_ = font.family().toLatin1().replace(' ', "");

    const QByteArray head = raw_.fontTable("head");
    metrics_.xMin = readSigned16(head, 36);
    metrics_.yMin = readSigned16(head, 38);
    metrics_.xMax = readSigned16(head, 40);
    metrics_.yMax = readSigned16(head, 42);
    hb_position_t value = 0;
    hb_ot_metrics_get_position(font_, HB_OT_METRICS_TAG_HORIZONTAL_ASCENDER, &value);
    metrics_.ascent = value;
    hb_ot_metrics_get_position(font_, HB_OT_METRICS_TAG_HORIZONTAL_DESCENDER, &value);
    metrics_.descent = value;
    if (!hb_ot_metrics_get_position(font_, HB_OT_METRICS_TAG_CAP_HEIGHT, &value))
        value = metrics_.ascent;
    metrics_.capHeight = value;
    const QByteArray post = raw_.fontTable("post");
    metrics_.italicAngle = readSigned16(post, 4) + read16(post, 6) / 65536.0;
    metrics_.fixedPitch = read16(post, 12) != 0 || read16(post, 14) != 0;
}

PdfFace::~PdfFace()
{
    hb_set_destroy(substituted_);
    hb_buffer_destroy(buffer_);
    hb_font_destroy(font_);
    hb_face_destroy(face_);
}

const PdfFace::Simple& PdfFace::simple(char16_t c)
{
    Simple& entry = simple_[c];
    if (entry.state != Simple::Unknown)
        return entry;
    entry.state = Simple::WithText;
    // Controls and the soft hyphen are what shaping hides; a character whose glyph takes part in
    // a substitution (a ligature) needs its neighbours.
    hb_codepoint_t glyph = 0;
    if (c >= 0x20 && c != 0x7F && !(c >= 0x80 && c < 0xA0) && c != 0xAD &&
        hb_font_get_nominal_glyph(font_, c, &glyph) && !hb_set_has(substituted_, glyph)) {
        entry.state = Simple::Alone;
        entry.glyph = glyph;
        entry.advance = hb_font_get_glyph_h_advance(font_, glyph);
    }
    return entry;
}

const PdfFace::Shaped& PdfFace::shape(const QString& text)
{
    // Texts of characters that shape alone (a listing's figures, codes and most names) are their
    // characters' glyphs side by side: no shaping and nothing kept.
    bool alone = true;
    for (QChar c : text)
        if (c.unicode() >= SimpleCharacters || simple(c.unicode()).state != Simple::Alone) {
            alone = false;
            break;
        }
    if (alone) {
        scratch_.glyphs.resize(text.size() * 4);
        char* hex = scratch_.glyphs.data();
        hb_position_t advance = 0;
        for (QChar c : text) {
            const Simple& entry = simple_[c.unicode()];
            use(entry.glyph, entry.advance, text, c);
            writeHex4(hex, entry.glyph);
            hex += 4;
            advance += entry.advance;
        }
        scratch_.width = double(advance) / unitsPerEm_;
        return scratch_;
    }
    const auto found = shapes_.constFind(text);
    if (found != shapes_.constEnd())
        return *found;
    if (shapes_.size() >= MaxShapes)
        shapes_.clear();

    hb_buffer_clear_contents(buffer_);
    hb_buffer_add_utf16(buffer_, reinterpret_cast<const uint16_t*>(text.utf16()), int(text.size()),
                        0, int(text.size()));
    hb_buffer_guess_segment_properties(buffer_);
    static const hb_feature_t noKerning{HB_TAG('k', 'e', 'r', 'n'), 0, HB_FEATURE_GLOBAL_START,
                                        HB_FEATURE_GLOBAL_END};
    hb_shape(font_, buffer_, &noKerning, 1);

    unsigned count = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer_, &count);
    const hb_glyph_position_t* position = hb_buffer_get_glyph_positions(buffer_, &count);
    Shaped shaped;
    shaped.glyphs.reserve(qsizetype(count) * 4);
    hb_position_t advance = 0;
    for (unsigned i = 0; i < count; ++i) {
        const unsigned glyph = info[i].codepoint;
        if (glyph >= used_.size() || !used_[glyph].used) {
            // A glyph shows the characters of its cluster, up to the next cluster's start.
            const unsigned from = info[i].cluster;
            unsigned to = unsigned(text.size());
            for (unsigned j = 0; j < count; ++j)
                if (info[j].cluster > from && info[j].cluster < to)
                    to = info[j].cluster;
            use(glyph, position[i].x_advance, text.mid(from, to - from));
        }
        appendHex4(shaped.glyphs, info[i].codepoint);
        advance += position[i].x_advance;
    }
    shaped.width = double(advance) / unitsPerEm_;
    return *shapes_.insert(text, std::move(shaped));
}

void PdfFace::use(unsigned glyph, int advance, const QString& text)
{
    if (glyph >= used_.size())
        used_.resize(glyph + 1);
    Used& entry = used_[glyph];
    if (entry.used)
        return;
    entry.used = true;
    entry.text = text;
    entry.advance = advance;
}

QByteArray PdfFace::subset() const
{
    hb_subset_input_t* input = hb_subset_input_create_or_fail();
    if (!input)
        throw Error(QStringLiteral("no memory to embed the font %1")
                        .arg(QString::fromLatin1(postScriptName_)));
    hb_set_t* glyphs = hb_subset_input_glyph_set(input);
    hb_set_add(glyphs, 0); // .notdef, which every font file starts with
    for (size_t glyph = 0; glyph < used_.size(); ++glyph)
        if (used_[glyph].used)
            hb_set_add(glyphs, hb_codepoint_t(glyph));
    hb_set_t* dropped = hb_subset_input_set(input, HB_SUBSET_SETS_DROP_TABLE_TAG);
    for (const char* tag : DroppedTables)
        hb_set_add(dropped, hb_tag_from_string(tag, 4));
    // Glyph numbers stay as the pages were written with them; no hinting, as the fonts are
    // drawn unhinted everywhere in the reports.
    hb_subset_input_set_flags(input, HB_SUBSET_FLAGS_RETAIN_GIDS | HB_SUBSET_FLAGS_NO_HINTING);
    hb_face_t* subsetFace = hb_subset_or_fail(face_, input);
    hb_subset_input_destroy(input);
    if (!subsetFace)
        throw Error(QStringLiteral("the font %1 cannot be embedded")
                        .arg(QString::fromLatin1(postScriptName_)));
    hb_blob_t* blob = hb_face_reference_blob(subsetFace);
    unsigned length = 0;
    const char* data = hb_blob_get_data(blob, &length);
    QByteArray bytes(data, qsizetype(length));
    hb_blob_destroy(blob);
    hb_face_destroy(subsetFace);
    return bytes;
}

} // namespace qelta::report
