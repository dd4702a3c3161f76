// What an item sees while its band is laid out: the current record, the report's print time,
// text measurement and the page the commands go to. The generator implements it; items know
// nothing else of the generation.
#pragma once

#include "core/Variant.h"
#include "report/Document.h"

#include <QStringList>

namespace qelta::report {

// Hands out the slot an item reads a field from; throws ComponentError naming the item (`where`)
// and the field when the pipeline has no such field (or there is no pipeline).
class FieldBinder {
public:
    virtual ~FieldBinder();
    virtual int field(const QString& fieldName, const QString& where) = 0;
};

class LayoutContext {
public:
    virtual ~LayoutContext();
    // The current record's value in a slot the binder gave out.
    virtual const Variant& fieldValue(int slot) const = 0;
    virtual double printDateTime() const = 0;
    virtual double printableWidth() const = 0;
    virtual Document& document() = 0;
    virtual Page& page() = 0;

    // Lines of `text` wrapped at word boundaries to `width` mm in the given font.
    QStringList wrap(const FontSpec& font, const QString& text, double width);
    double textWidth(const FontSpec& font, const QString& text);
    double lineHeight(const FontSpec& font);
    // From a line's top to its baseline.
    double ascent(const FontSpec& font);
};

} // namespace qelta::report
