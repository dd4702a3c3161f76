// The printable items of a band: texts, data fields, sums, memos, system values, lines,
// rectangles, images and check boxes. Each item has a name (the one the form designer gave it, used
// in error messages and by code that finds it), a box in millimetres relative to its band and a
// visibility. Items are plain objects that a band's before-print handler may change (caption,
// visibility, picture); when the band prints, each visible item turns its current state into
// drawing commands of the page.
#pragma once

#include "core/Variant.h"
#include "report/Units.h"

#include <QImage>
#include <QString>
#include <QStringList>

namespace qelta::report {

class Band;
class Group;
class FieldBinder;
class LayoutContext;

class Item {
public:
    Item(QString name, MmRect rect)
        : name(std::move(name))
        , rect(rect)
    {
    }
    virtual ~Item();
    Item(const Item&) = delete;
    Item& operator=(const Item&) = delete;

    QString name;
    MmRect rect;
    bool visible = true;
    // The item moves down by as much as this item (a stretching memo above it) grew and moved, so
    // items may follow one another down a band.
    const Item* shiftRelativeTo = nullptr;

    // Asks for the pipeline fields the item reads (the binder throws when one is missing).
    virtual void bind(FieldBinder&) {}
    // Height the item needs in this band instance (more than rect.h only for stretching items).
    virtual double neededHeight(LayoutContext&) { return rect.h; }
    // Adds the item's drawing commands, the band's top being at `top` on the page (mm).
    virtual void render(LayoutContext& ctx, double left, double top) = 0;
};

// What a printed text is: a description may be cut at its box, a figure (a number) never loses a
// digit (fitFigures draws one that does not fit its box whole).
enum class TextRole : quint8 { Description, Figure };

// Shared settings of everything that prints text.
class TextItem : public Item {
public:
    TextItem(QString name, MmRect rect, FontSpec font, Qt::Alignment alignment)
        : Item(std::move(name), rect)
        , font(std::move(font))
        , alignment(alignment)
    {
    }
    FontSpec font;
    Qt::Alignment alignment = Qt::AlignLeft;
    // The text takes the width it needs, from its aligned edge, instead of being cut at the box.
    bool autoSize = false;

protected:
    void emitText(LayoutContext& ctx, double left, double top, const QString& text,
                  TextRole role = TextRole::Description) const;
};

class Label : public TextItem {
public:
    Label(QString name, MmRect rect, QString caption, FontSpec font,
          Qt::Alignment alignment = Qt::AlignLeft)
        : TextItem(std::move(name), rect, std::move(font), alignment)
        , caption(std::move(caption))
    {
        autoSize = true; // as a designer's labels are
    }
    QString caption;
    void render(LayoutContext& ctx, double left, double top) override;
};

// How a data value becomes text: display format in the FormatFloat notation for numbers or the
// date notation for date-times, blank for null and, when asked, for a numeric zero.
struct ValueFormat {
    QString displayFormat;
    bool blankWhenZero = false;
    QString text(const Variant& value) const;
};

class DBText : public TextItem {
public:
    DBText(QString name, MmRect rect, QString fieldName, FontSpec font,
           Qt::Alignment alignment = Qt::AlignLeft)
        : TextItem(std::move(name), rect, std::move(font), alignment)
        , fieldName(std::move(fieldName))
    {
    }
    QString fieldName;
    ValueFormat format;
    void bind(FieldBinder& binder) override;
    void render(LayoutContext& ctx, double left, double top) override;

protected:
    int field_ = -1;
};

// Sum of a field over the records printed since its group last began, or over the whole report
// when it has no reset group.
class DBCalc : public DBText {
public:
    DBCalc(QString name, MmRect rect, QString fieldName, FontSpec font,
           Qt::Alignment alignment = Qt::AlignLeft)
        : DBText(std::move(name), rect, std::move(fieldName), std::move(font), alignment)
    {
    }
    const Group* resetGroup = nullptr;
    double value() const { return sum_; }

    void reset() { sum_ = 0; }
    void accumulate(LayoutContext& ctx);
    void render(LayoutContext& ctx, double left, double top) override;

private:
    double sum_ = 0;
};

// Text wrapped at word boundaries inside the box width; with `stretch` the box (and its band)
// grows downwards to hold every line.
class Memo : public TextItem {
public:
    Memo(QString name, MmRect rect, FontSpec font, Qt::Alignment alignment = Qt::AlignLeft)
        : TextItem(std::move(name), rect, std::move(font), alignment)
    {
    }
    QString text; // paragraphs separated by "\n"
    bool stretch = true;
    double neededHeight(LayoutContext& ctx) override;
    void render(LayoutContext& ctx, double left, double top) override;

protected:
    virtual QString currentText(LayoutContext&) const { return text; }

private:
    // The wrap worked out while the band was measured, reused when it is emitted right after.
    QStringList lines_;
    bool wrapped_ = false;
};

class DBMemo : public Memo {
public:
    DBMemo(QString name, MmRect rect, QString fieldName, FontSpec font,
           Qt::Alignment alignment = Qt::AlignLeft)
        : Memo(std::move(name), rect, std::move(font), alignment)
        , fieldName(std::move(fieldName))
    {
    }
    QString fieldName;
    void bind(FieldBinder& binder) override;

protected:
    QString currentText(LayoutContext& ctx) const override;

private:
    int field_ = -1;
};

enum class SystemValue {
    PrintDateTime, // date and time the report was generated; displayFormat or the default text
    PrintDate,
    PrintTime,
    PageNumber,
    PageCount,
    PageDescription, // the report's page description, "Página N de M"
};

class SystemVariable : public TextItem {
public:
    SystemVariable(QString name, MmRect rect, SystemValue kind, FontSpec font,
                   Qt::Alignment alignment = Qt::AlignLeft)
        : TextItem(std::move(name), rect, std::move(font), alignment)
        , kind(kind)
    {
    }
    SystemValue kind;
    QString displayFormat;
    void render(LayoutContext& ctx, double left, double top) override;
};

// A rule along the top edge of its box; width FullWidth spans the printable width.
class Line : public Item {
public:
    Line(QString name, MmRect rect, double weightPoints = 0.75)
        : Item(std::move(name), rect)
        , weight(weightPoints)
    {
    }
    double weight; // points
    QColor color = Qt::black;
    void render(LayoutContext& ctx, double left, double top) override;
};

class Shape : public Item {
public:
    Shape(QString name, MmRect rect, QColor fill = Qt::white, bool outline = true)
        : Item(std::move(name), rect)
        , fill(std::move(fill))
        , outline(outline)
    {
    }
    QColor fill;
    bool outline;
    double outlineWeight = 0.75; // points
    void render(LayoutContext& ctx, double left, double top) override;
};

// A picture stretched to its box; an empty picture prints nothing.
class Image : public Item {
public:
    Image(QString name, MmRect rect)
        : Item(std::move(name), rect)
    {
    }
    QImage picture;
    void render(LayoutContext& ctx, double left, double top) override;
};

class CheckBox : public Item {
public:
    CheckBox(QString name, MmRect rect)
        : Item(std::move(name), rect)
    {
    }
    bool checked = false;
    QColor color = Qt::black;
    void render(LayoutContext& ctx, double left, double top) override;
};

} // namespace qelta::report
