// The report engine end to end: small generated listings laid out into pages, checked through the
// pages' texts and positions, painted into images, written to PDF and read back with poppler's
// pdftotext and pdffonts, and fed from a real query over SQLite.
#include "report/PageFlow.h"
#include "report/Pipeline.h"
#include "report/Report.h"

#include "core/Errors.h"
#include "core/FormatSettings.h"
#include "db/Database.h"
#include "db/Query.h"
#include "db/SqliteDriver.h"
#include "../../support/FileSizeLimit.h"
#include "../../support/SamePdf.h"

#include <QDir>
#include <QFileInfo>
#include <QFontInfo>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace qelta::report;
using qelta::Variant;

Q_DECLARE_METATYPE(MmRect)

namespace {

constexpr double Mm = 1.0;

// Rows of (line, product, boxes, weight): lines "A" (3 rows) and "B" (2 rows).
std::unique_ptr<MemoryPipeline> stockRows()
{
    auto p = std::make_unique<MemoryPipeline>(QStringLiteral("stock"),
                                              QStringList{"LINHA", "PRODUTO", "CAIXAS", "PESO"});
    auto row = [&](const char* line, const char* product, int boxes, double weight) {
        p->addRow({Variant::string(line), Variant::string(product), Variant::integer(boxes),
                   Variant::real(weight)});
    };
    row("A", "a1", 2, 10.5);
    row("A", "a2", 0, 0.0);
    row("A", "a3", 1000, 2000.25);
    row("B", "b1", 3, 1.0);
    row("B", "b2", 4, 2.0);
    return p;
}

// A listing with a group on LINHA, detail fields and sums per group and overall.
struct Listing {
    Report report;
    std::unique_ptr<MemoryPipeline> pipeline;
    Group* group = nullptr;

