// The EST026 preview's drill-down, driven by mouse and key events on a demo plant: a double-click
// on a product's line of the synthetic form opens that product's analytic form over it, page for
// page what the analytic run filtered by that product prints; a double-click on a line of the
// analytic form opens its boxes, as many as the line counts and weighing what it weighs, each as
// old as the days-in-stock filter counts it; Esc comes back to the preview as it was (page, zoom,
// picture); headings, totals and the page header open nothing and keep the arrow, where a line
// that opens something shows a pointing hand and says what it opens.
#include "EstoqueFixture.h"

#include "../forms/ModalProbe.h"

#include "core/DateTime.h"
#include "core/FormatFloat.h"
#include "data/U_Datamodule_Library.h"
#include "db/Query.h"
#include "forms/base/U_Preview.h"
#include "report/viewer/Viewer.h"
#include "reports/EstoqueDrillDown.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QScopeGuard>
#include <cmath>
#include <map>

namespace {

using qelta::report::RecordHit;

void typeInto(QLineEdit* field, const QString& text) {
    QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(4, field->height() / 2));
    QTRY_VERIFY(field->hasFocus());
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Tab);
}

// Every page's texts, the times of printing left out (two runs print a minute apart).
QStringList pageTexts(const qelta::report::Document& doc) {
    static const QRegularExpression time(QStringLiteral("\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d"));
    QStringList out;
    for (int p = 0; p < doc.pageCount(); ++p)
        for (const QString& t : doc.texts(p))
            if (!time.match(t).hasMatch())
                out << t;
    return out;
}

// Where on the page widget each record's line is (a point down the middle of the page that
// shows it), among the lines the scroll box shows: a click lands where the operator sees.
std::map<qint64, QPoint> linesShown(TF_Preview& preview) {
    std::map<qint64, QPoint> lines;
    QWidget* page = preview.ppViewer1->pageWidget();
    const QRegion visible = page->visibleRegion();
    for (int y = 0; y < page->height(); ++y) {
        const QPoint at(page->width() / 2, y);
        if (const auto hit = preview.ppViewer1->recordAt(at);
            hit && visible.contains(at + QPoint(0, 3)))
            lines.emplace(hit->record, at + QPoint(0, 2));
    }
    return lines;
}

// The mouse over a point of the page widget, and a double-click there, as the window system
// hands them to the preview's window (which finds the widget under the point).
void moveTo(QWidget* page, QPoint at) {
    // The window system says nothing of a mouse that stays where it was: it comes from aside.
    QTest::mouseMove(page->window()->windowHandle(), page->mapTo(page->window(), at) + QPoint(1, 0));
    QTest::mouseMove(page->window()->windowHandle(), page->mapTo(page->window(), at));
}

void doubleClick(QWidget* page, QPoint at) {
    QTest::mouseDClick(page->window()->windowHandle(), Qt::LeftButton, {},
                       page->mapTo(page->window(), at));
}

void wholePage(TF_Preview& preview) {
    preview.AdrockComboBox1->setCurrentIndex(1); // "Página Inteira"
    preview.AdrockComboBox1Change();
    QTest::qWait(50); // the scroll box takes its new size, the page its final zoom
}

// The point of the page widget `mm` millimetres from the paper's corner.
QPoint pointAt(TF_Preview& preview, QPointF mm) {
    QWidget* page = preview.ppViewer1->pageWidget();
    const QImage image = preview.ppViewer1->pageImage();
    const double dotsPerMm = image.width() / 210.0;
    return QPoint((page->width() - image.width()) / 2, preview.ppViewer1->deadSpace()) +
           (mm * dotsPerMm).toPoint();
}

void waitLaidOut(TF_Preview& preview) {
    QTRY_VERIFY_WITH_TIMEOUT(preview.executed() && !preview.ppViewer1->generating() &&
                                 preview.ppViewer1->pageCount() > 0,
                             60000);
    QTest::qWait(50); // the scroll box settles around the last page count's text
}

double number(qelta::db::Query& q, qint64 row, const char* field) {
    return q.valueAt(row, q.fieldByName(QString::fromLatin1(field)).index()).toDouble();
}

} // namespace

class TestEstoqueDrillDown : public QObject {
    Q_OBJECT

    std::unique_ptr<fixture::Estoque> estoque_;
    QPointer<TF_REstoqueFisicoValorizadoLumbari> form_;

