// Finding text in the preview window, driven by keys while its modal loop runs: Ctrl+F opens the
// bar, typing finds from the page shown, Enter and Shift+Enter go through the matches across
// pages and round the ends (saying so), every match on the page shown is highlighted and the
// current one apart, a clear state when nothing matches (a phrase across two texts among them),
// Esc closes the bar only and then the window as before; and a find while the report is still
// laid out (its rows slowed by the test): the count says more may come, goes on as pages come,
// and a match on a page not laid out yet is waited for.
#include "forms/base/U_Preview.h"

#include "../../support/ProductListing.h"
#include "../RealInput.h"
#include "PreviewRun.h"
#include "controls/NumEdit.h"
#include "module/Application.h"
#include "report/viewer/FindBar.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace qelta::report;

namespace {

using fixture::runPreview;

using fixture::ProductListing;
using fixture::SlowProductListing;

constexpr int Lines = 250; // 5 pages; "ACÉM" on 6 lines of each of the first four, 1 of the last

// Ctrl+F as the operator presses it, and the bar open with the keyboard in its field.
bool openBar(TF_Preview& form)
{
    if (!fixture::input::key(Qt::Key_F, Qt::ControlModifier))
        return false;
    return QTest::qWaitFor([&] {
        return form.BarraLocalizar->isVisible() && form.BarraLocalizar->field()->hasFocus();
    });
}

// The text the match shown is in.
QString currentText(TF_Preview& form)
{
    const FindBar& bar = *form.BarraLocalizar;
    const auto document = form.ppViewer1->document();
    const DrawCommand& c =
        document->page(bar.currentPage() - 1).commands.at(size_t(bar.currentSpan().command));
    return c.type == DrawCommand::Type::Text ? c.text
                                             : document->pageValue(c, bar.currentPage() - 1);
}

// Types `text` into `widget` key by key; a letter beyond ASCII ("ç", "é") as a keyboard with it
// sends it, a key event carrying the letter.
void typeInto(QWidget* widget, const QString& text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

QString count(TF_Preview& form)
{
    return form.BarraLocalizar->countLabel()->text();
}

} // namespace

class TestPreviewFind : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void ctrlFOpensAndEscClosesTheBarOnly();
    void findsFromThePageShown_data();
    void findsFromThePageShown();
    void enterAndShiftEnterGoRoundTheReport();
    void matchesOnThePageAreHighlighted();
    void findsWhileTheLayoutGoesOn();
    void matchNotLaidOutYetIsWaitedFor();
};

void TestPreviewFind::initTestCase()
{
    qelta::module::Application::instance().setOnException(
        [](QObject*, const std::exception& e) { QFAIL(e.what()); });
}

void TestPreviewFind::ctrlFOpensAndEscClosesTheBarOnly()
{
    ProductListing l(Lines);
    TF_Preview form;
    QSignalSpy sair(form.B_Sair, &QToolButton::clicked);
    bool closedAfter = false;
    runPreview(form, l.report, [&] {
        QVERIFY(form.NumEdit1->hasFocus());
        QVERIFY(!form.BarraLocalizar->isVisible());
        QVERIFY(openBar(form));
        QVERIFY(fixture::input::type(QStringLiteral("acem")));
        QTRY_COMPARE(count(form), QStringLiteral("1 de 25"));
        // Esc in the field closes the bar, its highlights gone, and the keyboard is back in the
        // page field; the window stays.
        QVERIFY(fixture::input::key(Qt::Key_Escape));
        QTRY_VERIFY(!form.BarraLocalizar->isVisible());
        QTest::qWait(300); // the window's Esc, had it come, would have closed it by now
        QVERIFY(form.isVisible());
        QCOMPARE(sair.count(), 0);
        QVERIFY(form.NumEdit1->hasFocus());
        QVERIFY(form.BarraLocalizar->highlights().empty());
        // Esc from the match-case box too.
        QVERIFY(openBar(form));
        QTRY_COMPARE(count(form), QStringLiteral("1 de 25")); // the text kept, found again
        form.BarraLocalizar->matchCaseBox()->setFocus();
        QTest::keyClick(form.BarraLocalizar->matchCaseBox(), Qt::Key_Escape);
        QVERIFY(!form.BarraLocalizar->isVisible());
        QVERIFY(form.isVisible());
        // With the bar closed, Esc closes the window as before.
        QVERIFY(fixture::input::key(Qt::Key_Escape));
        QTRY_VERIFY(!form.isVisible());
        closedAfter = true;
    });
    QVERIFY(closedAfter);
    QCOMPARE(sair.count(), 1);
}

