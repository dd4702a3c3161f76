// Finding text in a laid-out report: the matching rules (case and accents, matches that do not
// overlap, texts beyond the Basic Multilingual Plane, a packed page's UTF-8 read as the UTF-16
// of a page kept whole), the count per page over the product listing packed and not, a phrase
// printed across two texts, a search that follows a layout under way and counts the final page
// count once it is known, matches in reading order, and where a match is painted.
#include "../../support/ProductListing.h"
#include "report/Report.h"
#include "report/TextSearch.h"

#include <QImage>
#include <QPainter>
#include <QTest>

using namespace qelta::report;

namespace {

using fixture::ProductListing;

constexpr int Lines = 250; // 59 lines to a page: 5 pages, the last of 14 lines

std::shared_ptr<const Document> laidOut(Report& report, bool packed)
{
    const auto run = report.startLayout(packed);
    run->advance(-1);
    return run->document();
}

// The text a page's command prints.
QString commandText(const Document& document, int page, int command)
{
    const DrawCommand& c = document.page(page).commands.at(size_t(command));
    return c.type == DrawCommand::Type::Text ? c.text : document.pageValue(c, page);
}

} // namespace

class TestTextSearch : public QObject {
    Q_OBJECT
private slots:
    void matcherFinds_data();
    void matcherFinds();
    void countsPerPage_data();
    void countsPerPage();
    void followsALayoutUnderWay();
    void matchesInReadingOrder();
    void spanRectsCoverTheMatchedGlyphs_data();
    void spanRectsCoverTheMatchedGlyphs();
};

void TestTextSearch::matcherFinds_data()
{
    QTest::addColumn<QString>("needle");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("matchCase");
    QTest::addColumn<QList<int>>("starts");
    using L = QList<int>;
    QTest::newRow("accents-ignored") << "acem" << "CARNE ACÉM" << false << L{6};
    QTest::newRow("accented-needle") << "acém" << "ACEM" << false << L{0};
    QTest::newRow("cedilla") << "acucar" << "Açúcar refinado" << false << L{0};
    QTest::newRow("case-on-as-printed") << "ACÉM" << "CARNE ACÉM" << true << L{6};
    QTest::newRow("case-on-accent-differs") << "ACEM" << "CARNE ACÉM" << true << L{};
    QTest::newRow("case-on-case-differs") << "acém" << "CARNE ACÉM" << true << L{};
    QTest::newRow("not-overlapping") << "aa" << "aaaa" << false << L{0, 2};
    QTest::newRow("every-digit") << "0" << "10007" << false << L{1, 2, 3};
    QTest::newRow("empty-needle") << "" << "abc" << false << L{};
    QTest::newRow("longer-than-text") << "abcd" << "abc" << false << L{};
    QTest::newRow("memo-second-line") << "linha" << "primeira\nSegunda LINHA" << false << L{17};
    QTest::newRow("after-astral") << "x" << "\U0001D11Ex" << false << L{2};
    QTest::newRow("astral-itself") << "\U0001D11E" << "a\U0001D11E" << false << L{1};
    QTest::newRow("greek-sigma") << "σ" << "ΣΣ" << false << L{0, 1};
    QTest::newRow("euro-three-bytes") << "€" << "10 €" << false << L{3};
    QTest::newRow("no-match") << "costela" << "ACÉM BOVINO" << false << L{};
}

// A page kept whole hands its texts over as UTF-16, a packed page as the UTF-8 it was packed to:
// both find the same, at the same positions.
void TestTextSearch::matcherFinds()
{
    QFETCH(QString, needle);
    QFETCH(QString, text);
    QFETCH(bool, matchCase);
    QFETCH(QList<int>, starts);
    const TextMatcher matcher(needle, matchCase);
    const std::vector<int> expected(starts.begin(), starts.end());
    QCOMPARE(matcher.starts(text), expected);
    const QByteArray utf8 = text.toUtf8();
    QCOMPARE(matcher.starts(QUtf8StringView(utf8)), expected);
    QCOMPARE(matcher.count(QUtf8StringView(utf8)), int(expected.size()));
}