    explicit Listing(std::unique_ptr<MemoryPipeline> rows)
        : pipeline(std::move(rows))
    {
        report.setPipeline(pipeline.get());
        report.pageHeader().height = 10;
        report.pageHeader().add<Label>("title", MmRect{0, 0, 100, 6}, "Estoque",
                                       font(12, FontStyle::Bold));
        report.pageFooter().height = 5;
        report.pageFooter().add<SystemVariable>(
            "pages", MmRect{150, 0, 40, 4}, SystemValue::PageDescription, font(8), Qt::AlignRight);
        group = &report.addGroup("byLine", "linha"); // field names in any case
        group->header().height = 5;
        group->header().add<DBText>("lineName", MmRect{0, 0, 50, 4}, "LINHA",
                                    font(9, FontStyle::Bold));
        report.detail().height = 4;
        report.detail().add<DBText>("product", MmRect{0, 0, 30, 3}, "Produto", font(7));
        auto* boxes = report.detail().add<DBText>("boxes", MmRect{40, 0, 20, 3}, "CAIXAS", font(7),
                                                  Qt::AlignRight);
        boxes->format = {QStringLiteral("#,0;-#,0"), true};
        auto* weight = report.detail().add<DBText>("weight", MmRect{70, 0, 25, 3}, "PESO", font(7),
                                                   Qt::AlignRight);
        weight->format = {QStringLiteral("#,0.000;-#,0.000"), true};
        group->footer().height = 5;
        addSum(group->footer(), "lineBoxes", "CAIXAS", "#,0;-#,0", group);
        addSum(group->footer(), "lineWeight", "PESO", "#,0.000;-#,0.000", group);
        report.summary().height = 5;
        addSum(report.summary(), "allBoxes", "CAIXAS", "Total:,0", nullptr);
    }
    void addSum(Band& band, const char* name, const char* field, const char* format, Group* reset)
    {
        auto* sum = band.add<DBCalc>(name, MmRect{40, 0, 20, 3}, field, font(7, FontStyle::Bold),
                                     Qt::AlignRight);
        sum->format.displayFormat = format;
        sum->resetGroup = reset;
    }
};

std::unique_ptr<MemoryPipeline> numberedRows(int count, int perGroup)
{
    auto p = std::make_unique<MemoryPipeline>(QStringLiteral("n"),
                                              QStringList{"LINHA", "PRODUTO", "CAIXAS", "PESO"});
    for (int i = 0; i < count; ++i)
        p->addRow({Variant::string(QStringLiteral("L%1").arg(i / perGroup)),
                   Variant::string(QStringLiteral("p%1").arg(i)), Variant::integer(1),
                   Variant::real(1.5)});
    return p;
}

const DrawCommand* findText(const Document& doc, int page, const QString& text)
{
    for (const DrawCommand& c : doc.page(page).commands)
        if (c.type == DrawCommand::Type::Text && c.text == text)
            return &c;
    return nullptr;
}

QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QStringLiteral("<%1 failed: %2>")
            .arg(program, QString::fromLocal8Bit(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The page painted at `dotsPerMm`, the paper's top `heightMm` of it.
QImage paintTop(const Document& doc, int page, double dotsPerMm, double heightMm = 30)
{
    QImage image(int(210 * dotsPerMm), int(heightMm * dotsPerMm), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    doc.paintPage(page, p, dotsPerMm);
    return image;
}

// A text command painted alone and uncut, on the same paper at the same resolution (in another
// font when given).
QImage paintAlone(const Document& doc, DrawCommand command, double dotsPerMm,
                  const FontSpec* otherFont = nullptr)
{
    Document alone(doc.paper(), doc.orientation(), {});
    for (const FontSpec& f : doc.fonts())
        alone.fontIndex(f); // the same indices
    if (otherFont)
        command.font = alone.fontIndex(*otherFont);
    command.clip = false;
    alone.addPage().commands.push_back(command);
    return paintTop(alone, 0, dotsPerMm);
}

bool inked(QRgb pixel)
{
    return qGray(pixel) < 160;
}

// The smallest rectangle holding every inked pixel (of the columns `from` to `to`).
QRect inkBounds(const QImage& image, int from = 0, int to = INT_MAX)
{
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = from; x < std::min(to, image.width()); ++x)
            if (inked(image.pixel(x, y)))
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

// A field value for a table of cases: numbers as numbers, anything else as a string.
Variant toVariant(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Double:
        return Variant::real(v.toDouble());
    case QMetaType::LongLong:
        return Variant::int64(v.toLongLong());
    default:
        return Variant::string(v.toString());
    }
}

// The lowest inked row of the leftmost glyph (the first millimetre of ink, at 8 dots a
// millimetre).
int firstGlyphBottom(const QImage& image)
{
    const int left = inkBounds(image).left();
    return inkBounds(image, left, left + 8).bottom();
}

// Pixels that the text inks when painted alone and uncut but that the page leaves light: what
// of the text was cut off or painted over.
int missingInk(const QImage& page, const QImage& alone)
{
    int missing = 0;
    for (int y = 0; y < alone.height(); ++y)
        for (int x = 0; x < alone.width(); ++x)
            missing +=
                inked(alone.pixel(x, y)) && qGray(page.pixel(x, y)) > qGray(alone.pixel(x, y)) + 40;
    return missing;
}

} // namespace

class TestReport : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();

    void pageFlow_data();
    void pageFlow();
    void sumsRestartPerGroup();
    void blankWhenZero();
    void memoStretchesBandAndPushesDown();
    void shiftedItemsFollowOneAnother();
    void headerMemoPushesBodyDown();
    void emptyPipelineGivesOnePage();
    void headersAndFootersOnEveryPage_data();
    void headersAndFootersOnEveryPage();
    void groupOnNewPage();
    void groupHeaderOnContinuedPages_data();
    void groupHeaderOnContinuedPages();
    void totalsNeverOpenAPage_data();
    void totalsNeverOpenAPage();
    void beforePrintChangesItems();
    void reportsMissingField();
    void reportsProgressPerPage();
    void paintsShapesImagesAndCheckBoxes();
    void overlongTextIsCutAtItsBox();
    void overlongFigureShowsWhole_data();
    void overlongFigureShowsWhole();
    void pageHeaderFieldsShowTheCurrentRecord();
    void writesPdfWithEmbeddedFonts();
    void pdfIsThePaintedDocument_data();
    void pdfIsThePaintedDocument();
    void writesPdfPageByPage_data();
    void writesPdfPageByPage();
    void failedPdfLeavesNoFile_data();
    void failedPdfLeavesNoFile();
    void fullDiskKeepsTheOlderPdf();
    void logoReadAnewIsStoredOnce();
    void printsThroughPrinter();
    void readsQueryPipeline();
    void layoutInSlices_data();
    void layoutInSlices();
    void marksTheRecordOfEachLine_data();
    void marksTheRecordOfEachLine();
    void cancelledPrintToFileLeavesNoFile();
};

void TestReport::initTestCase()
{
    qelta::formatSettings() = qelta::FormatSettings::fromLocaleName("pt_BR.UTF-8", "pt_BR.UTF-8");
    // Arial itself where installed, else its metric-compatible stand-in.
    const QString arial = resolveFamily("Arial");
    QVERIFY2(arial == "Arial" || arial == "Liberation Sans", qPrintable(arial));
    QCOMPARE(QFontInfo(toQFont(font(8))).family(), arial);
}

void TestReport::pageFlow_data()
{
    QTest::addColumn<QList<double>>("heights");
    QTest::addColumn<double>("bottom");
    QTest::addColumn<QList<int>>("pages"); // page index of each band
    QTest::newRow("all-fit") << QList<double>{3, 3, 3} << 10.0 << QList<int>{0, 0, 0};
    QTest::newRow("exact-fit") << QList<double>{5, 5, 5} << 10.0 << QList<int>{0, 0, 1};
    QTest::newRow("overflow") << QList<double>{4, 4, 4, 4} << 10.0 << QList<int>{0, 0, 1, 1};
    QTest::newRow("taller-than-page") << QList<double>{15, 2} << 10.0 << QList<int>{0, 1};
    QTest::newRow("rounding-noise")
        << QList<double>{3.969, 3.969, 2.062 + 0.0005} << 10.0 << QList<int>{0, 0, 0};
}

void TestReport::pageFlow()
{
    QFETCH(QList<double>, heights);
    QFETCH(double, bottom);
    QFETCH(QList<int>, pages);
    PageFlow flow(0, bottom);
    int page = 0;
    QList<int> got;
    for (double h : heights) {
        if (flow.needsNewPage(h)) {
            ++page;
            flow.newPage(0);
        }
        flow.place(h);
        got << page;
    }
    QCOMPARE(got, pages);
}

void TestReport::sumsRestartPerGroup()
{
    Listing l(stockRows());
    const auto doc = l.report.generate();
    QCOMPARE(doc->pageCount(), 1);
    const QStringList texts = doc->texts(0);
    // Header, group A with its three lines and sums, group B, the grand total, the footer.
    const QStringList expected = {
        "Estoque",      "A",         "a1",    "2",         "10,500", "a2",    "a3",
        "1.000",        "2.000,250", "1.002", "2.010,750", "B",      "b1",    "3",
        "1,000",        "b2",        "4",     "2,000",     "7",      "3,000", "Total:1.009",
        "Página 1 de 1"};
    QCOMPARE(texts, expected);
}

void TestReport::blankWhenZero()
{
    Listing l(stockRows());
    auto* unit = l.report.detail().add<DBText>("unit", MmRect{100, 0, 20, 3}, "PESO", font(7),
                                               Qt::AlignRight);
    unit->format.displayFormat = QStringLiteral("#,0.000;-#,0.000"); // no blank: prints the zero
    const auto doc = l.report.generate();
    const QStringList texts = doc->texts(0);
    const qsizetype a2 = texts.indexOf("a2");
    QVERIFY(a2 > 0);
    // Boxes and weight of a2 are blank; the unit column still shows its zero.
    QCOMPARE(texts.at(a2 + 1), QStringLiteral("0,000"));
    QCOMPARE(texts.at(a2 + 2), QStringLiteral("a3"));
}

void TestReport::memoStretchesBandAndPushesDown()
{
    auto rows = std::make_unique<MemoryPipeline>("m", QStringList{"TEXTO"});
    rows->addRow({Variant::string("curto")});
    rows->addRow({Variant::string(QString("palavra ").repeated(40).trimmed())});
    rows->addRow({Variant::string("fim")});
    Report r;
    r.setPipeline(rows.get());
    r.detail().height = 5;
    auto* memo = r.detail().add<DBMemo>("memo", MmRect{0, 1, 30, 4}, "TEXTO", font(8));
    auto* below = r.detail().add<Label>("below", MmRect{40, 3.5, 20, 3}, "abaixo", font(8));
    below->shiftRelativeTo = memo;
    const auto doc = r.generate();
    QCOMPARE(doc->pageCount(), 1);

    std::vector<const DrawCommand*> memos, labels;
    for (const DrawCommand& c : doc->page(0).commands)
        (c.text == "abaixo" ? labels : memos).push_back(&c);
    QCOMPARE(memos.size(), size_t(3));
    QCOMPARE(labels.size(), size_t(3));
    // The short row keeps the designed height; the long one wraps over several lines.
    QCOMPARE(memos[0]->box.top() + 5 * Mm, memos[1]->box.top());
    const int lines = int(memos[1]->text.count('\n')) + 1;
    QVERIFY2(lines >= 5, qPrintable(QString::number(lines)));
    const double grown = memos[1]->box.height();
    QVERIFY(grown > 3 * lines);
    // The next band starts under the stretched memo, the label below the memo moved with it.
    const double secondBand = memos[1]->box.top() - 1;
    QCOMPARE(memos[2]->box.top() - 1, secondBand + 1 + grown);
    QCOMPARE(labels[1]->box.top(), secondBand + 3.5 + grown - 4);
    QCOMPARE(labels[0]->box.top(), memos[0]->box.top() - 1 + 3.5);
}

// A memo pushes a second memo down, which pushes a rule down; the band grows to hold the rule
// where it ends up, so the next band starts below it.
void TestReport::shiftedItemsFollowOneAnother()
{
    auto rows = std::make_unique<MemoryPipeline>("m", QStringList{"TEXTO"});
    rows->addRow({Variant::string(QString("palavra ").repeated(40).trimmed())});
    rows->addRow({Variant::string("fim")});
    Report r;
    r.setPipeline(rows.get());
    r.detail().height = 12;
    auto* first = r.detail().add<DBMemo>("first", MmRect{0, 1, 30, 4}, "TEXTO", font(8));
    auto* second = r.detail().add<Memo>("second", MmRect{0, 5, 30, 4}, font(8));
    second->text = QStringLiteral("segundo");
    second->shiftRelativeTo = first;
    auto* rule = r.detail().add<Line>("rule", MmRect{0, 11, 30, 0});
    rule->shiftRelativeTo = second;
    const auto doc = r.generate();

    const auto boxOf = [&](const QString& text, int nth) {
        int seen = 0;
        for (const DrawCommand& c : doc->page(0).commands)
            if (c.type == DrawCommand::Type::Text && c.text.startsWith(text) && seen++ == nth)
                return c.box;
        return QRectF();
    };
    const auto rules = [&] {
        std::vector<double> tops;
        for (const DrawCommand& c : doc->page(0).commands)
            if (c.type == DrawCommand::Type::Line)
                tops.push_back(c.box.top());
        return tops;
    }();
    QCOMPARE(rules.size(), size_t(2));
    const QRectF stretched = boxOf("palavra", 0);
    const double grown = stretched.height() - 4 * Mm;
    QVERIFY(grown > 1 * Mm);
    const double bandTop = stretched.top() - 1 * Mm;
    QCOMPARE(boxOf("segundo", 0).top(), bandTop + 5 * Mm + grown);
    QCOMPARE(rules[0], bandTop + 11 * Mm + grown);
    // The rule was designed inside the band: the band ends under it, where the next one starts.
    QCOMPARE(boxOf("fim", 0).top(), bandTop + std::max(12 * Mm, 11 * Mm + grown) + 1 * Mm);
}

void TestReport::headerMemoPushesBodyDown()
{
    Listing l(numberedRows(300, 300));
    auto* sif = l.report.pageHeader().add<Memo>("MemoSIF1", MmRect{100, 2, 40, 4}, font(8));
    const auto plain = l.report.generate();
    sif->text = QStringLiteral("SIF 1234, ").repeated(30);
    const auto stretched = l.report.generate();
    const DrawCommand* memo = findText(*stretched, 0, sif->text.trimmed()); // not wrapped: absent
    QVERIFY(!memo);
    const double firstRowPlain = findText(*plain, 0, "p0")->box.top();
    const double firstRowStretched = findText(*stretched, 0, "p0")->box.top();
    double memoBottom = 0;
    for (const DrawCommand& c : stretched->page(0).commands)
        if (c.text.startsWith("SIF"))
            memoBottom = c.box.bottom();
    QVERIFY(memoBottom > 6.35 + 10);
    // The body starts where the taller header ends, on every page, and fewer rows fit.
    QCOMPARE(firstRowStretched - firstRowPlain, memoBottom - (6.35 + 10));
    QVERIFY(stretched->pageCount() >= plain->pageCount());
    QVERIFY(stretched->texts(1).at(1).startsWith("SIF 1234,")); // the header's memo on page 2
}

void TestReport::emptyPipelineGivesOnePage()
{
    Listing l(numberedRows(0, 1));
    const auto doc = l.report.generate();
    QCOMPARE(doc->pageCount(), 1);
    QCOMPARE(doc->texts(0), (QStringList{"Estoque", "Total:0", "Página 1 de 1"}));
}

void TestReport::headersAndFootersOnEveryPage_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("perGroup");
    QTest::addColumn<int>("pages");
    // Body: 297 - 2*6.35 - 10 header - 5 footer = 269.3 mm. Groups of 10: 5 + 40 + 5 = 50 mm.
    QTest::newRow("one-page") << 50 << 10 << 1;
    QTest::newRow("two-pages") << 60 << 10 << 2;
    QTest::newRow("long-group") << 200 << 200 << 4;
}

