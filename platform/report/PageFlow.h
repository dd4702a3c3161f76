// Where the next band goes: the vertical bookkeeping of one page body, free of any drawing. A band
// that does not fit under the bands already on the page goes to a new page, unless the page holds
// nothing but its header yet, in which case it is placed anyway (a band taller than a page would
// otherwise ask for new pages forever).
#pragma once

namespace qelta::report {

class PageFlow {
public:
    // The body of every page runs from `top` to `bottom` (mm from the paper's top edge).
    PageFlow(double top, double bottom)
        : bottom_(bottom)
        , y_(top)
    {
    }

    double y() const { return y_; }
    double bottom() const { return bottom_; }
    bool empty() const { return !placedAny_; }
    double remaining() const { return bottom_ - y_; }

    // True when a band of `height` (plus `keepWith`, the space of what must follow it on the same
    // page) needs a new page first.
    bool needsNewPage(double height, double keepWith = 0) const
    {
        return placedAny_ && y_ + height + keepWith > bottom_ + Tolerance;
    }
    // Starts a new page whose body begins at `top` (the page header may have grown).
    void newPage(double top)
    {
        y_ = top;
        placedAny_ = false;
    }
    // Places a band and returns its top.
    double place(double height)
    {
        const double at = y_;
        y_ += height;
        placedAny_ = true;
        return at;
    }

private:
    // Millimetre sums of designed heights carry rounding noise; a band ending a hair below the
    // bottom still fits.
    static constexpr double Tolerance = 0.001;
    double bottom_;
    double y_;
    bool placedAny_ = false;
};

} // namespace qelta::report