void TestTextSearch::countsPerPage_data()
{
    QTest::addColumn<bool>("packed");
    QTest::addColumn<QString>("needle");
    QTest::addColumn<bool>("matchCase");
    QTest::addColumn<QList<int>>("perPage");
    using L = QList<int>;
    for (const bool packed : {false, true}) {
        const char* how = packed ? "packed" : "whole";
        const auto row = [&](const char* name) -> QTestData& {
            return QTest::addRow("%s-%s", how, name) << packed;
        };
        row("acem") << "acem" << false << L{6, 6, 6, 6, 1};
        row("acem-match-case") << "ACEM" << true << L{0, 0, 0, 0, 0};
        row("acem-as-printed") << "ACÉM" << true << L{6, 6, 6, 6, 1};
        row("last-page-only") << "ultima linha" << false << L{0, 0, 0, 0, 1};
        row("across-two-texts") << "CARNE MOÍDA" << false << L{0, 0, 0, 0, 0};
        row("second-of-two-texts") << "moida" << false << L{1, 0, 0, 0, 0};
        row("page-footer") << "página" << false << L{1, 1, 1, 1, 1};
        row("final-page-count") << "de 5" << false << L{1, 1, 1, 1, 1};
        row("code") << "10249" << false << L{0, 0, 0, 0, 1};
        row("nowhere") << "picanha" << false << L{0, 0, 0, 0, 0};
    }
}

void TestTextSearch::countsPerPage()
{
    QFETCH(bool, packed);
    QFETCH(QString, needle);
    QFETCH(bool, matchCase);
    QFETCH(QList<int>, perPage);
    ProductListing l(Lines);
    const auto document = laidOut(l.report, packed);
    QCOMPARE(document->pageCount(), 5);
    // A page a slice, as a window with little time between events searches.
    DocumentSearch search(document, needle, matchCase);
    int slices = 0;
    while (!search.advance(document->pageCount(), 0))
        ++slices;
    QVERIFY(search.finished());
    QCOMPARE(slices, 4);
    QList<int> counts;
    qint64 total = 0;
    for (int page = 0; page < 5; ++page) {
        counts << search.matchesOn(page);
        QCOMPARE(search.matchesBefore(page), total);
        QCOMPARE(int(search.matchesIn(page).size()), counts.last());
        total += counts.last();
    }
    QCOMPARE(counts, perPage);
    QCOMPARE(search.matches(), total);
    // The first page with a match from each page on, and back.
    for (int page = 0; page < 5; ++page) {
        int forward = -1, backward = -1;
        for (int p = page; p < 5 && forward < 0; ++p)
            forward = perPage[p] > 0 ? p : -1;
        for (int p = page; p >= 0 && backward < 0; --p)
            backward = perPage[p] > 0 ? p : -1;
        QCOMPARE(search.pageWithMatch(page, false), forward);
        QCOMPARE(search.pageWithMatch(page, true), backward);
    }
}

// Pages are searched as they are laid out; until the last one is, "Página 2 de ..." is what the
// pages print, and then the pages searched read the final count.
void TestTextSearch::followsALayoutUnderWay()
{
    ProductListing l(Lines);
    const auto run = l.report.startLayout(true);
    DocumentSearch ofFive(run->document(), QStringLiteral("de 5"), false);
    DocumentSearch notFinal(run->document(), QStringLiteral("de ..."), false);
    DocumentSearch acem(run->document(), QStringLiteral("acem"), false);
    int searchedBeforeTheEnd = 0;
    while (!run->advance(0)) {
        for (DocumentSearch* s : {&ofFive, &notFinal, &acem})
            QVERIFY(s->advance(run->pages(), -1));
        QVERIFY(!acem.finished());
        QCOMPARE(ofFive.matches(), 0);
        QCOMPARE(notFinal.matches(), qint64(run->pages()));
        searchedBeforeTheEnd = run->pages();
    }
    QVERIFY(searchedBeforeTheEnd >= 3); // most pages were searched while "..." showed
    for (DocumentSearch* s : {&ofFive, &notFinal, &acem}) {
        QVERIFY(s->advance(run->pages(), -1));
        QVERIFY(s->finished());
    }
    QCOMPARE(ofFive.matches(), 5);
    QCOMPARE(notFinal.matches(), 0);
    QCOMPARE(acem.matches(), 25);
    for (int page = 0; page < 5; ++page) {
        QCOMPARE(ofFive.matchesOn(page), 1);
        QCOMPARE(notFinal.matchesOn(page), 0);
        QCOMPARE(int(ofFive.matchesIn(page).size()), 1);
    }
}