void TestPreviewFind::findsFromThePageShown_data()
{
    QTest::addColumn<int>("from");     // the page shown when typing
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("matchCase");
    QTest::addColumn<QString>("count"); // what the bar says
    QTest::addColumn<int>("page");      // the page then shown
    QTest::addColumn<QString>("note");
    QTest::addColumn<QString>("in");    // the text the match shown is in
    const QString none = QStringLiteral("Nenhuma ocorrência");
    const QString round = QStringLiteral("Fim do relatório, continuando do início");
    QTest::newRow("accents-ignored") << 1 << "acem" << false << "1 de 25" << 1 << "" << "ACÉM BOVINO";
    QTest::newRow("accented-typed") << 1 << "açúcar" << false << "1 de 25" << 1 << ""
                                    << "Açúcar refinado";
    QTest::newRow("match-case-as-printed")
        << 1 << "ACÉM" << true << "1 de 25" << 1 << "" << "ACÉM BOVINO";
    QTest::newRow("match-case-accent-missing") << 1 << "ACEM" << true << none << 1 << "" << "";
    QTest::newRow("match-case-lower") << 1 << "acém" << true << none << 1 << "" << "";
    QTest::newRow("from-page-3") << 3 << "acem" << false << "13 de 25" << 3 << "" << "ACÉM BOVINO";
    QTest::newRow("last-page-only") << 1 << "ultima" << false << "1 de 1" << 5 << ""
                                    << "Última linha";
    QTest::newRow("before-the-page-shown") << 3 << "moida" << false << "1 de 1" << 1 << round
                                           << "MOÍDA";
    QTest::newRow("across-two-texts") << 1 << "carne moida" << false << none << 1 << "" << "";
    QTest::newRow("code") << 1 << "10201" << false << "1 de 1" << 4 << "" << "10201";
    QTest::newRow("page-count") << 1 << "de 5" << false << "1 de 5" << 1 << "" << "Página 1 de 5";
}

// Typing shows the first match on the page shown or after it, going round when there is none
// after; nothing matching is said, and the field turns red.
void TestPreviewFind::findsFromThePageShown()
{
    QFETCH(int, from);
    QFETCH(QString, typed);
    QFETCH(bool, matchCase);
    QFETCH(QString, count);
    QFETCH(int, page);
    QFETCH(QString, note);
    QFETCH(QString, in);
    ProductListing l(Lines);
    TF_Preview form;
    runPreview(form, l.report, [&] {
        form.ppViewer1->gotoPage(from);
        QVERIFY(openBar(form));
        FindBar& bar = *form.BarraLocalizar;
        if (matchCase)
            QTest::mouseClick(bar.matchCaseBox(), Qt::LeftButton);
        QCOMPARE(bar.matchCaseBox()->isChecked(), matchCase);
        bar.field()->setFocus();
        typeInto(bar.field(), typed);
        QTRY_VERIFY(bar.settled());
        QCOMPARE(::count(form), count);
        QCOMPARE(form.ppViewer1->absolutePageNo(), page);
        QCOMPARE(form.NumEdit1->text(), QString::number(page));
        QCOMPARE(bar.noteLabel()->text(), note);
        const bool found = !in.isEmpty();
        QCOMPARE(bar.currentPage(), found ? page : 0);
        if (found)
            QCOMPARE(currentText(form), in);
        const QColor base = bar.field()->palette().color(QPalette::Base);
        QCOMPARE(base.green() < 230, !found); // red when nothing matches
    });
}

