// Report benchmark: a 10,000-row banded stock listing (page header, a group per product line with
// its heading and sums, nine detail columns with display formats, grand totals, page footer with
// "page N of M") written to PDF by the report engine, side by side with the same pages drawn
// directly with QPainter on a QPdfWriter (what drawing through Qt's text layout and PDF writer
// costs at least) and with the engine's pages painted on Qt's writer as the printer is painted.
// Prints pages per second for each and the engine's time relative to the other two.
#include "core/CommandLine.h"
#include "core/FormatFloat.h"
#include "core/FormatSettings.h"
#include "report/Pipeline.h"
#include "report/Report.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

using namespace qelta::report;
using qelta::Variant;

namespace {

// 10,000 rows at 47 per product line give 213 groups, numbered 0 to 212. The last one holds only
// 36 rows, so the closing sums also cover a group that is not full.
constexpr int Rows = 10000;
constexpr int RowsPerLine = 47;
const QString Weight = QStringLiteral("#,0.000;-#,0.000");
const QString Count = QStringLiteral("#,0;-#,0");

// The order here is the order of the values in each addRow call in stockRows, so a field added or
// moved in one place must be added or moved in the other.
const QStringList Fields = {"SEQUENCIAL_LINHA",
                            "DESCRICAO_LINHA",
                            "CODIGO_PRODUTO",
                            "DESCRICAO_PRODUTO",
                            "RAZAO_SOCIAL",
                            "DATA_ENTRADA",
                            "DOCUMENTO",
                            "CAIXAS",
                            "PESO",
                            "VALOR_UNITARIO",
                            "VALOR_TOTAL",
                            "P_EMPRESA",
                            "USUARIO"};

// Every value is computed from the row index, with no random numbers, so all contenders and all
// rounds work on identical data.
std::unique_ptr<MemoryPipeline> stockRows()
{
    auto p = std::make_unique<MemoryPipeline>(QStringLiteral("ppDBPipeline_Linha"), Fields);
    for (int i = 0; i < Rows; ++i) {
        const int line = i / RowsPerLine;
        const double weight = 10 + (i % 37) * 1.25;
        const double unit = 7.5 + (i % 11) * 0.333;
        // The day runs from 1 to 28, so it is valid in whatever month it lands on. Every ninth row
        // has zero CAIXAS, which makes the blank-when-zero columns really occur: row 9 gives 0,
        // row 10 gives 11.
        p->addRow({Variant::integer(line),
                   Variant::string(QStringLiteral("LINHA %1 - CORTES BOVINOS").arg(line)),
                   Variant::integer(1000 + i),
                   Variant::string(QStringLiteral("PRODUTO %1 CONGELADO CX 20KG").arg(i)),
                   Variant::string(QStringLiteral("FORNECEDOR %1 LTDA").arg(i % 13)),
                   Variant::date(qelta::encodeDate(2026, 1 + i % 12, 1 + i % 28)),
                   Variant::integer(50000 + i), Variant::integer(i % 9 == 0 ? 0 : 1 + i % 40),
                   Variant::real(weight), Variant::real(unit), Variant::real(weight * unit),
                   Variant::string("1 - FRIGORIFICO EXEMPLO"), Variant::string("OPERADOR")});
    }
    return p;
}

// One text item of the layout: name, box (mm), caption or field, size, style, right-aligned.
struct TextSpec {
    const char* name;
    // Millimetres from the left margin and from the top of the band, not from the paper's edge.
    // The direct drawing uses w only to right-align and never reads h.
    double x, y, w, h;
    const char* text;
    double size;
    FontStyle style;
    bool right;
};

// Both the engine's declaration and the direct drawing read this table, so a change here alters
// the two outputs together. The strings hold accented letters and are read as UTF-8.
const TextSpec HeaderTexts[] = {
    {"ppLabel1", 59.796, 12.965, 135.996, 5.82, "Estoque Físico Valorizado Sintético", 14,
     FontStyle::Bold, true},
    {"ppLabel28", 12.435, 21.431, 12.171, 3.175, "Empresa:", 8, FontStyle::Italic, true},
    {"ppLabel133", 16.933, 25.135, 7.673, 3.175, "Linha:", 8, FontStyle::Italic, true},
    {"ppLabelLinha", 25.4, 25.135, 87.313, 3.175, "0 - <Todas>", 8, FontStyle::Regular, false},
    {"ppLabel129", 13.758, 28.84, 10.848, 3.175, "Câmara:", 8, FontStyle::Italic, true},
    {"pplabelCamara", 25.4, 28.84, 74.083, 3.175, "0 - <Todas>", 8, FontStyle::Regular, false},
    {"ppLabel130", 12.965, 32.544, 11.642, 3.175, "Contrato:", 8, FontStyle::Italic, true},
    {"pplabelContrato", 25.4, 32.544, 80.433, 3.175, "-1 -  <Sem Contrato>", 8, FontStyle::Regular,
     false},
    {"lblTipoConservacaoLinha", 0.794, 36.248, 23.749, 3.302, "Tipo Conservação:", 8,
     FontStyle::Italic, true},
    {"txtTipoConservacaoLinha", 25.4, 36.248, 79.375, 3.175, "0 - <Todos>", 8, FontStyle::Regular,
     false},
    {"ppLabel131", 13.758, 39.952, 10.583, 3.175, "Produto:", 8, FontStyle::Italic, true},
    {"ppLabelProduto", 25.4, 39.952, 69.321, 3.175, "0 - <Todos>", 8, FontStyle::Regular, false},
    {"ppLabel181", 5.821, 47.361, 18.521, 3.175, "Almoxarifado", 8, FontStyle::Italic, true},
    {"ppLblAlmoxarifadoLinha", 25.4, 47.361, 62.971, 3.175, "1 - CENTRAL", 8, FontStyle::Regular,
     false},
    {"ppLabel201", 7.673, 51.417, 16.722, 3.881, "Dias Estoque", 8, FontStyle::Italic, true},
    {"ppLblDiasEstoqueLinha", 25.4, 51.417, 10.583, 3.528, "0 à 9999", 8, FontStyle::Regular,
     false},
    {"ppLabel196", 184.504, 52.474, 12.17, 4.233, "EST026", 10, FontStyle::Bold, false},
    {"ppLabel22", 1.588, 57.415, 9.789, 2.91, "Produto", 7, FontStyle::Bold, false},
    {"ppLabel23", 13.494, 57.415, 11.906, 2.91, "Descrição", 7, FontStyle::Bold, false},
    {"ppLabel26", 129.382, 57.415, 7.937, 2.91, "Caixas", 7, FontStyle::Bold, true},
    {"ppLabel24", 148.432, 57.415, 5.82, 2.91, "Peso", 7, FontStyle::Bold, false},
    {"ppLabel29", 160.602, 57.415, 12.965, 2.91, "Valor Unit.", 7, FontStyle::Bold, true},
    {"ppLabel2", 183.357, 57.415, 12.964, 2.91, "Valor Total", 7, FontStyle::Bold, true},
};
const double HeaderRules[] = {19.579, 56.636};

struct ColumnSpec {
    // Serves as the data field to look up and, in the engine's report, also as the item's name.
    const char* field;
    double x, y, w;
    double size;
    bool right;
    // An empty format prints the value's own text. Otherwise the part before the semicolon is for
    // positive numbers and the part after it for negative ones.
    const char* format;
    bool blankWhenZero;
};

// DirectListing::write has arrays and loops of fixed length 9 for this table, so adding or
// removing a column means changing those as well.
const ColumnSpec DetailColumns[] = {
    {"CODIGO_PRODUTO", 0, 0.265, 12.435, 6, true, "", false},
    {"DESCRICAO_PRODUTO", 13.494, 0.265, 40.983, 6, false, "", false},
    {"RAZAO_SOCIAL", 55.822, 0.263, 35.948, 6, false, "", false},
    {"DATA_ENTRADA", 92.86, 0.265, 15.278, 6, true, "", false},
    {"DOCUMENTO", 111.395, 0.263, 13.688, 6, true, "", false},
    {"CAIXAS", 127.985, 0.265, 9.61, 7, true, "#,0;-#,0", true},
    {"PESO", 140.01, 0.265, 15.875, 7, true, "#,0.000;-#,0.000", true},
    {"VALOR_UNITARIO", 158.799, 0.352, 14.817, 7, true, "#,0.000;-#,0.000", false},
    {"VALOR_TOTAL", 175.019, 0.352, 21.519, 7, true, "#,0.000;-#,0.000", false},
};
// The order CAIXAS, PESO, VALOR_TOTAL is also the order of the three accumulators in
// DirectListing::write, which are matched to these entries by index alone.
const ColumnSpec SumColumns[] = {
    {"CAIXAS", 127.853, 0.529, 9.61, 7, true, "#,0;-#,0", true},
    {"PESO", 140.01, 0.529, 15.875, 7, true, "#,0.000;-#,0.000", true},
    {"VALOR_TOTAL", 175.019, 0.529, 21.519, 7, true, "#,0.000;-#,0.000", false},
};

// Shared by the engine's bands, the direct drawing and countPages. On a 297 mm page with 6.35 mm
// margins the body runs from 68.527 to 285.887 mm, which leaves 217.36 mm for groups and rows.
constexpr double HeaderHeight = 62.177, GroupHeaderHeight = 5.821, DetailHeight = 3.969;
constexpr double GroupFooterHeight = 5.292, SummaryHeight = 4.763, FooterHeight = 4.763;

// Builds the whole layout into a fresh report. The pipeline is passed by address, so it must
// outlive the report; benchmark keeps the rows until all runs are over.
void declareReport(Report& r, DataPipeline& pipeline)
{
    r.setPipeline(&pipeline);
    Band& header = r.pageHeader();
    header.height = HeaderHeight;
    // Items paint in the order they are added: the grey box goes under the code printed on it.
    header.add<Shape>("ppShape51", MmRect{182.827, 51.681, 14.552, 5.027}, QColor(215, 215, 215),
                      false);
    for (const TextSpec& t : HeaderTexts)
        header.add<Label>(t.name, MmRect{t.x, t.y, t.w, t.h}, QString::fromUtf8(t.text),
                          font(t.size, t.style), t.right ? Qt::AlignRight : Qt::AlignLeft);
    header.add<DBText>("ppDBText4", MmRect{25.4, 21.431, 125.677, 3.175}, "P_EMPRESA", font(8));
    for (double y : HeaderRules)
        header.add<Line>("rule", MmRect{0, y, FullWidth, 0}, 0.75);

    Group& g = r.addGroup("ppGroup4", "SEQUENCIAL_LINHA");
    g.header().height = GroupHeaderHeight;
    g.header().add<Label>("ppLabel39", MmRect{4.763, 0.528, 8.202, 3.968}, "Linha",
                          font(9, FontStyle::Bold));
    g.header().add<DBText>("ppDBText23", MmRect{16.404, 0.528, 180.446, 3.793}, "DESCRICAO_LINHA",
                           font(9, FontStyle::Bold));
    g.header().add<Line>("ppLine13", MmRect{0, 4.763, FullWidth, 0}, 0.75);

    r.detail().height = DetailHeight;
    for (const ColumnSpec& c : DetailColumns) {
        auto* t = r.detail().add<DBText>(c.field, MmRect{c.x, c.y, c.w, 2.91}, c.field,
                                         font(c.size), c.right ? Qt::AlignRight : Qt::AlignLeft);
        t->format = {QString::fromLatin1(c.format), c.blankWhenZero};
    }
    // The same three sums serve both levels, and the reset group tells them apart: the group
    // footer's sums restart with each product line, while the summary passes null and so
    // accumulates over the whole listing.
    auto addSums = [&](Band& band, Group* reset) {
        for (const ColumnSpec& c : SumColumns) {
            auto* s = band.add<DBCalc>(c.field, MmRect{c.x, c.y, c.w, 2.91}, c.field,
                                       font(7, FontStyle::Bold), Qt::AlignRight);
            s->format = {QString::fromLatin1(c.format), c.blankWhenZero};
            s->resetGroup = reset;
        }
    };
    g.footer().height = GroupFooterHeight;
    addSums(g.footer(), &g);
    r.summary().height = SummaryHeight;
    r.summary().add<Line>("ppLine6", MmRect{0, 0, FullWidth, 0}, 0.75);
    addSums(r.summary(), nullptr);

    Band& footer = r.pageFooter();
    footer.height = FooterHeight;
    footer.add<Line>("ppLine5", MmRect{0, 0, FullWidth, 0}, 0.75);
    footer.add<Label>("ppLabel21", MmRect{2.381, 0.529, 26.374, 3.26}, "TARVESSA Software",
                      font(8));
    footer.add<DBText>("ppDBText6", MmRect{71.173, 0.265, 32.544, 3.26}, "USUARIO", font(8));
    auto* printed =
        footer.add<SystemVariable>("ppSystemVariable5", MmRect{145.521, 0.264, 22.013, 3.26},
                                   SystemValue::PrintDateTime, font(8));
    printed->displayFormat = QStringLiteral("dd/mm/yyyy hh:nn");
    footer.add<SystemVariable>("ppSystemVariable6", MmRect{181.769, 0.265, 14.817, 3.44},
                               SystemValue::PageDescription, font(8), Qt::AlignRight);
}

// The floor: the same pages drawn straight onto the PDF writer, pagination by fixed band heights.
class DirectListing {
public:
    // Positions are kept in millimetres and converted only when drawn. Dots per inch divided by
    // 25.4 gives dots per millimetre, so 1200 dpi would give about 47.24.
    DirectListing(const MemoryPipeline& rows, QPdfWriter& writer)
        : rows_(rows)
        , writer_(writer)
        , dpmm_(writer.resolution() / 25.4)
    {
    }
    int write();

private:
    // The metrics sit behind a pointer because QFontMetricsF has no default constructor, and a
    // null pointer marks a slot that is not filled yet.
    struct Fonts {
        QFont font;
        std::unique_ptr<QFontMetricsF> metrics;
    };
    // Builds each font and its metrics once and returns the stored pair afterwards. References
    // into a std::map stay valid when others are inserted, which text relies on when it compares
    // addresses.
    const Fonts& fontFor(double size, FontStyle style)
    {
        // Size in tenths, times 8, leaves room for style values 0 to 7 between neighbouring sizes:
        // size 10 starts at 800 and size 14 at 1120.
        const int key = int(size * 10) * 8 + int(style);
        auto& slot = fonts_[key];
        if (!slot.metrics) {
            slot.font = toQFont(font(size, style));
            // Measured against the writer, so widths and ascents come out in the same dots the
            // painter draws in. Screen metrics would put right-aligned text in the wrong place.
            slot.metrics = std::make_unique<QFontMetricsF>(slot.font, &writer_);
        }
        return slot;
    }
    // Draws one line of text relative to the left margin and to y_, the top of the current band.
    // Nothing is clipped or wrapped: left-aligned text longer than w simply runs on.
    void text(double x, double y, double w, const QString& s, double size, FontStyle style,
              bool right)
    {
        if (s.isEmpty())
            return;
        const Fonts& f = fontFor(size, style);
        // Comparing addresses is enough because each size and style has a single slot. It spares a
        // setFont call for runs of text in the same font.
        if (&f != currentFont_) {
            painter_.setFont(f.font);
            currentFont_ = &f;
        }
        double px = (left_ + x) * dpmm_;
        // The text's measured width is taken back from the right edge of the box. For CAIXAS that
        // edge is 6.35 + 127.985 + 9.61 = 143.945 mm from the paper's left side.
        if (right)
            px += w * dpmm_ - f.metrics->horizontalAdvance(s);
        // drawText at a point takes the baseline, so the ascent is added to make y mean the top of
        // the text, as in the tables.
        painter_.drawText(QPointF(px, (y_ + y) * dpmm_ + f.metrics->ascent()), s);
    }
    // Draws across the page from 6.35 to 203.65 mm. The thickness of 0.75 point goes through
    // millimetres to dots, and the pen is set back afterwards so later drawing does not inherit
    // it.
    void rule(double y)
    {
        painter_.setPen(QPen(Qt::black, 0.75 * MmPerPoint * dpmm_));
        painter_.drawLine(QPointF(left_ * dpmm_, (y_ + y) * dpmm_),
                          QPointF((210 - left_) * dpmm_, (y_ + y) * dpmm_));
        painter_.setPen(Qt::black);
    }
    void pageHeader();
    void pageFooter();
    void ensureRoom(double height);
    void sums(const double* values);
    QString value(int field, const char* format, bool blank) const;