    // The line of the preview's first page with the most boxes: its record and point.
    std::pair<qint64, QPoint> biggestLine(TF_Preview& preview) {
        qelta::db::Query& q = form_->Q_Linha;
        std::pair<qint64, QPoint> best{-1, {}};
        for (const auto& [record, at] : linesShown(preview))
            if (best.first < 0 || number(q, record, "CAIXAS") > number(q, best.first, "CAIXAS"))
                best = {record, at};
        return best;
    }

private slots:
    void initTestCase() {
        qelta::formatSettings() =
            qelta::FormatSettings::fromLocaleName(QStringLiteral("pt_BR"), QStringLiteral("en_US"));
        estoque_ = std::make_unique<fixture::Estoque>(6000);
    }
    void cleanupTestCase() { estoque_.reset(); }
    void init() {
        estoque_->messages.clear();
        form_ = fixture::openWindow();
    }
    void cleanup() { delete form_.data(); }

    // Synthetic to analytic: the second preview shows, page for page, what the analytic run with
    // the product typed in the window prints; Esc gives the first preview back as it was.
    void productOpensItsAnalyticForm() {
        QString code;
        QStringList drilled;
        bool sameAfterEsc = false;
        int firstPage = 0;
        fixture::ModalProbe<TF_Preview> previews([&](TF_Preview& preview) {
            if (preview.parent() != form_) { // the drilled one, over the first
                waitLaidOut(preview);
                QCOMPARE(F_Preview, &preview);
                // The run's layout keeps its pages only while shown: read them now.
                QVERIFY(!preview.ppViewer1->pageImage().isNull());
                drilled = pageTexts(*preview.ppViewer1->report()->document());
                QTest::keyClick(&preview, Qt::Key_Escape);
                return;
            }
            waitLaidOut(preview);
            // Page and zoom of the operator's, to find them again after the drill-down.
            preview.AdrockComboBox1->setCurrentIndex(6); // 75%
            preview.AdrockComboBox1Change();
            QTest::qWait(50);
            preview.ppViewer1->scrollBox()->verticalScrollBar()->setValue(40);
            firstPage = preview.ppViewer1->absolutePageNo();
            const QImage before = preview.ppViewer1->pageImage();
            const int scrolled = preview.ppViewer1->scrollBox()->verticalScrollBar()->value();
            const auto [record, at] = biggestLine(preview);
            QVERIFY(record >= 0);
            code = QString::number(qint64(number(form_->Q_Linha, record, "CODIGO_PRODUTO")));
            QWidget* page = preview.ppViewer1->pageWidget();
            moveTo(page, at);
            QCOMPARE(page->cursor().shape(), Qt::PointingHandCursor);
            QCOMPARE(page->toolTip(), QStringLiteral("Duplo clique: o analítico do produto ") + code);
            doubleClick(page, at);
            QTRY_VERIFY(!drilled.isEmpty() && QApplication::activeModalWidget() == &preview);
            sameAfterEsc = F_Preview == &preview && preview.isVisible() &&
                           preview.ppViewer1->absolutePageNo() == firstPage &&
                           preview.ppViewer1->zoomPercentage() == 75 &&
                           preview.ppViewer1->scrollBox()->verticalScrollBar()->value() ==
                               scrolled &&
                           preview.ppViewer1->pageImage() == before;
            QTest::keyClick(&preview, Qt::Key_Escape);
        });
        QTest::mouseClick(form_->B_Visualiza, Qt::LeftButton);
        QCOMPARE(previews.shown(), 2);
        QCOMPARE(previews.leftOpen(), 0);
        QVERIFY(sameAfterEsc);
        QVERIFY(estoque_->messages.isEmpty());

        // The analytic run of that product, typed in the window.
        typeInto(form_->EdtProduto, code);
        form_->setOpcaoRelatorio(1);
        QStringList direct;
        form_->SaidaEmArquivo = [&](qelta::report::Report& r) { direct = pageTexts(*r.generate()); };
        QTest::mouseClick(form_->B_Visualiza, Qt::LeftButton);
        QVERIFY(!direct.isEmpty());
        QVERIFY(direct.contains(QStringLiteral("Estoque Físico Valorizado Analítico (por Fornecedor)")));
        QCOMPARE(drilled, direct);
    }

