// A banded report: the paper, the bands (page header, group headers and footers, detail, summary,
// page footer), the data pipeline and the output device. A report is declared in code, items
// positioned in millimetres inside their bands:
//
//     Report r;
//     r.setPipeline(&pipeline);
//     r.pageHeader().height = 20;
//     r.pageHeader().add<Label>("title", MmRect{0, 2, 100, 6}, "Stock", font(14, FontStyle::Bold));
//     Group& line = r.addGroup("ppGroup4", "SEQUENCIAL_LINHA");
//     auto* sum = line.footer().add<DBCalc>("total", MmRect{120, 0.5, 20, 3}, "PESO", font(7),
//                                           Qt::AlignRight);
//     sum->resetGroup = &line;
//     sum->format.displayFormat = "#,0.000;-#,0.000";
//     r.setDevice(DeviceType::Screen);  // or Printer, PdfFile with outputFileName
//     r.print();
//
// generate() runs the pipeline from its first record to its last and lays out every page;
// print() sends those pages to the chosen device. Before-print handlers of the report and of each
// band may change items' captions and visibility just before they print.
#pragma once

#include "core/Stopwatch.h"
#include "report/Document.h"
#include "report/Items.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <functional>
#include <memory>
#include <vector>

class QIODevice;
class QPrinter;

namespace qelta {
class OutputFile;
}

namespace qelta::report {

class DataPipeline;
class Report;

class Band {
public:
    explicit Band(QString name = {})
        : name(std::move(name))
    {
    }
    Band(const Band&) = delete;
    Band& operator=(const Band&) = delete;

    QString name;
    double height = 0; // mm; the band grows when a stretching memo needs more
    bool visible = true;
    // Each time the band prints, its page records the band's area with the number of the
    // pipeline record it printed (Document::recordAt), so that whoever shows the page can tell
    // which record a point of it came from (a double-click on a line of the preview).
    bool marksRecords = false;
    std::function<void(Band&)> beforePrint;

    template <class T, class... Args> T* add(Args&&... args)
    {
        auto item = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = item.get();
        items_.push_back(std::move(item));
        return raw;
    }
    const std::vector<std::unique_ptr<Item>>& items() const { return items_; }
    Item* item(const QString& name) const; // nullptr when absent

private:
    std::vector<std::unique_ptr<Item>> items_;
};

// A group breaks whenever the value of its field changes from one record to the next; its header
// prints before the group's first detail and its footer after the last.
class Group {
public:
    Group(QString name, QString fieldName)
        : name(std::move(name))
        , fieldName(std::move(fieldName))
        , header_(this->name + "Header")
        , footer_(this->name + "Footer")
    {
    }
    QString name;
    QString fieldName;
    bool newPage = false; // each group after the first starts on a new page
    // The header prints again at the top of a page the group continues on.
    bool reprintHeaderOnNewPage = false;
    Band& header() { return header_; }
    Band& footer() { return footer_; }

private:
    Band header_;
    Band footer_;
};

enum class DeviceType { Screen, Printer, PdfFile };

// How a PDF is written: straight from the pages' drawing commands (PdfWriter: each text shaped
// once, fonts embedded as subsets), or by painting the pages on Qt's PDF writer as the printer
// is painted, which lays out every text anew and is several times slower (kept to compare).
enum class PdfOutputPath { Direct, Painter };

// A layout under way, done a slice at a time so that a window stays live while a report of
// thousands of pages is laid out (Report::startLayout). Its document grows page by page; pages
// showing the page count read it as not final ("...") until the last page is laid out. Once
// finished, the report's document() is this one.
class LayoutRun {
public:
    ~LayoutRun();
    LayoutRun(const LayoutRun&) = delete;
    LayoutRun& operator=(const LayoutRun&) = delete;

    // Lays out records for about `milliseconds` (one record when 0, to the end when negative);
    // true once every page is laid out. An error of the pipeline or of a band's handler ends the run there.
    bool advance(qint64 milliseconds);
    bool finished() const;
    // Pages complete so far; they never change again, but for the page count they show.
    int pages() const;
    std::shared_ptr<const Document> document() const;

private:
    friend class Report;
    LayoutRun(Report& report, bool packPages);
    struct State;
    std::unique_ptr<State> state_;
};

// Printing a laid-out document a page at a time on a set-up printer, honouring its page range,
// so that a caller can show progress between pages and stop. Throws Error when the printer
// cannot start. A job destroyed before finish() is aborted: the spooler drops what it got, and a
// printer printing to a PDF file leaves no file (it writes through an OutputFile, committed by
// finish()).
class PrintJob {
public:
    PrintJob(const Report& report, QPrinter& printer, std::shared_ptr<const Document> document);
    ~PrintJob();
    PrintJob(const PrintJob&) = delete;
    PrintJob& operator=(const PrintJob&) = delete;

    // Prints the next page of the range; false when there was none left.
    bool printNext();
    int printed() const { return next_ - first_; }
    int total() const { return std::max(0, end_ - first_); }
    void finish(); // prints what is left and ends the job
    void abort();

private:
    QPrinter& printer_;
    std::shared_ptr<const Document> document_;
    std::unique_ptr<OutputFile> file_;
    QString fileName_; // the printer's own output file name, given back at the end
    QPainter painter_;
    int first_ = 0;
    int next_ = 0;
    int end_ = 0;
};

class Report {
public:
    Report();
    ~Report();
    Report(const Report&) = delete;
    Report& operator=(const Report&) = delete;