void TestReport::headersAndFootersOnEveryPage()
{
    QFETCH(int, rows);
    QFETCH(int, perGroup);
    QFETCH(int, pages);
    Listing l(numberedRows(rows, perGroup));
    const auto doc = l.report.generate();
    QCOMPARE(doc->pageCount(), pages);
    int details = 0;
    for (int i = 0; i < pages; ++i) {
        const QStringList texts = doc->texts(i);
        QCOMPARE(texts.first(), QStringLiteral("Estoque"));
        QCOMPARE(texts.last(), QStringLiteral("Página %1 de %2").arg(i + 1).arg(pages));
        const DrawCommand* title = findText(*doc, i, "Estoque");
        QCOMPARE(title->box.top(), 6.35);
        for (const DrawCommand& c : doc->page(i).commands) {
            if (c.type == DrawCommand::Type::Text && c.text.startsWith('p') && c.text != "Estoque")
                ++details;
            // Nothing but the footer lies in the footer's strip, nothing leaves the body.
            if (c.type != DrawCommand::Type::PageDescription)
                QVERIFY(c.box.top() + 3 <= 297 - 6.35 - 5 + 0.001);
        }
    }
    QCOMPARE(details, rows);
    // The grand total sits on the last page only.
    QVERIFY(doc->texts(pages - 1).contains(QStringLiteral("Total:%1").arg(rows)));
}

void TestReport::groupOnNewPage()
{
    Listing l(stockRows());
    l.group->newPage = true;
    const auto doc = l.report.generate();
    QCOMPARE(doc->pageCount(), 2);
    QVERIFY(doc->texts(0).contains("a3"));
    QVERIFY(!doc->texts(0).contains("b1"));
    QCOMPARE(doc->texts(1).at(1), QStringLiteral("B"));
    QCOMPARE(doc->texts(1).last(), QStringLiteral("Página 2 de 2"));
}

void TestReport::groupHeaderOnContinuedPages_data()
{
    QTest::addColumn<bool>("reprint");
    QTest::newRow("once") << false;
    QTest::newRow("on-every-page") << true;
}

void TestReport::groupHeaderOnContinuedPages()
{
    QFETCH(bool, reprint);
    // Group L0 runs over pages 1 to 3; L1 starts on page 3 and gets its own header anyway.
    Listing l(numberedRows(160, 150));
    l.group->reprintHeaderOnNewPage = reprint;
    const auto doc = l.report.generate();
    QCOMPARE(doc->pageCount(), 3);
    QCOMPARE(doc->texts(0).at(1), QStringLiteral("L0"));
    for (int page = 1; page < 3; ++page) {
        const QStringList texts = doc->texts(page);
        QCOMPARE(texts.at(1) == "L0", reprint);
        QCOMPARE(texts.at(reprint ? 2 : 1).front(), QChar('p')); // then the rows go on
    }
    int l1Headers = 0;
    for (int page = 0; page < 3; ++page)
        l1Headers += doc->texts(page).count("L1");
    QCOMPARE(l1Headers, 1);
    // The reprinted heading takes its place in the body: rows still never reach the footer.
    for (const DrawCommand& c : doc->page(1).commands)
        if (c.type == DrawCommand::Type::Text && c.text.startsWith('p'))
            QVERIFY(c.box.top() + 4 <= 297 - 6.35 - 5 + 0.001);
}

void TestReport::totalsNeverOpenAPage_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("total");
    // One group; the body holds 269.3 mm: header 5, rows 4 each, footer 5, summary 5.
    // 65 rows end at 265 mm: the group footer (and the summary) would open page 2.
    QTest::newRow("group total") << 65 << "97,500";
    QTest::newRow("grand total, group total on the same page") << 65 << "Total:65";
    // 64 rows and the group footer end at 266 mm: the summary alone would open page 2.
    QTest::newRow("grand total") << 64 << "Total:64";
    // Nothing to move: everything fits on one page.
    QTest::newRow("all on one page") << 63 << "Total:63";
}

// A total printed at the top of a page, away from every line it adds up, reads as a total of
// nothing: the group's last line goes over with it.
void TestReport::totalsNeverOpenAPage()
{
    QFETCH(int, rows);
    QFETCH(QString, total);
    Listing l(numberedRows(rows, rows));
    const auto doc = l.report.generate();
    int page = -1;
    for (int i = 0; i < doc->pageCount(); ++i)
        if (doc->texts(i).contains(total))
            page = i;
    QVERIFY(page >= 0);
    QVERIFY2(doc->texts(page).contains(QStringLiteral("p%1").arg(rows - 1)),
             qPrintable(doc->texts(page).join(u'|')));
    // Only the lines that must go over do: the page before stays full up to them.
    if (page > 0)
        QVERIFY(doc->texts(page - 1).contains(QStringLiteral("p%1").arg(rows - 2)));
    // The heading goes on no page a second time and nothing reaches the footer's strip.
    int headings = 0;
    for (int i = 0; i < doc->pageCount(); ++i) {
        headings += doc->texts(i).count(QStringLiteral("L0"));
        for (const DrawCommand& c : doc->page(i).commands)
            if (c.type == DrawCommand::Type::Text)
                QVERIFY(c.box.top() + 3 <= 297 - 6.35 - 5 + 0.001);
    }
    QCOMPARE(headings, 1);
}

