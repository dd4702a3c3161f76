// Fitting the figures of a laid-out band: each number wider than its box goes past its edge or
// into a smaller size of its font (the rule is in Figures.h).
#include "report/Figures.h"

#include "report/LayoutContext.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace qelta::report {
namespace {

// Sizes a shrunk figure may take: whole quarter points, so that the few sizes a report needs
// make few fonts in the document.
constexpr double SizeStep = 0.25;

bool printsText(const DrawCommand& c)
{
    return c.type == DrawCommand::Type::Text || c.type >= DrawCommand::Type::PageNumber;
}

bool overflows(const DrawCommand& c)
{
    return c.type == DrawCommand::Type::Text && c.figure && c.clip;
}

FontSpec fontOf(LayoutContext& ctx, const DrawCommand& c)
{
    return ctx.document().fonts().at(size_t(c.font));
}

// The stretch of `box`'s line that a text `width` wide takes when aligned in it, past the box's
// sides when wider (as Document paints it).
QRectF alignedArea(const QRectF& box, Qt::Alignment alignment, double width)
{
    double x = box.left();
    if (alignment & Qt::AlignRight)
        x = box.right() - width;
    else if (alignment & Qt::AlignHCenter)
        x = box.center().x() - width / 2;
    return QRectF(x, box.top(), width, box.height());
}

// Where a text prints: a memo's lines, a page value and a text wider than its box (a cut
// description, a figure still to fit) within their box; any other text its measured width from
// its aligned edge.
QRectF drawnArea(LayoutContext& ctx, const DrawCommand& c)
{
    if (c.type != DrawCommand::Type::Text || c.clip || c.text.contains(u'\n'))
        return c.box;
    return alignedArea(c.box, c.alignment, ctx.textWidth(fontOf(ctx, c), c.text));
}

// Whether two areas lie on one line less than `gap` apart.
bool near(const QRectF& a, const QRectF& b, double gap)
{
    return a.top() < b.bottom() && b.top() < a.bottom() && a.left() < b.right() + gap &&
           b.left() < a.right() + gap;
}

// A figure wider than its box, and how it may print whole.
struct Overflow {
    DrawCommand* command;
    QRectF whole; // its whole text at full size, past the box's edge
    double gap;   // a blank of its font: the least room to keep from other texts
    bool room = false; // `whole` keeps clear of the other texts as they print in any case
    bool past = false; // it prints as `whole`
};

// Whether the whole text stays on the printable width and clear of the band's other texts.
bool roomFor(LayoutContext& ctx, std::span<const DrawCommand> band, const Overflow& figure,
             double pageLeft, double pageRight)
{
    constexpr double Tolerance = 0.001; // millimetre sums carry rounding noise
    if (figure.whole.left() < pageLeft - Tolerance || figure.whole.right() > pageRight + Tolerance)
        return false;
    for (const DrawCommand& other : band)
        if (&other != figure.command && printsText(other) &&
            near(figure.whole, drawnArea(ctx, other), figure.gap))
            return false;
    return true;
}

// The largest size in steps of SizeStep at which `text` fits `width`; the smallest step when
// none does, since a figure is never cut.
double sizeToFit(LayoutContext& ctx, FontSpec font, const QString& text, double width)
{
    const double full = ctx.textWidth(font, text);
    font.size = std::floor(font.size * width / full / SizeStep) * SizeStep;
    while (font.size > SizeStep && ctx.textWidth(font, text) > width)
        font.size -= SizeStep;
    return std::max(font.size, SizeStep);
}

// Draws the figure inside its box in a smaller size, its baseline where the full size has it.
void shrinkIntoBox(LayoutContext& ctx, DrawCommand& c)
{
    const FontSpec font = fontOf(ctx, c);
    FontSpec smaller = font;
    smaller.size = sizeToFit(ctx, font, c.text, c.box.width());
    c.box.translate(0, ctx.ascent(font) - ctx.ascent(smaller));
    c.font = ctx.document().fontIndex(smaller);
}

} // namespace

void fitFigures(LayoutContext& ctx, std::span<DrawCommand> band, double pageLeft,
                double pageRight)
{
    std::vector<Overflow> figures;
    for (DrawCommand& c : band) {
        if (!overflows(c))
            continue;
        const FontSpec font = fontOf(ctx, c);
        figures.push_back({&c, alignedArea(c.box, c.alignment, ctx.textWidth(font, c.text)),
                           ctx.textWidth(font, QStringLiteral(" "))});
    }
    if (figures.empty())
        return;
    for (Overflow& f : figures)
        f.room = roomFor(ctx, band, f, pageLeft, pageRight);
    // Two that have room but would run into each other past their edges: neither goes there.
    for (Overflow& f : figures)
        f.past = f.room && std::none_of(figures.begin(), figures.end(), [&](const Overflow& o) {
                     return &o != &f && o.room && near(f.whole, o.whole, std::max(f.gap, o.gap));
                 });
    for (const Overflow& f : figures) {
        if (f.past)
            f.command->box = f.whole;
        else
            shrinkIntoBox(ctx, *f.command);
        f.command->clip = false;
    }
}

} // namespace qelta::report