// Enter goes on match by match down each page and on to the next, round to the first after the
// last; Shift+Enter back, round to the last before the first.
void TestPreviewFind::enterAndShiftEnterGoRoundTheReport()
{
    ProductListing l(Lines);
    TF_Preview form;
    runPreview(form, l.report, [&] {
        QVERIFY(openBar(form));
        FindBar& bar = *form.BarraLocalizar;
        QTest::keyClicks(bar.field(), "acem");
        QTRY_COMPARE(count(form), QStringLiteral("1 de 25"));
        const auto lineOf = [&] { return currentText(form) == QStringLiteral("ACÉM BOVINO"); };
        const auto code = [&] {
            const auto document = form.ppViewer1->document();
            const int page = bar.currentPage() - 1;
            const auto& commands = document->page(page).commands;
            // The code printed left of the product on the same line.
            const DrawCommand& product = commands.at(size_t(bar.currentSpan().command));
            for (const DrawCommand& c : commands)
                if (c.box.top() == product.box.top() && c.box.left() < product.box.left())
                    return c.text.toInt();
            return -1;
        };
        QCOMPARE(code(), 10000);
        const int pageOf[] = {1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3,
                              4, 4, 4, 4, 4, 4, 5};
        for (int n = 2; n <= 25; ++n) {
            QTest::keyClick(bar.field(), Qt::Key_Return);
            QCOMPARE(count(form), QStringLiteral("%1 de 25").arg(n));
            QCOMPARE(bar.currentNumber(), n);
            QCOMPARE(form.ppViewer1->absolutePageNo(), pageOf[n - 1]);
            QVERIFY(lineOf());
            QCOMPARE(code(), 10000 + 10 * (n - 1)); // in order down the pages
            QVERIFY(bar.noteLabel()->text().isEmpty());
        }
        QTest::keyClick(bar.field(), Qt::Key_Enter); // the keypad's Enter as well
        QCOMPARE(count(form), QStringLiteral("1 de 25"));
        QCOMPARE(form.ppViewer1->absolutePageNo(), 1);
        QCOMPARE(bar.noteLabel()->text(), QStringLiteral("Fim do relatório, continuando do início"));
        QTest::keyClick(bar.field(), Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(count(form), QStringLiteral("25 de 25"));
        QCOMPARE(form.ppViewer1->absolutePageNo(), 5);
        QCOMPARE(bar.noteLabel()->text(), QStringLiteral("Início do relatório, continuando do fim"));
        QTest::keyClick(bar.field(), Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(count(form), QStringLiteral("24 de 25"));
        QCOMPARE(code(), 10230);
        QVERIFY(bar.noteLabel()->text().isEmpty());
        // The buttons go the same ways.
        QTest::mouseClick(bar.nextButton(), Qt::LeftButton);
        QCOMPARE(count(form), QStringLiteral("25 de 25"));
        QTest::mouseClick(bar.previousButton(), Qt::LeftButton);
        QCOMPARE(count(form), QStringLiteral("24 de 25"));
        // Paged away from the match, Enter finds from the page shown.
        form.ppViewer1->gotoPage(2);
        QTest::keyClick(bar.field(), Qt::Key_Return);
        QCOMPARE(count(form), QStringLiteral("7 de 25"));
        QVERIFY(form.isVisible()); // Enter never reached the window
    });
}

// Every match on the page shown is painted over in one colour, the match shown in another; the
// text stays dark on them.
void TestPreviewFind::matchesOnThePageAreHighlighted()
{
    ProductListing l(Lines);
    TF_Preview form;
    runPreview(form, l.report, [&] {
        QVERIFY(openBar(form));
        FindBar& bar = *form.BarraLocalizar;
        typeInto(bar.field(), QStringLiteral("ACÉM"));
        QTRY_COMPARE(count(form), QStringLiteral("1 de 25"));
        QTest::keyClick(bar.field(), Qt::Key_Return);
        QCOMPARE(count(form), QStringLiteral("2 de 25"));
        QCOMPARE(int(bar.highlights().size()), 6);
        QImage page = form.ppViewer1->pageImage();
        const auto colours = [&](const QRectF& r) {
            QSet<QRgb> seen;
            for (int y = int(r.top()) + 1; y < int(r.bottom()); ++y)
                for (int x = int(r.left()) + 1; x < int(r.right()); ++x)
                    seen << (page.pixel(x, y) & 0xFFFFFF);
            return seen;
        };
        const QRgb current = qRgb(255, 150, 40) & 0xFFFFFF;
        const QRgb other = qRgb(255, 236, 90) & 0xFFFFFF;
        int currents = 0;
        for (const QRectF& r : bar.highlights()) {
            const QSet<QRgb> seen = colours(r);
            const bool isCurrent = r == bar.currentHighlight();
            currents += isCurrent;
            QVERIFY(seen.contains(isCurrent ? current : other));
            QVERIFY(!seen.contains(isCurrent ? other : current));
            QVERIFY(std::any_of(seen.begin(), seen.end(), [](QRgb c) { return qGray(c) < 80; }));
        }
        QCOMPARE(currents, 1);
        // The second match of the page: its line is the second "ACÉM" line from the top.
        std::vector<double> tops;
        for (const QRectF& r : bar.highlights())
            tops.push_back(r.top());
        std::sort(tops.begin(), tops.end());
        QCOMPARE(bar.currentHighlight().top(), tops[1]);
        // Closed, the page is painted without them.
        QTest::keyClick(bar.field(), Qt::Key_Escape);
        page = form.ppViewer1->pageImage();
        QVERIFY(!colours(QRectF(QPointF(0, 0), form.ppViewer1->pageImage().size()))
                     .contains(other));
    });
}

// While the pages are laid out, the count says more may come and grows as they come; once the
// last is laid out it is final.
void TestPreviewFind::findsWhileTheLayoutGoesOn()
{
    SlowProductListing l(1500); // 26 pages, some 1.5 s
    TF_Preview form;
    runPreview(form, l.report, [&] {
        QTRY_COMPARE(form.ppViewer1->absolutePageNo(), 1);
        QVERIFY(form.ppViewer1->generating());
        QVERIFY(openBar(form));
        FindBar& bar = *form.BarraLocalizar;
        QTest::keyClicks(bar.field(), "acem");
        QTRY_VERIFY(bar.currentPage() == 1);
        QStringList seen;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                if (seen.isEmpty() || seen.last() != count(form))
                    seen << count(form);
                return bar.settled();
            }(),
            30000);
        QVERIFY(!form.ppViewer1->generating());
        QCOMPARE(seen.last(), QStringLiteral("1 de 150"));
        QVERIFY2(seen.size() >= 3 && seen.first().endsWith(u'+'), qPrintable(seen.join(" | ")));
        int before = 0;
        for (const QString& s : seen.mid(0, seen.size() - 1)) {
            QVERIFY2(s.startsWith(QStringLiteral("1 de ")) && s.endsWith(u'+'), qPrintable(s));
            const int total = s.mid(5).chopped(1).toInt();
            QVERIFY(total >= before);
            before = total;
        }
        QVERIFY(!bar.countLabel()->toolTip().isEmpty() || bar.settled());
    });
}