void TestReport::beforePrintChangesItems()
{
    Listing l(numberedRows(200, 200));
    auto* title = static_cast<Label*>(l.report.findItem("title"));
    auto* stamp = l.report.pageHeader().add<Label>("stamp", MmRect{120, 0, 40, 4}, "x", font(8));
    int reportEvents = 0;
    int headerEvents = 0;
    l.report.beforePrint = [&](Report&) {
        ++reportEvents;
        title->caption = QStringLiteral("Sintético");
    };
    l.report.pageHeader().beforePrint = [&](Band&) {
        ++headerEvents;
        stamp->caption = QStringLiteral("cabeçalho %1").arg(headerEvents);
        stamp->visible = headerEvents != 2;
    };
    const auto doc = l.report.generate();
    QVERIFY(doc->pageCount() >= 3);
    QCOMPARE(reportEvents, 1);
    QCOMPARE(headerEvents, doc->pageCount());
    QCOMPARE(doc->texts(0).first(), QStringLiteral("Sintético"));
    QVERIFY(doc->texts(0).contains("cabeçalho 1"));
    QVERIFY(!doc->texts(1).join('|').contains("cabeçalho"));
    QVERIFY(doc->texts(2).contains("cabeçalho 3"));
}

void TestReport::reportsMissingField()
{
    Listing l(stockRows());
    l.report.name = QStringLiteral("ppReport_Linha");
    l.report.detail().add<DBText>("ppDBText99", MmRect{0, 0, 10, 3}, "VALOR_TOTAL", font(7));
    try {
        l.report.generate();
        QFAIL("no error for a missing field");
    } catch (const qelta::ComponentError& e) {
        QCOMPARE(e.message(), QStringLiteral("Report 'ppReport_Linha', item 'ppDBText99': field "
                                             "'VALOR_TOTAL' not found in data pipeline 'stock'"));
    }
}

void TestReport::reportsProgressPerPage()
{
    Listing l(numberedRows(200, 200));
    QList<int> progress;
    l.report.onPageGenerated = [&](int pages) { progress << pages; };
    const auto doc = l.report.generate();
    QCOMPARE(progress, (QList<int>{1, 2, 3, 4}));
}

