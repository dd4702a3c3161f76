// Items turning their state into drawing commands. Boxes are relative to the band; the generator
// passes the band's position on the page (left margin, band top), so commands are in page
// millimetres.
#include "report/Items.h"

#include "core/FormatFloat.h"
#include "core/FormatSettings.h"
#include "report/LayoutContext.h"
#include "report/Pipeline.h"

namespace qelta::report {
namespace {

// Takes the width separately because Line and Shape work theirs out from the printable width when
// rect.w is FullWidth; the other items use the overload below, which passes rect.w as it stands.
QRectF pageBox(const MmRect& r, double left, double top, double width)
{
    return QRectF(left + r.x, top + r.y, width, r.h);
}

QRectF pageBox(const MmRect& r, double left, double top)
{
    return pageBox(r, left, top, r.w);
}

} // namespace

Item::~Item() = default;

// The order of the tests matters: empty and null values leave first, so the number and date
// branches work on real values only. A text value reaches the last line and ignores displayFormat.
QString ValueFormat::text(const Variant& value) const
{
    if (value.isEmptyOrNull())
        return {};
    if (value.isNumeric()) {
        const double d = value.toDouble();
        // Compares the stored value, not the formatted one: 0.004 under a two-decimal format still
        // prints, although it shows as zero.
        if (blankWhenZero && d == 0)
            return {};
        return displayFormat.isEmpty() ? value.toString() : formatFloat(displayFormat, d);
    }
    if (value.type() == VarType::Date && !displayFormat.isEmpty())
        return formatDateTime(displayFormat, value.toDateTime());
    return value.toString();
}

void TextItem::emitText(LayoutContext& ctx, double left, double top, const QString& text,
                        TextRole role) const
{
    // An empty text adds no command and does not register its font with the document.
    if (text.isEmpty())
        return;
    DrawCommand c;
    c.type = DrawCommand::Type::Text;
    c.box = pageBox(rect, left, top);
    c.text = text;
    c.font = ctx.document().fontIndex(font);
    c.alignment = alignment;
    c.color = font.color.rgba();
    // A 23.5 mm text in a 20 mm box sets clip; with autoSize the text is not even measured and
    // clip stays false. A command with both clip and figure set is what fitFigures later refits,
    // clearing clip again.
    c.clip = !autoSize && ctx.textWidth(font, text) > rect.w;
    c.figure = role == TextRole::Figure;
    ctx.page().commands.push_back(std::move(c));
}

void Label::render(LayoutContext& ctx, double left, double top)
{
    emitText(ctx, left, top, caption);
}

// Has to run before render, since field_ is -1 until the binder has given the field's index.
void DBText::bind(FieldBinder& binder)
{
    field_ = binder.field(fieldName, name);
}

void DBText::render(LayoutContext& ctx, double left, double top)
{
    // A numeric field's value is a figure whatever its display format; any other is a description.
    const Variant& value = ctx.fieldValue(field_);
    emitText(ctx, left, top, format.text(value),
             value.isNumeric() ? TextRole::Figure : TextRole::Description);
}

void DBCalc::accumulate(LayoutContext& ctx)
{
    const Variant& v = ctx.fieldValue(field_);
    // A null leaves the sum as it was, so a group holding only nulls totals 0.
    if (!v.isEmptyOrNull())
        sum_ += v.toDouble();
}

// Printing does not reset the sum, so the same total can print again until reset() is called. A
// zero total goes through the format too and is blank under blankWhenZero.
void DBCalc::render(LayoutContext& ctx, double left, double top)
{
    emitText(ctx, left, top, format.text(Variant::real(sum_)), TextRole::Figure);
}

double Memo::neededHeight(LayoutContext& ctx)
{
    // The wrap is kept even when the memo does not stretch, since render needs the lines either
    // way.
    lines_ = ctx.wrap(font, currentText(ctx), rect.w);
    wrapped_ = true;
    if (!stretch)
        return rect.h;
    // Never less than the designed height: with rect.h 5 mm and 4 mm lines, one line needs 5 mm
    // and three need 12 mm.
    return std::max(rect.h, lines_.size() * ctx.lineHeight(font));
}

void Memo::render(LayoutContext& ctx, double left, double top)
{
    // Covers a memo rendered without having been measured first.
    if (!wrapped_)
        neededHeight(ctx);
    // The kept lines serve one render only; otherwise the next record would print this one's text.
    wrapped_ = false;
    const QString joined = lines_.join(u'\n');
    if (joined.isEmpty())
        return;
    DrawCommand c;
    c.type = DrawCommand::Type::Text;
    c.box = pageBox(rect, left, top);
    // Same formula as neededHeight, so the drawn box is as high as the height the band was told.
    if (stretch)
        c.box.setHeight(std::max(rect.h, lines_.size() * ctx.lineHeight(font)));
    c.text = joined;
    c.font = ctx.document().fontIndex(font);
    c.alignment = alignment;
    c.color = font.color.rgba();
    // A fixed-height memo is always clipped, as its lines may run past the bottom; a stretching
    // one only when a line is still wider than the box after wrapping.
    c.clip = !stretch || std::any_of(lines_.begin(), lines_.end(), [&](const QString& line) {
        return ctx.textWidth(font, line) > rect.w;
    });
    ctx.page().commands.push_back(std::move(c));
}

void DBMemo::bind(FieldBinder& binder)
{
    field_ = binder.field(fieldName, name);
}

QString DBMemo::currentText(LayoutContext& ctx) const
{
    const Variant& v = ctx.fieldValue(field_);
    return v.isEmptyOrNull() ? QString() : v.toString();
}

void SystemVariable::render(LayoutContext& ctx, double left, double top)
{
    const double printed = ctx.printDateTime();
    switch (kind) {
    case SystemValue::PrintDateTime:
        emitText(ctx, left, top,
                 displayFormat.isEmpty() ? dateTimeToStr(printed)
                                         : formatDateTime(displayFormat, printed));
        return;
    case SystemValue::PrintDate:
        emitText(ctx, left, top,
                 displayFormat.isEmpty() ? dateToStr(printed)
                                         : formatDateTime(displayFormat, printed));
        return;
    case SystemValue::PrintTime:
        emitText(ctx, left, top,
                 displayFormat.isEmpty() ? timeToStr(printed)
                                         : formatDateTime(displayFormat, printed));
        return;
    case SystemValue::PageNumber:
    case SystemValue::PageCount:
    case SystemValue::PageDescription:
        break;
    }
    // Page values are known only when the whole report is laid out: the command carries the kind
    // and the document fills the number in as it paints.
    DrawCommand c;
    // Built here rather than through emitText, which would drop the command when displayFormat is
    // empty. clip stays false because the final text, and so its width, is not known yet.
    c.type = kind == SystemValue::PageNumber  ? DrawCommand::Type::PageNumber
             : kind == SystemValue::PageCount ? DrawCommand::Type::PageCount
                                              : DrawCommand::Type::PageDescription;
    c.box = pageBox(rect, left, top);
    c.text = displayFormat;
    c.font = ctx.document().fontIndex(font);
    c.alignment = alignment;
    c.color = font.color.rgba();
    ctx.page().commands.push_back(std::move(c));
}

void Line::render(LayoutContext& ctx, double left, double top)
{
    // A full-width rule starts at rect.x and ends at the right printable edge: with 190 mm
    // printable and rect.x at 10, it is 180 mm wide.
    const double width = rect.w == FullWidth ? ctx.printableWidth() - rect.x : rect.w;
    DrawCommand c;
    c.type = DrawCommand::Type::Line;
    c.box = pageBox(rect, left, top, width);
    c.weight = weight * MmPerPoint;
    c.color = color.rgba();
    ctx.page().commands.push_back(std::move(c));
}

void Shape::render(LayoutContext& ctx, double left, double top)
{
    const double width = rect.w == FullWidth ? ctx.printableWidth() - rect.x : rect.w;
    DrawCommand c;
    c.type = DrawCommand::Type::Rect;
    c.box = pageBox(rect, left, top, width);
    c.fill = fill.rgba();
    // A weight of 0 means no outline, leaving only the fill.
    c.weight = outline ? outlineWeight * MmPerPoint : 0;
    c.color = qRgb(0, 0, 0);
    ctx.page().commands.push_back(std::move(c));
}

void Image::render(LayoutContext& ctx, double left, double top)
{
    // Leaves before addImage, so an empty picture takes no place among the document's images.
    if (picture.isNull())
        return;
    DrawCommand c;
    c.type = DrawCommand::Type::Image;
    c.box = pageBox(rect, left, top);
    c.image = ctx.document().addImage(picture);
    ctx.page().commands.push_back(std::move(c));
}

void CheckBox::render(LayoutContext& ctx, double left, double top)
{
    DrawCommand c;
    c.type = DrawCommand::Type::Check;
    c.box = pageBox(rect, left, top);
    // The state is copied into the command, so changing the item for a later band does not alter
    // what is already on the page.
    c.checked = checked;
    c.color = color.rgba();
    c.weight = 0.5 * MmPerPoint;
    ctx.page().commands.push_back(std::move(c));
}

} // namespace qelta::report