// A text found only on pages still to be laid out: the bar searches, then shows it when its page
// comes; Enter past the last match found waits for more pages rather than going round.
void TestPreviewFind::matchNotLaidOutYetIsWaitedFor()
{
    SlowProductListing l(1500);
    TF_Preview form;
    runPreview(form, l.report, [&] {
        QTRY_COMPARE(form.ppViewer1->absolutePageNo(), 1);
        QVERIFY(openBar(form));
        FindBar& bar = *form.BarraLocalizar;
        QTest::keyClicks(bar.field(), "ultima");
        QCOMPARE(count(form), QStringLiteral("Procurando..."));
        QTRY_COMPARE_WITH_TIMEOUT(count(form), QStringLiteral("1 de 1"), 30000);
        QCOMPARE(form.ppViewer1->absolutePageNo(), 26);
        QCOMPARE(currentText(form), QStringLiteral("Última linha"));
        QTRY_VERIFY(bar.settled());
    });
    SlowProductListing slow(1500);
    TF_Preview again;
    runPreview(again, slow.report, [&] {
        QTRY_COMPARE(again.ppViewer1->absolutePageNo(), 1);
        QVERIFY(openBar(again));
        FindBar& bar = *again.BarraLocalizar;
        QTest::keyClicks(bar.field(), "moida");
        QTRY_COMPARE(bar.currentPage(), 1);
        QVERIFY(again.ppViewer1->generating());
        QVERIFY(count(again).endsWith(u'+'));
        QTest::keyClick(bar.field(), Qt::Key_Return);
        QCOMPARE(count(again).left(6), QStringLiteral("1 de 1"));
        QCOMPARE(bar.noteLabel()->text(), QStringLiteral("Procurando..."));
        QVERIFY(again.ppViewer1->generating());
        QTRY_VERIFY_WITH_TIMEOUT(bar.settled(), 30000);
        // Nothing more came: round to the first.
        QCOMPARE(count(again), QStringLiteral("1 de 1"));
        QCOMPARE(bar.noteLabel()->text(), QStringLiteral("Fim do relatório, continuando do início"));
    });
}

QTEST_MAIN(TestPreviewFind)
#include "tst_previewfind.moc"