void TestReport::paintsShapesImagesAndCheckBoxes()
{
    Report r;
    r.pageHeader().height = 40;
    r.pageHeader().add<Shape>("grey", MmRect{10, 2, 20, 10}, QColor(215, 215, 215), false);
    auto* logo = r.pageHeader().add<Image>("logo", MmRect{40, 2, 20, 10});
    logo->picture = QImage(4, 2, QImage::Format_RGB32);
    logo->picture.fill(Qt::red);
    auto* ticked = r.pageHeader().add<CheckBox>("on", MmRect{70, 2, 6, 6});
    ticked->checked = true;
    r.pageHeader().add<CheckBox>("off", MmRect{80, 2, 6, 6});
    r.pageHeader().add<Line>("rule", MmRect{0, 20, FullWidth, 0}, 2.0);
    const auto doc = r.generate();

    const double dpmm = 4; // about 100 dpi
    QImage page(int(210 * dpmm), int(297 * dpmm), QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter p(&page);
    doc->paintPage(0, p, dpmm);
    p.end();
    auto at = [&](double xMm, double yMm) {
        return page.pixelColor(int(xMm * dpmm), int(yMm * dpmm));
    };
    const double left = 6.35, top = 6.35;
    QCOMPARE(at(left + 20, top + 7), QColor(215, 215, 215));
    QCOMPARE(at(left + 50, top + 7), QColor(Qt::red)); // stretched over the whole box
    QCOMPARE(at(left + 59, top + 11), QColor(Qt::red));
    QCOMPARE(at(left + 61, top + 7), QColor(Qt::white));
    // The rule spans the printable width.
    QVERIFY(at(left + 1, top + 20.3).value() < 80);
    QVERIFY(at(210 - left - 1, top + 20.3).value() < 80);
    QVERIFY(at(210 - left + 1, top + 20.3).value() > 200);
    // Ticked and unticked boxes differ only by the tick inside.
    auto ink = [&](double x0) {
        int dark = 0;
        for (double x = x0 + 1.5; x < x0 + 4.5; x += 0.25)
            for (double y = top + 3.5; y < top + 6.5; y += 0.25)
                dark += at(x, y).value() < 128;
        return dark;
    };
    QVERIFY(ink(left + 70) > 5);
    QCOMPARE(ink(left + 80), 0);
}

void TestReport::overlongTextIsCutAtItsBox()
{
    Report r;
    r.pageHeader().height = 20;
    auto* cut = r.pageHeader().add<Label>("long", MmRect{0, 0, 10, 3}, QString(30, 'W'), font(8));
    cut->autoSize = false;
    r.pageHeader().add<Label>("low", MmRect{50, 0, 20, 2}, "gggg", font(8));
    r.pageHeader().add<Label>("grows", MmRect{100, 0, 10, 3}, QString(30, 'W'), font(8));
    const auto doc = r.generate();
    QVERIFY(doc->page(0).commands.at(0).clip);
    QVERIFY(!doc->page(0).commands.at(1).clip);
    QVERIFY(!doc->page(0).commands.at(2).clip); // labels size themselves to their caption

    const double dpmm = 8;
    QImage page(int(210 * dpmm), int(60 * dpmm), QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter p(&page);
    doc->paintPage(0, p, dpmm);
    p.end();
    auto inkInColumns = [&](double fromMm, double toMm, double topMm, double bottomMm) {
        int dark = 0;
        for (int x = int(fromMm * dpmm); x < int(toMm * dpmm); ++x)
            for (int y = int(topMm * dpmm); y < int(bottomMm * dpmm); ++y)
                dark += qGray(page.pixel(x, y)) < 128;
        return dark;
    };
    const double left = 6.35, top = 6.35;
    QVERIFY(inkInColumns(left, left + 10, top, top + 3.5) > 50);
    QCOMPARE(inkInColumns(left + 10.2, left + 45, top, top + 4), 0);
    // Descenders of an unclipped text may run below a low box.
    QVERIFY(inkInColumns(left + 50, left + 70, top + 2.1, top + 4) > 0);
    QVERIFY(inkInColumns(left + 112, left + 140, top, top + 4) > 50);
}

// A number wider than its box prints whole: past the box's edge on the side away from its
// alignment when no other text is drawn there, otherwise smaller, inside its box. A description
// is still cut at its box.
void TestReport::overlongFigureShowsWhole_data()
{
    QTest::addColumn<bool>("sum");       // a DBCalc instead of a DBText
    QTest::addColumn<QVariant>("value"); // a number prints as a figure, a string as a text
    QTest::addColumn<QString>("format");
    QTest::addColumn<MmRect>("box");
    QTest::addColumn<int>("alignment");
    QTest::addColumn<QVariant>("neighbour"); // another field of the band, none when invalid
    QTest::addColumn<MmRect>("neighbourBox");
    QTest::addColumn<int>("neighbourAlignment");
    QTest::addColumn<QString>("expected"); // "past", "smaller" or "cut"

    const QVariant big = 9999999999.999;
    const QVariant otherBig = 8888888888.888;
    const QString decimal = QStringLiteral("#,0.000;-#,0.000");
    const MmRect box{60, 0, 12, 3};
    const MmRect leftOfBox{40, 0, 19, 3};
    const int right = int(Qt::AlignRight);
    const int left = int(Qt::AlignLeft);
    QTest::newRow("right-aligned, nothing on its left")
        << false << big << decimal << box << right << QVariant() << MmRect{} << right << "past";
    QTest::newRow("right-aligned, a figure ends on its left")
        << false << big << decimal << box << right << QVariant("123.456") << leftOfBox << right
        << "smaller";
    QTest::newRow("right-aligned, a short text far left in the box on its left")
        << false << big << decimal << box << right << QVariant("ab") << leftOfBox << left << "past";
    QTest::newRow("right-aligned, a figure on its left on another line")
        << false << big << decimal << box << right << QVariant("123.456") << MmRect{40, 4, 19, 3}
        << right << "past";
    QTest::newRow("right-aligned, a figure overflowing on its left")
        << false << big << decimal << box << right << otherBig << MmRect{40, 0, 12, 3} << right
        << "smaller";
    QTest::newRow("left-aligned, facing an overflowing right-aligned figure")
        << false << big << decimal << box << left << otherBig << MmRect{88, 0, 12, 3} << right
        << "smaller";
    QTest::newRow("right-aligned, at the left margin")
        << false << big << decimal << MmRect{2, 0, 12, 3} << right << QVariant() << MmRect{}
        << right << "smaller";
    QTest::newRow("left-aligned, nothing on its right")
        << false << big << decimal << box << left << QVariant() << MmRect{} << left << "past";
    QTest::newRow("left-aligned, a text starts on its right")
        << false << big << decimal << box << left << QVariant("descrição") << MmRect{73, 0, 30, 3}
        << left << "smaller";
    QTest::newRow("centred, nothing on either side")
        << false << big << decimal << box << int(Qt::AlignHCenter) << QVariant() << MmRect{}
        << left << "past";
    QTest::newRow("a whole number without a display format")
        << false << QVariant(qlonglong(123456789012345678)) << QString() << MmRect{60, 0, 8, 3}
        << right << QVariant() << MmRect{} << right << "past";
    QTest::newRow("a sum, nothing on its left")
        << true << big << decimal << box << right << QVariant() << MmRect{} << right << "past";
    QTest::newRow("a sum, a figure ends on its left")
        << true << big << decimal << box << right << QVariant("123.456") << leftOfBox << right
        << "smaller";
    QTest::newRow("a description")
        << false << QVariant(QStringLiteral("PALETA SUÍNA CONGELADA")) << QString() << box
        << left << QVariant() << MmRect{} << left << "cut";
}

void TestReport::overlongFigureShowsWhole()
{
    QFETCH(bool, sum);
    QFETCH(QVariant, value);
    QFETCH(QString, format);
    QFETCH(MmRect, box);
    QFETCH(int, alignment);
    QFETCH(QVariant, neighbour);
    QFETCH(MmRect, neighbourBox);
    QFETCH(int, neighbourAlignment);
    QFETCH(QString, expected);

    const Variant field = toVariant(value);
    MemoryPipeline rows(QStringLiteral("rows"), {"VALOR", "VIZINHO"});
    rows.addRow({field, toVariant(neighbour)});
    Report r;
    r.setPipeline(&rows);
    Band& band = sum ? r.summary() : r.detail();
    band.height = 8;
    DBText* other = nullptr;
    if (neighbour.isValid()) {
        other = band.add<DBText>("neighbour", neighbourBox, "VIZINHO", font(7),
                                 Qt::Alignment(neighbourAlignment));
        other->format.displayFormat = format;
    }
    DBText* figure =
        sum ? band.add<DBCalc>("figure", box, "VALOR", font(7), Qt::Alignment(alignment))
            : band.add<DBText>("figure", box, "VALOR", font(7), Qt::Alignment(alignment));
    figure->format.displayFormat = format;
    const auto doc = r.generate();

    const DrawCommand* printed = findText(*doc, 0, figure->format.text(field));
    QVERIFY(printed);
    const double dpmm = 8;
    const QImage page = paintTop(*doc, 0, dpmm);
    const QImage alone = paintAlone(*doc, *printed, dpmm);
    const QRect ink = inkBounds(alone);
    const double boxLeft = (6.35 + box.x) * dpmm, boxRight = (6.35 + box.x + box.w) * dpmm;
    const double size = doc->fonts().at(size_t(printed->font)).size;
    if (expected == "cut") {
        QVERIFY(missingInk(page, alone) > 0);
        QVERIFY(inkBounds(page).right() <= boxRight + 1);
        return;
    }
    QCOMPARE(missingInk(page, alone), 0);
    if (expected == "past") {
        QCOMPARE(size, 7.0);
        QCOMPARE(ink.left() < boxLeft - dpmm, !(alignment & Qt::AlignLeft));
        QCOMPARE(ink.right() > boxRight + dpmm, !(alignment & Qt::AlignRight));
    } else {
        QVERIFY2(size < 7.0, qPrintable(QString::number(size)));
        QVERIFY2(ink.left() >= boxLeft - 1 && ink.right() <= boxRight + 1,
                 qPrintable(QStringLiteral("ink %1-%2, box %3-%4")
                                .arg(ink.left())
                                .arg(ink.right())
                                .arg(boxLeft)
                                .arg(boxRight)));
        // Its first digit stands on the line the text stands on at full size in its box, give or
        // take the anti-aliased edge (at the top of the box it would stand several dots higher).
        DrawCommand designed = *printed;
        designed.box = QRectF(6.35 + box.x, 6.35 + box.y, box.w, box.h);
        const FontSpec full = font(7);
        const int baseline = firstGlyphBottom(paintAlone(*doc, designed, dpmm, &full));
        const int bottom = firstGlyphBottom(alone);
        QVERIFY2(qAbs(bottom - baseline) <= 1,
                 qPrintable(QStringLiteral("%1 against %2").arg(bottom).arg(baseline)));
    }
    if (other) {
        // Each shows whole and neither covers the other: on one line, their inks keep apart.
        const DrawCommand* printedOther =
            findText(*doc, 0, other->format.text(toVariant(neighbour)));
        QVERIFY(printedOther);
        const QImage otherAlone = paintAlone(*doc, *printedOther, dpmm);
        QCOMPARE(missingInk(page, otherAlone), 0);
        const QRect otherInk = inkBounds(otherAlone);
        const bool sameLine = ink.top() <= otherInk.bottom() && otherInk.top() <= ink.bottom();
        const bool apart = ink.left() > otherInk.right() || otherInk.left() > ink.right();
        QVERIFY(!sameLine || apart);
    }
}

void TestReport::pageHeaderFieldsShowTheCurrentRecord()
{
    Listing l(numberedRows(100, 100));
    l.report.pageHeader().add<DBText>("first", MmRect{120, 0, 30, 4}, "PRODUTO", font(8));
    const auto doc = l.report.generate();
    QCOMPARE(doc->pageCount(), 2);
    QCOMPARE(doc->texts(0).at(1), QStringLiteral("p0")); // before any detail printed
    // Page 2 opens for the record that did not fit on page 1.
    const QString firstOnPage2 = doc->texts(1).at(2);
    QCOMPARE(doc->texts(1).at(1), firstOnPage2);
}

void TestReport::writesPdfWithEmbeddedFonts()
{
    QTemporaryDir dir;
    const QString file = dir.filePath("listing.pdf");
    Listing l(numberedRows(120, 30));
    l.report.pageHeader().add<Label>("italic", MmRect{100, 0, 50, 4},
                                     "Empresa:", font(8, FontStyle::Italic));
    l.report.setDevice(DeviceType::PdfFile);
    l.report.outputFileName = file;
    l.report.print();
    const int pages = l.report.document()->pageCount();
    QVERIFY(pages >= 2);

    const QString text = run("pdftotext", {"-layout", file, "-"});
    QVERIFY2(text.contains("Estoque"), qPrintable(text.left(300)));
    QVERIFY(text.contains(QStringLiteral("Página 1 de %1").arg(pages)));
    QVERIFY(text.contains(QStringLiteral("Página %1 de %1").arg(pages)));
    QVERIFY(text.contains("Total:120"));
    QVERIFY(text.contains("45,000")); // a group's weight: 30 rows of 1,5
    QCOMPARE(text.count(QChar('\f')), pages);

    const QStringList fonts = run("pdffonts", {file}).split('\n').mid(2, -1);
    QStringList families;
    for (const QString& line : fonts) {
        if (line.trimmed().isEmpty())
            continue;
        const QStringList cols = line.simplified().split(' ');
        QVERIFY2(cols.size() > 5 && cols.at(cols.size() - 5) == "yes",
                 qPrintable(line)); // embedded
        families << cols.first().section('+', -1);
    }
    // Only the glyphs used are embedded: three whole Liberation fonts alone take over 1.2 MB.
    QVERIFY2(QFileInfo(file).size() < 200 * 1024,
             qPrintable(QString::number(QFileInfo(file).size())));
    QVERIFY(families.contains("LiberationSans-Bold"));
    QVERIFY(families.contains("LiberationSans"));
    QVERIFY(families.contains("LiberationSans-Italic"));
}

// What a case adds to the listing of pdfIsThePaintedDocument.
enum class PdfCase { Listing, MemoAndCutTexts, ShapesAndPictures, Accents };
Q_DECLARE_METATYPE(PdfCase)

void addForPdf(Listing& l, PdfCase what)
{
    Band& header = l.report.pageHeader();
    switch (what) {
    case PdfCase::Listing:
        break;
    case PdfCase::MemoAndCutTexts: {
        header.height = 24;
        auto* memo = header.add<Memo>("memo", MmRect{0, 7, 60, 4}, font(8));
        memo->text = QStringLiteral("SIF: 1411, 2050, 3321, 4410, 5123, 6789, 7001, 8123, 9001, "
                                    "1002, 2003, 3004, 4005, 5006, 6007");
        auto* cut = header.add<Label>("cut", MmRect{70, 7, 12, 3},
                                      "FORNECEDOR DE CARNES DO OESTE LTDA", font(7));
        cut->autoSize = false;
        header.add<Label>("centred", MmRect{100, 7, 60, 4}, "Centrado", font(9), Qt::AlignHCenter);
        header.add<Label>("right", MmRect{100, 12, 60, 4}, "À direita", font(9, FontStyle::Italic),
                          Qt::AlignRight);
        break;
    }
    case PdfCase::ShapesAndPictures: {
        header.height = 30;
        header.add<Shape>("grey", MmRect{150, 8, 14, 5}, QColor(215, 215, 215), false);
        header.add<Shape>("framed", MmRect{120, 8, 20, 10}, QColor(255, 255, 200), true);
        header.add<Label>("onGrey", MmRect{151, 8.5, 12, 4}, "EST026", font(10, FontStyle::Bold));
        auto* logo = header.add<Image>("logo", MmRect{0, 8, 30, 15});
        QImage picture(60, 30, QImage::Format_ARGB32);
        picture.fill(QColor(0, 0, 0, 0));
        QPainter painter(&picture);
        painter.fillRect(QRect(5, 5, 50, 20), QColor(150, 20, 20));
        painter.fillRect(QRect(20, 0, 20, 30), QColor(20, 20, 150, 128));
        painter.end();
        logo->picture = picture;
        auto* on = header.add<CheckBox>("on", MmRect{40, 8, 5, 5});
        on->checked = true;
        header.add<CheckBox>("off", MmRect{48, 8, 5, 5});
        FontSpec red = font(9, FontStyle::Bold | FontStyle::Underline);
        red.color = QColor(200, 0, 0);
        header.add<Label>("red", MmRect{60, 8, 40, 4}, "Sublinhado em vermelho", red);
        auto* rule = header.add<Line>("rule", MmRect{0, 25, FullWidth, 0}, 2.0);
        rule->color = QColor(0, 0, 160);
        break;
    }
    case PdfCase::Accents:
        header.height = 16;
        header.add<Label>("title", MmRect{40, 0, 120, 6}, "Estoque Físico Valorizado Analítico",
                          font(14, FontStyle::Bold), Qt::AlignRight);
        header.add<Label>("captions", MmRect{0, 7, 120, 4},
                          "Câmara: ç ã é à õ ô Ç Ã É — Tipo Conservação", font(8, FontStyle::Italic));
        header.add<Label>("ligatures", MmRect{0, 11, 120, 4}, "fi fl ffi “aspas” 1º 2ª 50% R$",
                          font(8));
        break;
    }
}

// The written PDF is the document the painted one is: same text, same look, fonts embedded as
// subsets with their Unicode map, no larger a file.
void TestReport::pdfIsThePaintedDocument_data()
{
    QTest::addColumn<PdfCase>("what");
    QTest::newRow("listing") << PdfCase::Listing;
    QTest::newRow("memo and cut texts") << PdfCase::MemoAndCutTexts;
    QTest::newRow("shapes and pictures") << PdfCase::ShapesAndPictures;
    QTest::newRow("accents") << PdfCase::Accents;
}

void TestReport::pdfIsThePaintedDocument()
{
    QFETCH(PdfCase, what);
    QTemporaryDir dir;
    dir.setAutoRemove(qEnvironmentVariableIsEmpty("KEEPPDF"));
    Listing l(numberedRows(120, 30));
    addForPdf(l, what);
    const auto doc = l.report.generate();
    QVERIFY(doc->pageCount() >= 2);
    const QString differences =
        fixture::writtenAsPainted(l.report, *doc, dir.filePath("written.pdf"));
    QVERIFY2(differences.isEmpty(), qPrintable(differences));
}

// The listing's footer shows the print date instead of "Página N de M".
void dropPageCount(Listing& l)
{
    static_cast<SystemVariable*>(l.report.pageFooter().items().front().get())->kind =
        SystemValue::PrintDate;
}

// Written as laid out, the PDF prints what the pages of generate() print, "Página N de M"
// included; the pages are not kept, and handlers run again only for the count.
void TestReport::writesPdfPageByPage_data()
{
    QTest::addColumn<bool>("pageCount");
    QTest::addColumn<int>("runsOfHandlers"); // per page
    QTest::newRow("page description") << true << 2;
    QTest::newRow("no page count") << false << 1;
}

void TestReport::writesPdfPageByPage()
{
    QFETCH(bool, pageCount);
    QFETCH(int, runsOfHandlers);
    QTemporaryDir dir;
    Listing kept(numberedRows(230, 40));
    Listing streamed(numberedRows(230, 40));
    if (!pageCount) {
        dropPageCount(kept);
        dropPageCount(streamed);
    }
    int headers = 0;
    int counting = 0; // headers laid out while the pages were only counted
    QList<int> progress;
    streamed.report.pageHeader().beforePrint = [&](Band&) {
        ++headers;
        counting += streamed.report.countingPages();
    };
    streamed.report.onPageGenerated = [&](int pages) { progress << pages; };
    QCOMPARE(streamed.report.showsPageCount(), pageCount);

    const auto figures = streamed.report.writePdf(dir.filePath("streamed.pdf"));
    const auto doc = kept.report.generate();
    kept.report.writePdf(dir.filePath("kept.pdf"), *doc);

    QCOMPARE(figures.pages, doc->pageCount());
    QVERIFY(figures.pages >= 4);
    QVERIFY(figures.layout.wall > 0 && figures.write.wall > 0);
    QVERIFY(!streamed.report.document()); // nothing kept
    QCOMPARE(headers, runsOfHandlers * figures.pages);
    QCOMPARE(counting, (runsOfHandlers - 1) * figures.pages);
    QVERIFY(!streamed.report.countingPages());
    QCOMPARE(progress.size(), figures.pages); // told once per page, the count aside
    QCOMPARE(progress.last(), figures.pages);
    const QString text = run("pdftotext", {"-layout", dir.filePath("streamed.pdf"), "-"});
    QCOMPARE(text, run("pdftotext", {"-layout", dir.filePath("kept.pdf"), "-"}));
    QCOMPARE(text.contains(QStringLiteral("Página 1 de %1").arg(figures.pages)), pageCount);
}

// Rows that break off before row `failAt`, as a lost connection would.
class BreaksOff : public DataPipeline {
public:
    BreaksOff(DataPipeline& rows, int failAt)
        : DataPipeline(rows.name())
        , rows_(rows)
        , failAt_(failAt) {}
    void first() override
    {
        read_ = 0;
        rows_.first();
    }
    void next() override
    {
        if (++read_ == failAt_)
            throw qelta::Error(QStringLiteral("connection lost"));
        rows_.next();
    }
    bool eof() const override { return rows_.eof(); }
    int fieldIndex(const QString& name) const override { return rows_.fieldIndex(name); }
    Variant value(int field) const override { return rows_.value(field); }

private:
    DataPipeline& rows_;
    int failAt_;
    int read_ = 0;
};

// A run that fails, before the first page or after some were written, leaves no file behind.
void TestReport::failedPdfLeavesNoFile_data()
{
    QTest::addColumn<bool>("pageCount");
    QTest::addColumn<int>("failAt"); // 0: a field the pipeline does not have
    QTest::newRow("missing field") << true << 0;
    QTest::newRow("missing field, no count") << false << 0;
    QTest::newRow("rows break off") << true << 150;
    QTest::newRow("rows break off, no count") << false << 150;
}

void TestReport::failedPdfLeavesNoFile()
{
    QFETCH(bool, pageCount);
    QFETCH(int, failAt);
    QTemporaryDir dir;
    Listing l(numberedRows(230, 40));
    if (!pageCount)
        dropPageCount(l);
    BreaksOff rows(*l.pipeline, failAt);
    l.report.setPipeline(&rows);
    if (failAt == 0)
        l.report.detail().add<DBText>("ppDBText99", MmRect{100, 0, 20, 3}, "VALOR", font(7));
    int written = 0;
    l.report.onPageGenerated = [&](int pages) { written = pages; };
    QVERIFY_THROWS_EXCEPTION(qelta::Error, l.report.writePdf(dir.filePath("failed.pdf")));
    QCOMPARE(written > 0, failAt > 0 && !pageCount); // pages were written before the break
    QVERIFY(QDir(dir.path()).isEmpty());
}

// A write the disk refuses part-way (a file size limit standing in for a full disk) fails the
// run with the system's reason, page by page or from kept pages, written or painted; an older
// file stays as it was.
void TestReport::fullDiskKeepsTheOlderPdf()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("r.pdf");
    QFile older(path);
    QVERIFY(older.open(QIODevice::WriteOnly));
    older.write("older report");
    older.close();
    Listing l(numberedRows(230, 40));
    const auto doc = l.report.generate();
    for (auto [pageByPage, output] : {std::pair{true, PdfOutputPath::Direct},
                                      {false, PdfOutputPath::Direct},
                                      {true, PdfOutputPath::Painter}}) {
        l.report.pdfOutputPath = output;
        const fixture::FileSizeLimit limit(8 * 1024); // well below the whole file
        try {
            if (pageByPage)
                l.report.writePdf(path);
            else
                l.report.writePdf(path, *doc);
            QFAIL("a PDF past the limit was written");
        } catch (const qelta::Error& e) {
            QVERIFY2(e.message().contains(QStringLiteral("File too large")),
                     qPrintable(e.message()));
        }
    }
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"r.pdf"});
    QVERIFY(older.open(QIODevice::ReadOnly));
    QCOMPARE(older.readAll(), QByteArray("older report"));
}