    const MemoryPipeline& rows_;
    QPdfWriter& writer_;
    QPainter painter_;
    double dpmm_;
    std::map<int, Fonts> fonts_;
    const Fonts* currentFont_ = nullptr;
    const double left_ = 6.35;
    // Top of the band being drawn, in millimetres from the top of the paper. The band's items are
    // placed relative to it, and the caller moves it on once the band is finished.
    double y_ = 0;
    int page_ = 0;
    // Total for the "N de M" text, which has to be known before the first footer is drawn.
    int pages_ = 0;
    int row_ = 0;
    // The same pipeline as rows_, held without const because reading the rows moves its position.
    mutable MemoryPipeline* cursor_ = nullptr;
    QString company_; // the same on every row, read once
    QString user_;
};

// Runs the page breaks of write without drawing, as the first footer already needs the total.
// Every height, test and order of bands must match write and ensureRoom, or the printed total will
// differ from the pages drawn.
int countPages(int rows)
{
    const double bottom = 297 - 6.35 - FooterHeight;
    double y = 6.35 + HeaderHeight;
    int pages = 1;
    auto place = [&](double h) {
        // The 0.001 mm of slack keeps rounding errors from many added heights from pushing a band
        // that fits exactly onto a new page.
        if (y + h > bottom + 0.001) {
            ++pages;
            y = 6.35 + HeaderHeight;
        }
        y += h;
    };
    for (int i = 0; i < rows; ++i) {
        if (i % RowsPerLine == 0) {
            if (i > 0)
                place(GroupFooterHeight);
            // A heading needs room for itself and one row, 9.79 mm, so it is never left alone at
            // the foot of a page. At y = 277 the pair would end at 286.79, past 285.887, and a new
            // page starts although the heading alone would fit.
            if (y + GroupHeaderHeight + DetailHeight > bottom + 0.001) {
                ++pages;
                y = 6.35 + HeaderHeight;
            }
            place(GroupHeaderHeight);
        }
        place(DetailHeight);
    }
    // The last group is closed here because no later row does it. The summary is tested
    // separately, so it can go to a new page without the group's sums.
    place(GroupFooterHeight);
    place(SummaryHeight);
    return pages;
}

// Gives the display text of a field in the cursor's current row. The format and the blank flag
// apply to numbers only; other values come back as their own text.
QString DirectListing::value(int field, const char* format, bool blank) const
{
    const Variant v = cursor_->value(field);
    if (v.isNumeric()) {
        const double d = v.toDouble();
        // Tests for exactly zero, so a tiny amount that rounds to 0,000 is still printed. The
        // empty string returned makes text draw nothing.
        if (blank && d == 0)
            return {};
        return *format ? qelta::formatFloat(QString::fromLatin1(format), d) : v.toString();
    }
    return v.toString();
}

// Starts a page: sets y_ to the top margin, draws the band and leaves y_ at 68.527 mm, where the
// first body band begins.
void DirectListing::pageHeader()
{
    y_ = 6.35;
    // Painted before the texts because later drawing covers earlier drawing, and the EST026 code
    // has to stay readable on the grey.
    painter_.fillRect(
        QRectF((left_ + 182.827) * dpmm_, (y_ + 51.681) * dpmm_, 14.552 * dpmm_, 5.027 * dpmm_),
        QColor(215, 215, 215));
    for (const TextSpec& t : HeaderTexts)
        text(t.x, t.y, t.w, QString::fromUtf8(t.text), t.size, t.style, t.right);
    text(25.4, 21.431, 125.677, company_, 8, FontStyle::Regular, false);
    for (double y : HeaderRules)
        rule(y);
    y_ += HeaderHeight;
}

// Moves y_ to the fixed footer position and does not restore it, so it must be the last thing
// drawn on a page. Its callers either go on to pageHeader, which sets y_ anew, or finish the
// document.
void DirectListing::pageFooter()
{
    y_ = 297 - 6.35 - FooterHeight;
    rule(0);
    text(2.381, 0.529, 26.374, QStringLiteral("TARVESSA Software"), 8, FontStyle::Regular, false);
    text(71.173, 0.265, 32.544, user_, 8, FontStyle::Regular, false);
    text(145.521, 0.264, 22.013, qelta::formatDateTime("dd/mm/yyyy hh:nn", qelta::now()), 8,
         FontStyle::Regular, false);
    text(181.769, 0.265, 14.817, QStringLiteral("Página %1 de %2").arg(page_).arg(pages_), 8,
         FontStyle::Regular, true);
}

// Call it before drawing a band, with the full height that must stay together. If that does not
// fit above the footer, the page is closed and y_ ends up below the header of a new one.
void DirectListing::ensureRoom(double height)
{
    if (y_ + height <= 297 - 6.35 - FooterHeight + 0.001)
        return;
    // The footer comes before the page counter is raised, so it carries the number of the page it
    // closes. The new header can only be drawn once the writer has moved on.
    pageFooter();
    writer_.newPage();
    ++page_;
    pageHeader();
}

// Takes three values in the order of SumColumns and draws them at y_. It does not move y_, so the
// caller adds the band's height.
void DirectListing::sums(const double* values)
{
    for (int i = 0; i < 3; ++i) {
        const ColumnSpec& c = SumColumns[i];
        const QString s = c.blankWhenZero && values[i] == 0
                              ? QString()
                              : qelta::formatFloat(QString::fromLatin1(c.format), values[i]);
        text(c.x, c.y, c.w, s, 7, FontStyle::Bold, true);
    }
}

int DirectListing::write()
{
    // Must come before any drawing, since a page break inside the loop prints this total.
    pages_ = countPages(int(rows_.rowCount()));
    cursor_ = const_cast<MemoryPipeline*>(&rows_);
    // Field positions are looked up once, so the loop does not search by name for each of the
    // 90,000 cells.
    int columns[9];
    for (int c = 0; c < 9; ++c)
        columns[c] = rows_.fieldIndex(DetailColumns[c].field);
    const int caixas = rows_.fieldIndex("CAIXAS"), peso = rows_.fieldIndex("PESO"),
              total = rows_.fieldIndex("VALOR_TOTAL");
    const int line = rows_.fieldIndex("DESCRICAO_LINHA");
    // Beginning the painter opens the first page, so newPage is called only for the following ones
    // and page_ starts at 1.
    painter_.begin(&writer_);
    page_ = 1;
    // All runs share one pipeline, and an earlier one may have left it at the end. The company and
    // user are read from the first row, and this must happen before pageHeader, which prints the
    // company.
    cursor_->first();
    company_ = cursor_->value(rows_.fieldIndex("P_EMPRESA")).toString();
    user_ = cursor_->value(rows_.fieldIndex("USUARIO")).toString();
    pageHeader();
    // The group sums are cleared at each new product line; the others run through to the summary.
    double group[3] = {0, 0, 0}, all[3] = {0, 0, 0};
    for (int i = 0; !cursor_->eof(); cursor_->next(), ++i) {
        if (i % RowsPerLine == 0) {
            // A new line first closes the previous one, whose sums are still in group. Row 0 has
            // no line before it.
            if (i > 0) {
                ensureRoom(GroupFooterHeight);
                sums(group);
                y_ += GroupFooterHeight;
            }
            std::fill(group, group + 3, 0.0);
            ensureRoom(GroupHeaderHeight + DetailHeight);
            text(4.763, 0.528, 8.202, QStringLiteral("Linha"), 9, FontStyle::Bold, false);
            text(16.404, 0.528, 180.446, value(line, "", false), 9, FontStyle::Bold, false);
            rule(4.763);
            y_ += GroupHeaderHeight;
        }
        const double add[3] = {cursor_->value(caixas).toDouble(), cursor_->value(peso).toDouble(),
                               cursor_->value(total).toDouble()};
        for (int k = 0; k < 3; ++k) {
            group[k] += add[k];
            all[k] += add[k];
        }
        ensureRoom(DetailHeight);
        for (int c = 0; c < 9; ++c) {
            const ColumnSpec& col = DetailColumns[c];
            text(col.x, col.y, col.w, value(columns[c], col.format, col.blankWhenZero), col.size,
                 FontStyle::Regular, col.right);
        }
        y_ += DetailHeight;
    }
    // Closes the last group, which no following row does. The steps repeat the end of countPages
    // in the same order.
    ensureRoom(GroupFooterHeight);
    sums(group);
    y_ += GroupFooterHeight;
    ensureRoom(SummaryHeight);
    rule(0);
    sums(all);
    y_ += SummaryHeight;
    pageFooter();
    painter_.end();
    // The number of pages really drawn, not the total worked out beforehand.
    return page_;
}

struct Timing {
    std::function<int()> run;
    // Seconds; starts so high that the first run always replaces it.
    double best = 1e9;
    int pages = 0;
};

// Runs the contenders in turns, round after round, keeping each one's best time: on a shared
// machine a burst of load then falls on all of them alike instead of on whichever ran at the time.
void timeInTurns(std::vector<Timing*> contenders, int rounds)
{
    // Each contender is reached through a pointer, so the best time and page count land in the
    // caller's objects. The page count is simply that of the last round, since the data does not
    // change between rounds.
    for (int round = 0; round < rounds; ++round) {
        for (Timing* t : contenders) {
            QElapsedTimer clock;
            clock.start();
            t->pages = t->run();
            t->best = std::min(t->best, clock.nsecsElapsed() / 1e9);
        }
    }
}

} // namespace