    // Analytic to boxes, from the analytic run and from an analytic form drilled from a product:
    // the boxes preview lists as many boxes as the line counts, weighing what it weighs, each
    // with its age in days as the days-in-stock filter counts it.
    void lineOpensItsBoxes_data() {
        QTest::addColumn<bool>("fromSynthetic");
        QTest::newRow("analytic run") << false;
        QTest::newRow("drilled analytic") << true;
    }
    void lineOpensItsBoxes() {
        QFETCH(bool, fromSynthetic);
        form_->setOpcaoRelatorio(fromSynthetic ? 0 : 1);
        double caixas = 0, peso = 0;
        QString fornecedor, documento;
        QStringList boxes;
        QStringList titles;
        int acts = 0;
        // Double-clicks the line and waits until what it opened has come and gone.
        const auto drill = [&](TF_Preview& preview, QPoint at) {
            const int before = acts;
            doubleClick(preview.ppViewer1->pageWidget(), at);
            QTRY_VERIFY(acts > before && QApplication::activeModalWidget() == &preview);
        };
        fixture::ModalProbe<TF_Preview> previews([&](TF_Preview& preview) {
            ++acts;
            waitLaidOut(preview);
            const QString title = preview.ppViewer1->report()->document()->texts(0).value(0);
            titles << title;
            if (title.startsWith(QStringLiteral("Estoque Físico Valorizado Sintético"))) {
                const auto [record, at] = biggestLine(preview);
                drill(preview, at);
            } else if (title.startsWith(QStringLiteral("Estoque Físico Valorizado Analítico"))) {
                qelta::report::Report& report = *preview.ppViewer1->report();
                auto* pipeline = report.pipeline();
                std::pair<qint64, QPoint> best{-1, {}};
                const int caixasField = pipeline->fieldIndex(QStringLiteral("CAIXAS"));
                for (const auto& [record, at] : linesShown(preview))
                    if (best.first < 0 || pipeline->valueAt(record, caixasField).toDouble() >
                                              pipeline->valueAt(best.first, caixasField).toDouble())
                        best = {record, at};
                QVERIFY(best.first >= 0);
                const auto value = [&](const char* field) {
                    return pipeline->valueAt(best.first,
                                             pipeline->fieldIndex(QString::fromLatin1(field)));
                };
                caixas = value("CAIXAS").toDouble();
                peso = value("PESO").toDouble();
                fornecedor = value("RAZAO_SOCIAL").isEmptyOrNull() ? QString()
                                                                    : value("RAZAO_SOCIAL").toString();
                documento = value("DOCUMENTO").toString();
                QWidget* page = preview.ppViewer1->pageWidget();
                moveTo(page, best.second);
                QCOMPARE(page->toolTip(), QStringLiteral("Duplo clique: as %1 caixas desta linha")
                                              .arg(qint64(caixas)));
                drill(preview, best.second);
            } else {
                const auto& doc = *preview.ppViewer1->report()->document();
                for (int p = 0; p < doc.pageCount(); ++p)
                    boxes += doc.texts(p);
                // The boxes' own statement, read back through the report's pipeline.
                auto* pipeline = preview.ppViewer1->report()->pipeline();
                const int dias = pipeline->fieldIndex(QStringLiteral("DIAS_ESTOQUE"));
                const int producao = pipeline->fieldIndex(QStringLiteral("DATA_PRODUCAO"));
                const double hoje = std::trunc(qelta::now());
                double weight = 0;
                int n = 0;
                for (; !pipeline->valueAt(n, dias).isEmptyOrNull(); ++n) {
                    QCOMPARE(pipeline->valueAt(n, dias).toDouble(),
                             hoje - std::trunc(pipeline->valueAt(n, producao).toDateTime()));
                    weight += pipeline->valueAt(n, pipeline->fieldIndex(QStringLiteral("PESO")))
                                  .toDouble();
                }
                QCOMPARE(n, int(caixas));
                QVERIFY(std::fabs(weight - peso) < 1e-6);
            }
            QTest::keyClick(&preview, Qt::Key_Escape);
        });
        QTest::mouseClick(form_->B_Visualiza, Qt::LeftButton);
        QCOMPARE(previews.shown(), fromSynthetic ? 3 : 2);
        QCOMPARE(titles.last(), QStringLiteral("Caixas em Estoque"));
        QVERIFY(caixas > 1);
        QVERIFY(boxes.contains(QStringLiteral("Caixas em Estoque")));
        QVERIFY(boxes.contains(documento));
        if (!fornecedor.isEmpty())
            QVERIFY(boxes.filter(fornecedor).size() == 1);
        QVERIFY(boxes.contains(qelta::formatFloat(QStringLiteral("#,0.000;-#,0.000"), peso)));
        QVERIFY(estoque_->messages.isEmpty());
    }