// Items added to a band right to left, their tops a hair apart, still read left to right, line
// by line; a memo's lines one after the other.
void TestTextSearch::matchesInReadingOrder()
{
    MemoryPipeline rows(QStringLiteral("rows"), {"N"});
    for (int i = 0; i < 3; ++i)
        rows.addRow({qelta::Variant::integer(i + 1)});
    Report report;
    report.setPipeline(&rows);
    report.detail().height = 10;
    report.detail().add<Label>("right", MmRect{120, 0.4, 40, 4}, "x-right", font(8));
    report.detail().add<Label>("middle", MmRect{60, 0.2, 40, 4}, "x-middle", font(8));
    auto* memo = report.detail().add<Memo>("left", MmRect{0, 0, 50, 8}, font(8));
    memo->text = QStringLiteral("x-left-1\nx-left-2");
    const auto document = laidOut(report, true);
    DocumentSearch search(document, QStringLiteral("x-"), false);
    search.advance(document->pageCount(), -1);
    QStringList order;
    for (const TextSpan& span : search.matchesIn(0)) {
        const QString text = commandText(*document, 0, span.command);
        order << text.mid(span.from, text.indexOf(u'\n', span.from) - span.from);
    }
    const QStringList line = {"x-left-1", "x-left-2", "x-middle", "x-right"};
    QCOMPARE(order, line + line + line);
}

void TestTextSearch::spanRectsCoverTheMatchedGlyphs_data()
{
    QTest::addColumn<QString>("needle");
    QTest::addColumn<QString>("text");   // the text the match is in
    QTest::addColumn<bool>("inkBefore"); // the text prints ink left of the match
    QTest::addColumn<bool>("inkAfter");  // and right of it
    QTest::newRow("whole-right-aligned") << "10003" << "10003" << false << false;
    QTest::newRow("inside-right-aligned") << "000" << "10003" << true << true;
    QTest::newRow("start-left-aligned") << "ACÉM" << "ACÉM BOVINO" << false << true;
    QTest::newRow("end-left-aligned") << "Sul" << "Frigorífico Sul" << true << false;
    QTest::newRow("page-description") << "de 1" << "Página 1 de 1" << true << false;
}

// The rectangle of a match holds the ink of the matched characters and none of the rest of the
// text: painted at 300 dpi without highlights, the dark pixels of the text's line fall inside it
// and, for characters outside the match, on their side of it.
void TestTextSearch::spanRectsCoverTheMatchedGlyphs()
{
    QFETCH(QString, needle);
    QFETCH(QString, text);
    QFETCH(bool, inkBefore);
    QFETCH(bool, inkAfter);
    ProductListing l(20);
    const auto document = laidOut(l.report, true);
    const double dpi = 300;
    const double s = dpi / MmPerInch;
    const QSizeF mm = document->pageSizeMm();
    QImage image(QSize(int(mm.width() * s), int(mm.height() * s)), QImage::Format_RGB32);
    image.setDotsPerMeterX(int(dpi / 0.0254 + 0.5));
    image.setDotsPerMeterY(int(dpi / 0.0254 + 0.5));
    image.fill(Qt::white);
    {
        QPainter p(&image);
        document->paintPage(0, p, s);
    }
    DocumentSearch search(document, needle, true);
    search.advance(document->pageCount(), -1);
    std::vector<TextSpan> spans;
    for (const TextSpan& span : search.matchesIn(0))
        if (commandText(*document, 0, span.command) == text)
            spans.push_back(span);
    QVERIFY(!spans.empty());
    spans.resize(1); // the first line that prints it
    const QRectF rect = document->spanRects(0, spans, &image, s).front();
    QVERIFY(!rect.isEmpty());
    const QRectF box = document->page(0).commands.at(size_t(spans[0].command)).box;
    // The ink of the text's line, column by column, across the whole width of the page.
    int inside = 0, before = 0, after = 0, above = 0;
    // From a hair above the box to its bottom (the next line starts half a millimetre below),
    // and a little past its sides (the next column starts 2 mm away).
    const int top = int((box.top() - 0.3) * s), bottom = int(box.bottom() * s);
    for (int y = top; y < bottom; ++y)
        for (int x = int(box.left() * s) - 15; x < int(box.right() * s) + 15; ++x) {
            if (x < 0 || x >= image.width() || qGray(image.pixel(x, y)) > 128)
                continue;
            if (x < rect.left() - 1)
                ++before;
            else if (x > rect.right() + 1)
                ++after;
            else if (y >= rect.top() - 1 && y <= rect.bottom() + 1)
                ++inside;
            else
                ++above;
        }
    QVERIFY2(inside > 0, "no ink in the match's rectangle");
    QCOMPARE(before > 0, inkBefore);
    QCOMPARE(after > 0, inkAfter);
    QCOMPARE(above, 0); // the rectangle spans the line's height
}

QTEST_MAIN(TestTextSearch)

#include "tst_textsearch.moc"
