// One face of a font (family and style, any size) as the PDF writer embeds it. Texts are shaped
// by HarfBuzz as Qt's text layout shapes them for the painter (ligatures on, kerning off, as the
// report fonts are set), so a page written here places its glyphs where a painted page does.
// The face remembers which glyphs the document used and which characters each one shows; at the
// end it gives the subset of the font with only those glyphs (HarfBuzz's subsetter, glyph numbers
// kept, so that pages written before the end stay valid), their widths and the Unicode map that
// makes the text selectable and searchable.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QRawFont>
#include <QString>
#include <array>
#include <vector>

struct hb_face_t;
struct hb_font_t;
struct hb_buffer_t;
struct hb_set_t;

namespace qelta::report {

class PdfFace {
public:
    // The face of `font` (its size does not matter). Throws Error when the font has no outlines
    // a PDF can embed.
    explicit PdfFace(const QFont& font);
    ~PdfFace();
    PdfFace(const PdfFace&) = delete;
    PdfFace& operator=(const PdfFace&) = delete;

    struct Shaped {
        QByteArray glyphs; // glyph numbers as a PDF hex string's digits, four per glyph
        double width = 0;  // advance of the whole text in ems
    };
    // The text shaped; the glyphs count as used. Valid until the next call.
    const Shaped& shape(const QString& text);

    // The PostScript name, for the PDF's font names.
    const QByteArray& postScriptName() const { return postScriptName_; }
    bool isTrueType() const { return trueType_; }
    int unitsPerEm() const { return unitsPerEm_; }
    // The font's box, ascent, descent, cap height (font units) and italic angle (degrees).
    struct Metrics {
        int xMin = 0, yMin = 0, xMax = 0, yMax = 0;
        int ascent = 0, descent = 0, capHeight = 0;
        double italicAngle = 0;
        bool fixedPitch = false;
    };
    const Metrics& metrics() const { return metrics_; }

    // The glyphs used so far, by glyph number: the characters each shows and its advance in
    // font units.
    struct Used {
        QString text;
        int advance = 0;
        bool used = false;
    };
    const std::vector<Used>& used() const { return used_; }
    // The font file holding only the glyphs used, under their own numbers. Throws Error when the
    // subsetter fails.
    QByteArray subset() const;

private:
    // How a character of the first pages of Unicode shapes: alone (its own glyph, whatever its
    // neighbours) or only with its text.
    struct Simple {
        enum State : quint8 { Unknown, Alone, WithText } state = Unknown;
        unsigned glyph = 0;
        int advance = 0;
    };
    static constexpr char16_t SimpleCharacters = 0x300; // below the combining marks
    const Simple& simple(char16_t c);
    void use(unsigned glyph, int advance, const QString& text);
    void use(unsigned glyph, int advance, const QString&, QChar c)
    {
        if (glyph >= used_.size() || !used_[glyph].used)
            use(glyph, advance, QString(c));
    }

    QRawFont raw_;
    hb_face_t* face_ = nullptr;
    hb_font_t* font_ = nullptr;
    hb_buffer_t* buffer_ = nullptr;
    hb_set_t* substituted_ = nullptr;
    QByteArray postScriptName_;
    bool trueType_ = true;
    int unitsPerEm_ = 1000;
    Metrics metrics_;
    // Shapes of texts that needed shaping, kept while there are few: a listing repeats its
    // captions on every page.
    QHash<QString, Shaped> shapes_;
    Shaped scratch_;
    std::array<Simple, SimpleCharacters> simple_{};
    std::vector<Used> used_;
};

} // namespace qelta::report