    QString name = QStringLiteral("Report");
    QString documentName = QStringLiteral("Report");
    QPageSize paper = QPageSize(QPageSize::A4);
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QMarginsF margins = QMarginsF(6.35, 6.35, 6.35, 6.35); // mm: left, top, right, bottom
    // How the page-description system value words "page N of M".
    QString pageDescription = QStringLiteral("Página %1 de %2");

    Band& pageHeader() { return pageHeader_; }
    Band& detail() { return detail_; }
    Band& summary() { return summary_; }
    Band& pageFooter() { return pageFooter_; }
    Group& addGroup(const QString& name, const QString& fieldName);
    const std::vector<std::unique_ptr<Group>>& groups() const { return groups_; }
    // The item of that name in any band, nullptr when absent.
    Item* findItem(const QString& name) const;

    DataPipeline* pipeline() const { return pipeline_; }
    void setPipeline(DataPipeline* pipeline) { pipeline_ = pipeline; }

    std::function<void(Report&)> beforePrint;
    // Told after each page is laid out (pages so far), so that a window can show progress.
    std::function<void(int)> onPageGenerated;

    double printableWidth() const;
    QSizeF pageSizeMm() const;

    // --- output
    DeviceType device() const { return device_; }
    void setDevice(DeviceType device) { device_ = device; }
    QString outputFileName;      // PdfFile device
    PdfOutputPath pdfOutputPath = PdfOutputPath::Direct;
    bool showPrintDialog = true; // Printer device
    bool allowPrintToFile = false;

    // Runs the pipeline and lays out every page.
    std::shared_ptr<const Document> generate();
    // The same a slice at a time. With `packPages` each page is packed as soon as it is complete
    // (Document::packPage): a preview shows one page of thousands at a time.
    std::unique_ptr<LayoutRun> startLayout(bool packPages = false);
    // The pages of the last generate(), nullptr before the first.
    std::shared_ptr<const Document> document() const { return document_; }
    // Lets go of those pages once nothing shows them any more: a listing of a whole plant holds
    // hundreds of megabytes of them.
    void releaseDocument() { document_.reset(); }
    // Generates and sends the pages to the device: the screen (the attached screen device is told),
    // the printer (after the print dialog when showPrintDialog) or the PDF file outputFileName.
    void print();
    // Writes the report to a PDF file page by page, each page painted as soon as it is laid out
    // and then let go, so a report of thousands of pages holds one page at a time. When a page
    // shows the page count, a first run through the data counts the pages (the bands' handlers
    // run in both). Keeps no pages: document() stays as the last generate() left it. The file
    // is complete or not there: written beside its name and moved there when every write
    // succeeded (an older file stays as it was after a failure). Gives the pages and how the
    // time divided between laying them out and writing them.
    struct OutputFigures {
        int pages = 0;
        Seconds layout; // the count included
        Seconds write;
    };
    OutputFigures writePdf(const QString& fileName);
    // The same into an open device (a caller that commits several files together). Every write
    // is checked: a device that fails (a full disk) stops the run with an Error.
    OutputFigures writePdf(QIODevice& device);
    // Writes pages already generated (the PDF step alone, when a caller times or reports it).
    void writePdf(const QString& fileName, const Document& pages) const;
    // Whether an item shows the page count ("Page N of M"), known only once every page is laid
    // out.
    bool showsPageCount() const;
    // True while writePdf's first run counts the pages: nothing is drawn then, so a handler may
    // skip work that only changes what a page shows (a picture), never its height.
    bool countingPages() const { return countingPages_; }
    // Prints the pages of the last generate() (generating first when there are none) on a set-up
    // printer, honouring its page range, so a print from the preview matches what it shows.
    // Throws Error when the printer cannot start.
    void printTo(QPrinter& printer);

    // The screen device: whoever shows pages (the viewer) attaches here.
    std::function<void(std::shared_ptr<const Document>)> screenDevice;

    // The system print dialog, installed by the viewer library so the engine needs no widgets.
    // Returns false when the user cancelled.
    using PrintDialog = std::function<bool(QPrinter&, const Report&, int pageCount)>;
    static void setPrintDialog(PrintDialog dialog);
    // Asks for the printer through that dialog when showPrintDialog; false when the user
    // cancelled. A printer device's print() asks it after the layout, so the count is final.
    bool choosePrinter(QPrinter& printer, int pageCount) const;

private:
    Band pageHeader_{QStringLiteral("PageHeader")};
    Band detail_{QStringLiteral("Detail")};
    Band summary_{QStringLiteral("Summary")};
    Band pageFooter_{QStringLiteral("PageFooter")};
    std::vector<std::unique_ptr<Group>> groups_;
    DataPipeline* pipeline_ = nullptr;
    DeviceType device_ = DeviceType::Screen;
    std::shared_ptr<const Document> document_;
    bool countingPages_ = false;
    friend class LayoutRun;
};

} // namespace qelta::report
