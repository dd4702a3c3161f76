// The report viewer widget: shows the generated pages of a report one at a time inside a scroll
// box, with page navigation, zoom (page width, whole page or a percentage) and printing. It paints
// pages through the report's own drawing path, so the screen shows exactly what prints. The
// status text tells what the viewer is doing ("Gerando página 3", "Página 2 de 5").
//
// A big report is laid out in the background (startGenerating): slices of the layout run from
// the event loop, page 1 shows as soon as it is laid out, and the operator reads, zooms and pages
// while the rest follows. Until the last page is laid out the page count reads "...", on the
// pages and in the status; then the page shown is painted again with its final text. Asking for
// a page not laid out yet (or the last) waits for it; printing waits for the final count.
#pragma once

#include "report/Report.h"

#include <QPointer>
#include <QWidget>
#include <climits>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

class QScrollArea;
class QPrinter;
class QTimer;

namespace qelta::report {

enum class ZoomSetting { PageWidth, WholePage, Percentage };

// The status texts, in the operator's language. While a background layout goes on, the page
// shown and the page being laid out read together: "Página 2 de ... - gerando página 7" (the
// laying-out text starts in lower case there).
struct ViewerTexts {
    QString layingOut = QStringLiteral("Gerando página %1"); // %1: the page being laid out
    QString page = QStringLiteral("Página %1 de %2");        // %1 of %2 pages
    QString notFinal = QStringLiteral("...");                // the count not known yet
    QString printing = QStringLiteral("Imprimindo página %1 de %2");
};

class PageView;

class Viewer : public QWidget {
    Q_OBJECT
public:
    explicit Viewer(QWidget* parent = nullptr);
    ~Viewer() override;

    // Binds the viewer as the report's screen device; nullptr unbinds. The pages shown so far are
    // let go either way.
    void setReport(Report* report);
    Report* report() const { return report_; }
    // Generates the report and shows its first page.
    void generate();
    // Starts laying the report out in the background and runs the first slice at once (an error
    // there is thrown here); later errors go to onLayoutError, and the layout stops.
    void startGenerating();
    // True while a background layout goes on.
    bool generating() const { return bool(run_); }
    // Stops the background layout, or the printing under way (the job is dropped).
    void cancel();
    std::function<void(std::exception_ptr)> onLayoutError;
    bool busy() const { return busy_; }

    void firstPage();
    void priorPage();
    void nextPage();
    void lastPage();
    // Shows page n (1-based), clamped to the report's pages; ignored while busy. During a
    // background layout a page not laid out yet is shown once it is.
    void gotoPage(int n);
    int absolutePageNo() const { return page_ + 1; }
    // The pages laid out (so far, while generating).
    int pageCount() const;
    // The page a navigation waits for (1-based), 0 when none.
    int awaitedPage() const { return wanted_ < 0 ? 0 : wanted_ == INT_MAX ? INT_MAX : wanted_ + 1; }
    QString status() const { return status_; }
    // The status texts from now on (the status shown is redrawn at its next change).
    void setTexts(const ViewerTexts& texts) { texts_ = texts; }

    ZoomSetting zoomSetting() const { return zoomSetting_; }
    void setZoomSetting(ZoomSetting setting);
    int zoomPercentage() const { return zoomPercentage_; }
    // Sets the percentage and the zoom setting to Percentage.
    void setZoomPercentage(int percent);
    // The zoom in effect as a percentage of the page's real size.
    double effectiveZoom() const;

    // Prints the generated pages on the printer, after the print dialog when the report asks.
    void print();

    QScrollArea* scrollBox() const { return scrollBox_; }
    int deadSpace() const { return deadSpace_; }
    void setDeadSpace(int pixels);
    void setPageColor(const QColor& color);
    void setBackgroundColor(const QColor& color);
    // The current page as shown (tests and snapshots).
    QImage pageImage() const;
    // The pages shown: laid out so far while generating, nullptr before the report is generated.
    std::shared_ptr<const Document> document() const { return document_; }
    // Paints over the page shown once the page is painted, at `dotsPerMm` of the page's image
    // (a find's highlights); repaintPage() paints the page anew when that changes.
    std::function<void(QPainter& painter, int page, double dotsPerMm)> paintOver;
    void repaintPage() { relayout(); }
    // Scrolls the page shown so that `mm` (from the paper's corner) is in view with room around.
    void showArea(const QRectF& mm);
    // The widget the page is painted on: mouse events over the page reach it first.
    QWidget* pageWidget() const;
    // What a point of the page widget shows of the report's data, on the page shown
    // (Document::recordAt): nothing off the page or where no band marking its records printed.
    std::optional<RecordHit> recordAt(const QPoint& at) const;

signals:
    void pageChanged();
    void statusChanged();
    // A background layout or a print started or ended.
    void workingChanged(bool working);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutSlice();
    void advanceLayout();
    void dropLayout();
    void endLayout();
    void showProgress();
    void printPages(QPrinter& printer);
    void showDocument(std::shared_ptr<const Document> document);
    void setStatus(const QString& text);
    QString layingOutText(int page) const;
    QString pageText(int page, const QString& of) const;
    void showPage(int index);
    void relayout();

    Report* report_ = nullptr;
    std::shared_ptr<const Document> document_;
    std::unique_ptr<LayoutRun> run_;
    QTimer* layoutTimer_;
    int wanted_ = -1; // page index a navigation waits for; INT_MAX for the last
    bool printPending_ = false;
    bool printCancelled_ = false;
    QScrollArea* scrollBox_;
    PageView* view_;
    int page_ = 0;
    bool busy_ = false;
    QString status_;
    ViewerTexts texts_;
    ZoomSetting zoomSetting_ = ZoomSetting::PageWidth;
    int zoomPercentage_ = 100;
    int deadSpace_ = 30;
    QColor pageColor_ = Qt::white;
    double dotsPerMm_ = 0; // of the page shown
};

// Installs the system print dialog as the engine's print dialog (Report::setPrintDialog); done
// when the viewer library loads.
void installSystemPrintDialog();

} // namespace qelta::report