    // Headings, totals and the page header lead nowhere: the arrow over them, and a double-click
    // opens nothing. The stock of the last 30 days: short product lines, several to a page.
    void headingsAndTotalsOpenNothing() {
        typeInto(form_->EdtDiasEstoqueFim, QStringLiteral("30"));
        int drilled = 0;
        QStringList cursors;
        fixture::ModalProbe<TF_Preview> previews([&](TF_Preview& preview) {
            if (preview.parent() != form_) {
                ++drilled;
                QTest::keyClick(&preview, Qt::Key_Escape);
                return;
            }
            waitLaidOut(preview);
            wholePage(preview);
            const auto lines = linesShown(preview);
            QVERIFY(lines.size() > 2);
            QWidget* page = preview.ppViewer1->pageWidget();
            const auto area = [&](qint64 record) {
                return preview.ppViewer1->recordAt(lines.at(record))->area;
            };
            // Where one product line ends and the next begins on this page: the total of the one
            // just below its last product, the heading of the next just above its first.
            qelta::db::Query& q = form_->Q_Linha;
            qint64 last = -1;
            for (const auto& [record, at] : lines)
                if (lines.count(record + 1) && number(q, record + 1, "SEQUENCIAL_LINHA") !=
                                                   number(q, record, "SEQUENCIAL_LINHA")) {
                    last = record;
                    break;
                }
            QVERIFY2(last >= 0, "no product line ends on the first page");
            // The total's band is 5.3 mm high, the heading's 5.8 mm.
            const QPoint total = pointAt(preview, {100, area(last).bottom() + 2.6});
            const QPoint heading = pointAt(preview, {100, area(last + 1).top() - 2.9});
            // Both the page header and the page footer too.
            for (const QPoint at : {heading, total, pointAt(preview, {100, 30}),
                                    pointAt(preview, {100, 288})}) {
                QVERIFY(!preview.ppViewer1->recordAt(at));
                moveTo(page, lines.begin()->second);
                moveTo(page, at);
                cursors << QString::number(page->cursor().shape()) + page->toolTip();
                doubleClick(page, at);
                QTest::qWait(50);
            }
            QTest::keyClick(&preview, Qt::Key_Escape);
        });
        QTest::mouseClick(form_->B_Visualiza, Qt::LeftButton);
        QCOMPARE(previews.shown(), 1);
        QCOMPARE(drilled, 0);
        QCOMPARE(cursors, QStringList(4, QString::number(Qt::ArrowCursor)));
    }

    // What the tooltip says, in each interface language.
    void tooltipInTheInterfaceLanguage_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<int>("option");
        QTest::addColumn<QString>("start");
        QTest::newRow("pt synthetic") << 1 << 0 << "Duplo clique: o analítico do produto ";
        QTest::newRow("es synthetic") << 2 << 0 << "Doble clic: el analítico del producto ";
        QTest::newRow("en synthetic") << 3 << 0 << "Double-click: the analytic report of product ";
        QTest::newRow("es analytic") << 2 << 1 << "Doble clic: la";
        QTest::newRow("en analytic") << 3 << 1 << "Double-click: the ";
    }
    void tooltipInTheInterfaceLanguage() {
        QFETCH(int, language);
        QFETCH(int, option);
        QFETCH(QString, start);
        auto& dispatcher = DataModule_Library->siLangDispatcher_Main;
        const int before = dispatcher.activeLanguage();
        dispatcher.setActiveLanguage(language);
        const auto restore = qScopeGuard([&] { dispatcher.setActiveLanguage(before); });
        form_->setOpcaoRelatorio(option);
        QString tip;
        fixture::ModalProbe<TF_Preview> previews([&](TF_Preview& preview) {
            waitLaidOut(preview);
            const auto lines = linesShown(preview);
            QVERIFY(!lines.empty());
            QWidget* page = preview.ppViewer1->pageWidget();
            moveTo(page, lines.begin()->second);
            tip = page->toolTip();
            QTest::keyClick(&preview, Qt::Key_Escape);
        });
        QTest::mouseClick(form_->B_Visualiza, Qt::LeftButton);
        QVERIFY2(tip.startsWith(start), qPrintable(tip));
    }
};

QTEST_MAIN(TestEstoqueDrillDown)
#include "tst_estoquedrilldown.moc"