// A logo read anew for every page is one picture in the document, and so in the PDF.
void TestReport::logoReadAnewIsStoredOnce()
{
    Listing l(numberedRows(230, 40));
    auto* logo = l.report.pageHeader().add<Image>("logo", MmRect{150, 0, 20, 8});
    l.report.pageHeader().beforePrint = [&](Band&) {
        logo->picture = QImage(8, 4, QImage::Format_RGB32);
        logo->picture.fill(Qt::darkRed);
    };
    const auto doc = l.report.generate();
    QVERIFY(doc->pageCount() >= 4);
    for (int page = 0; page < doc->pageCount(); ++page) {
        const auto& cmds = doc->page(page).commands;
        const auto image = std::find_if(cmds.begin(), cmds.end(), [](const DrawCommand& c) {
            return c.type == DrawCommand::Type::Image;
        });
        QVERIFY(image != cmds.end());
        QCOMPARE(image->image, 0);
    }
    QTemporaryDir dir;
    l.report.writePdf(dir.filePath("logo.pdf"), *doc);
    const QStringList images =
        run("pdfimages", {"-list", dir.filePath("logo.pdf")}).split('\n', Qt::SkipEmptyParts);
    QSet<QString> objects; // the object column: pages showing one picture name one object
    for (const QString& line : images.mid(2))
        objects << line.simplified().split(' ').value(10);
    QCOMPARE(images.size() - 2, doc->pageCount());
    QCOMPARE(objects.size(), 1);
}

