// Figures wider than their box. A description wider than its box is cut at the box's edge, but a
// number cut there reads as another number ("0.409.428,285" for 10.409.428,285), so a figure
// never is: once a band's items are laid out, each figure that does not fit its box is drawn
// whole, by one simple rule:
//
// - at full size past the box's edge on the side away from its alignment (the left for a
//   right-aligned figure, both sides for a centred one), when the whole text then stays on the
//   printable width and at least a blank's width away from every other text of the band on its
//   line: from a text as far as it is drawn (a short text in a wide box leaves the rest of it
//   free), from another overflowing figure its box (where it prints in any case) and, when that
//   one goes past its edge too, its whole text;
// - otherwise inside its box, in the largest size of the same font, in quarter points, at which it
//   fits, on the baseline of the full size.
//
// Two figures that would run into each other past their edges both take the smaller size, so the
// outcome does not depend on the items' order. The decision is taken once, on the page's drawing
// commands, so the preview, the printer and both ways of writing a PDF show the same.
#pragma once

#include "report/Document.h"

#include <span>

namespace qelta::report {

class LayoutContext;

// Fits the figures among `band`, the drawing commands of one band just laid out; the printable
// width runs from `pageLeft` to `pageRight` (mm from the paper's left edge).
void fitFigures(LayoutContext& ctx, std::span<DrawCommand> band, double pageLeft,
                double pageRight);

} // namespace qelta::report