// The result depends on page counts alone: the painted pages must equal the engine's, and the
// direct drawing may differ by one. A missed speed goal shows in the printed ratios but does not
// change the return value.
int benchmark(int argc, char** argv)
{
    // Nothing is shown: without a display, draw offscreen rather than fail to start.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Created after the platform variable is set, because Qt chooses its platform plugin here.
    // Fonts also need this object to exist.
    QGuiApplication app(argc, argv);
    // Set before any run, so every number and date is formatted under the same Brazilian settings.
    qelta::formatSettings() = qelta::FormatSettings::fromLocaleName("pt_BR.UTF-8", "pt_BR.UTF-8");
    // The directory and its PDFs are deleted when this goes out of scope, so the sizes and the
    // optional copy must be taken before the function returns.
    QTemporaryDir dir;
    // Built once, outside the timed runs, so making the data counts against nobody.
    const auto rows = stockRows();

    // The writer is created and destroyed inside the run, so opening and finishing the file are
    // part of the time. The page margins are zero because DirectListing adds its own 6.35 mm.
    Timing direct{[&] {
        QPdfWriter writer(dir.filePath("direct.pdf"));
        writer.setPageLayout(
            QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
        return DirectListing(*rows, writer).write();
    }};
    // The PDF stage alone as writePdf times it, processor seconds, best of the rounds.
    double engineWrite = 1e9, paintedWrite = 1e9;
    // Makes a run for one output path. The path and file name are copied because these parameters
    // are gone when the returned function is called; bestWrite refers to a variable of benchmark,
    // which is still alive then.
    const auto enginePdf = [&](PdfOutputPath path, const char* file, double& bestWrite) {
        return [&, path, file] {
            Report report;
            declareReport(report, *rows);
            report.pdfOutputPath = path;
            // Page by page: the engine keeps no pages afterwards, the figures say how many.
            const auto figures = report.writePdf(dir.filePath(file));
            // Kept apart from the elapsed time in Timing, so the two best values may come from
            // different rounds.
            bestWrite = std::min(bestWrite, figures.write.cpu);
            return figures.pages;
        };
    };
    Timing engine{enginePdf(PdfOutputPath::Direct, "engine.pdf", engineWrite)};
    Timing painted{enginePdf(PdfOutputPath::Painter, "painted.pdf", paintedWrite)};
    // Lays out the pages without writing a PDF. It is a run of its own, so its time is compared
    // with the engine's total rather than measured inside it.
    Timing layout{[&] {
        Report report;
        declareReport(report, *rows);
        return report.generate()->pageCount();
    }};
    constexpr int Rounds = 5;
    timeInTurns({&direct, &engine, &painted, &layout}, Rounds);
    const int directPages = direct.pages, enginePages = engine.pages;

    std::printf("report listing: %d rows, best of %d runs taken in turns\n", Rows, Rounds);
    std::printf("  direct QPainter : %4d pages in %6.3f s = %7.1f pages/s\n", directPages,
                direct.best, directPages / direct.best);
    std::printf("  report engine   : %4d pages in %6.3f s = %7.1f pages/s\n", enginePages,
                engine.best, enginePages / engine.best);
    std::printf("    of which layout: %6.3f s\n", layout.best);
    std::printf("  engine, painted : %4d pages in %6.3f s = %7.1f pages/s (PDF painted on Qt's "
                "writer)\n",
                painted.pages, painted.best, painted.pages / painted.best);
    // Below 1 means the engine is faster: 0.5 s against 2 s gives 0.25, which just meets the goal.
    std::printf("  engine / direct time ratio: %.3f (goal <= 0.25)\n", engine.best / direct.best);
    std::printf("  engine / painted time ratio: %.3f\n", engine.best / painted.best);
    std::printf("  PDF stage alone, processor: written %.3f s, painted %.3f s, ratio %.3f "
                "(goal <= 0.2)\n",
                engineWrite, paintedWrite, engineWrite / paintedWrite);
    // Each round writes to the same file names, so these are the sizes from the last round.
    std::printf("  file sizes: engine %.1f KiB, painted %.1f KiB, direct %.1f KiB\n",
                QFileInfo(dir.filePath("engine.pdf")).size() / 1024.0,
                QFileInfo(dir.filePath("painted.pdf")).size() / 1024.0,
                QFileInfo(dir.filePath("direct.pdf")).size() / 1024.0);
    // With a file name, the engine's PDF is kept there for a look.
    if (argc > 1)
        QFile::copy(dir.filePath("engine.pdf"), QString::fromLocal8Bit(argv[1]));
    // The engine moves a group's last line to the next page with the totals that would open it
    // alone, which the direct drawing does not do: one page more is the same work.
    return std::abs(directPages - enginePages) <= 1 && painted.pages == enginePages ? 0 : 1;
}

int main(int argc, char** argv)
{
    return qelta::runProgram("bench_report", [&] { return benchmark(argc, argv); });
}