// A layout a slice at a time lays out the very pages of the whole layout; until its last page
// the page count reads "...", and then its final value. Packed as each page completes, the pages
// read and paint as the unpacked ones do.
void TestReport::layoutInSlices_data()
{
    QTest::addColumn<bool>("packed");
    QTest::newRow("kept as laid out") << false;
    QTest::newRow("packed") << true;
}

void TestReport::layoutInSlices()
{
    QFETCH(bool, packed);
    Listing whole(numberedRows(300, 40));
    auto* logo = whole.report.pageHeader().add<Image>("logo", MmRect{150, 0, 20, 8});
    logo->picture = QImage(4, 2, QImage::Format_RGB32);
    logo->picture.fill(Qt::red);
    whole.report.pageHeader().add<CheckBox>("on", MmRect{120, 0, 5, 5})->checked = true;
    whole.report.pageHeader().add<Shape>("grey", MmRect{100, 0, 15, 5}, QColor(215, 215, 215),
                                         true);
    whole.report.pageHeader().add<Line>("rule", MmRect{0, 8, FullWidth, 0}, 1.0);
    const auto expected = whole.report.generate();
    QVERIFY(expected->pageCount() > 3);

    whole.report.setPipeline(whole.pipeline.get());
    const auto run = whole.report.startLayout(packed);
    int slices = 1;
    while (!run->advance(0)) {
        ++slices;
        if (run->pages() > 0)
            QCOMPARE(run->document()->texts(0).last(), QStringLiteral("Página 1 de ..."));
    }
    QVERIFY(slices > 100); // a record or so at a time
    const auto doc = run->document();
    QCOMPARE(whole.report.document(), doc);
    QCOMPARE(doc->pageCount(), expected->pageCount());
    auto painted = [](const Document& d, int page) {
        QImage image(210 * 3, 297 * 3, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        d.paintPage(page, p, 3);
        return image;
    };
    for (int page = 0; page < doc->pageCount(); ++page) {
        QCOMPARE(doc->texts(page), expected->texts(page));
        QCOMPARE(painted(*doc, page), painted(*expected, page));
    }
    QCOMPARE(doc->texts(0).last(), QStringLiteral("Página 1 de %1").arg(doc->pageCount()));
}

// A band that marks its records tells, for a point of a page, which record its line printed,
// packed pages too; headings, totals, the page header and the margins answer nothing; the
// pipeline reads the record back without moving.
void TestReport::marksTheRecordOfEachLine_data()
{
    QTest::addColumn<bool>("packed");
    QTest::newRow("pages kept") << false;
    QTest::newRow("pages packed") << true;
}

void TestReport::marksTheRecordOfEachLine()
{
    QFETCH(bool, packed);
    Listing listing(numberedRows(300, 40));
    listing.report.detail().marksRecords = true;
    const auto run = listing.report.startLayout(packed);
    run->advance(-1);
    const auto doc = run->document();
    QVERIFY(doc->pageCount() > 3);
    const int produto = listing.pipeline->fieldIndex("PRODUTO");
    QSet<qint64> found;
    for (int page = 0; page < doc->pageCount(); ++page) {
        for (const DrawCommand& c : doc->page(page).commands) {
            if (c.type != DrawCommand::Type::Text)
                continue;
            const auto hit = doc->recordAt(page, c.box.center());
            if (c.text.startsWith(u'p')) { // a product's line
                QVERIFY2(hit, qPrintable(c.text));
                QCOMPARE(hit->band, QStringLiteral("Detail"));
                QCOMPARE(listing.pipeline->valueAt(hit->record, produto).toString(), c.text);
                QVERIFY(hit->area.contains(c.box.center()));
                found.insert(hit->record);
            } else if (c.text != u"1" && c.text != u"1,500") {
                // Not the line's figures: the title, a heading, a total, the page number.
                QVERIFY2(!hit, qPrintable(c.text));
            }
        }
        // The margins beside a line.
        const auto line = doc->page(page).marks.front();
        QVERIFY(!doc->recordAt(page, QPointF(3, (line.top + line.bottom) / 2)));
        QVERIFY(doc->recordAt(page, QPointF(150, (line.top + line.bottom) / 2)));
    }
    QCOMPARE(found.size(), 300);
    QVERIFY(listing.pipeline->valueAt(300, produto).isNull());
    QVERIFY(!doc->recordAt(doc->pageCount(), QPointF(100, 100)));
}

// A print to a PDF file dropped half-way, or cut short by a full disk (Qt's PDF printer does
// not check its writes), leaves the older file of that name as it was and nothing beside it,
// the latter with an error naming the file and the system's reason; one that ends writes it.
void TestReport::cancelledPrintToFileLeavesNoFile()
{
    QTemporaryDir dir;
    const QString file = dir.filePath("printed.pdf");
    QFile older(file);
    QVERIFY(older.open(QIODevice::WriteOnly));
    older.write("older");
    older.close();
    const auto olderKept = [&] {
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{"printed.pdf"});
        QVERIFY(older.open(QIODevice::ReadOnly));
        QCOMPARE(older.readAll(), QByteArray("older"));
        older.close();
    };
    Listing l(numberedRows(200, 50));
    const auto doc = l.report.generate();
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    {
        PrintJob job(l.report, printer, doc);
        QVERIFY(job.printNext());
        QVERIFY(job.printNext());
        job.abort();
    }
    olderKept();
    QCOMPARE(printer.outputFileName(), file);

    try {
        const fixture::FileSizeLimit limit(8 * 1024); // well below the whole file
        PrintJob(l.report, printer, doc).finish();
        QFAIL("a print past the limit was written");
    } catch (const qelta::Error& e) {
        QVERIFY2(e.message().contains(file), qPrintable(e.message()));
        QVERIFY2(e.message().contains(QStringLiteral("File too large")), qPrintable(e.message()));
    }
    olderKept();
    QCOMPARE(printer.outputFileName(), file);

    // Once one of its writes failed, Qt's PDF printer writes nothing more (the check above then
    // refuses the empty file): the print that ends takes a new printer, as each print of the
    // window does.
    QPrinter another(QPrinter::HighResolution);
    another.setOutputFormat(QPrinter::PdfFormat);
    another.setOutputFileName(file);
    PrintJob job(l.report, another, doc);
    QCOMPARE(job.total(), doc->pageCount());
    job.finish();
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"printed.pdf"});
    QVERIFY(older.open(QIODevice::ReadOnly));
    QVERIFY(older.readAll().startsWith("%PDF"));
}

void TestReport::printsThroughPrinter()
{
    QTemporaryDir dir;
    const QString file = dir.filePath("printed.pdf");
    Listing l(numberedRows(200, 50));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    printer.setFromTo(2, 3);
    l.report.printTo(printer);
    const QString text = run("pdftotext", {file, "-"});
    QCOMPARE(text.count(QChar('\f')), 2);
    QVERIFY(text.contains("Página 2 de 4"));
    QVERIFY(text.contains("Página 3 de 4"));
    QVERIFY(!text.contains("Página 1 de 4"));

    const QString nowhere = dir.filePath("missing/folder/printed.pdf");
    printer.setOutputFileName(nowhere);
    try {
        l.report.printTo(printer);
        QFAIL("printed into a missing folder");
    } catch (const qelta::Error& e) {
        QCOMPARE(e.message(),
                 QStringLiteral("Report 'Report': cannot write the file '%1'").arg(nowhere));
    }
}

void TestReport::readsQueryPipeline()
{
    namespace db = qelta::db;
    db::registerDriver(
        std::make_shared<db::SqliteDriver>("SQLITE", std::make_shared<db::PlainSqliteDialect>()));
    db::Database database;
    database.setDatabaseName("ReportTest");
    database.driverName = "SQLITE";
    database.setParams(db::ParamList({"SERVER NAME=:memory:"}));
    db::Query q("ReportTest");
    q.setText(
        "create table estoque (linha varchar(10), produto varchar(10), caixas integer, peso real)");
    q.execSql();
    q.setText(
        "insert into estoque values ('A','a1',2,10.5), ('A','a2',0,0), ('A','a3',1000,2000.25),"
        " ('B','b1',3,1), ('B','b2',4,2)");
    q.execSql();
    q.setText("select Linha, Produto, Caixas, Peso from estoque order by linha, produto");
    q.open();
    q.last(); // the report rewinds the query itself

    Listing l(stockRows());
    QueryPipeline pipeline("ppDBPipeline_Linha", q);
    l.report.setPipeline(&pipeline);
    const auto doc = l.report.generate();
    Listing fromMemory(stockRows());
    QCOMPARE(doc->texts(0), fromMemory.report.generate()->texts(0));
    QVERIFY(q.active());

    q.close();
    try {
        l.report.generate();
        QFAIL("a closed query printed");
    } catch (const qelta::ComponentError& e) {
        QCOMPARE(e.message(),
                 QStringLiteral("Data pipeline 'ppDBPipeline_Linha': its query is not open"));
    }
}

QTEST_MAIN(TestReport)
#include "tst_report.moc"
