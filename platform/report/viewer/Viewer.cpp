// The viewer renders the current page into an image at the zoom's resolution (the document sizes
// fonts by the image's dots per inch) and shows it centred on a background with dead space around
// it. The image is rendered again only when the page or the zoom changes.
#include "report/viewer/Viewer.h"

#include <QApplication>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <climits>

namespace qelta::report {

class PageView : public QWidget {
public:
    explicit PageView(QWidget* parent)
        : QWidget(parent)
    {
    }
    QImage image;
    QColor background;
    int deadSpace = 30;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), background);
        if (!image.isNull())
            p.drawImage(QPoint((width() - image.width()) / 2, deadSpace), image);
    }
};

namespace {
constexpr double ScreenMmPerInch = 25.4;
constexpr int ScrollIncrement = 8;
// One slice of a background layout: short enough that the window repaints and answers between
// two, long enough that the layout loses little to the event loop.
constexpr qint64 SliceMilliseconds = 30;
} // namespace

Viewer::Viewer(QWidget* parent)
    : QWidget(parent)
    , layoutTimer_(new QTimer(this))
    , scrollBox_(new QScrollArea(this))
    , view_(new PageView(scrollBox_))
{
    layoutTimer_->setInterval(0);
    connect(layoutTimer_, &QTimer::timeout, this, &Viewer::layoutSlice);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scrollBox_);
    scrollBox_->setWidget(view_);
    scrollBox_->setWidgetResizable(false);
    scrollBox_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scrollBox_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scrollBox_->setFocusPolicy(Qt::NoFocus);
    scrollBox_->verticalScrollBar()->setSingleStep(ScrollIncrement);
    scrollBox_->horizontalScrollBar()->setSingleStep(ScrollIncrement);
    view_->background = palette().color(QPalette::Dark);
    view_->image = QImage();
}

// The bound report may already be gone (a preview window released after its caller's report):
// the viewer leaves it alone, and its screen device checks that the viewer still exists.
Viewer::~Viewer() = default;

void Viewer::setReport(Report* report)
{
    if (report_)
        report_->screenDevice = nullptr;
    // The pages shown belong to the report unbound: they go with it.
    document_.reset();
    view_->image = QImage();
    report_ = report;
    if (report_)
        report_->screenDevice = [self =
                                     QPointer<Viewer>(this)](std::shared_ptr<const Document> doc) {
            if (self)
                self->showDocument(std::move(doc));
        };
}

int Viewer::pageCount() const
{
    if (run_)
        return run_->pages();
    return document_ ? document_->pageCount() : 0;
}

void Viewer::setStatus(const QString& text)
{
    if (status_ == text)
        return;
    status_ = text;
    emit statusChanged();
}

void Viewer::generate()
{
    if (!report_ || busy_)
        return;
    busy_ = true;
    auto previous = report_->onPageGenerated;
    report_->onPageGenerated = [this](int pages) { setStatus(layingOutText(pages)); };
    try {
        setStatus(layingOutText(1));
        const auto doc = report_->generate();
        report_->onPageGenerated = previous;
        busy_ = false;
        showDocument(doc);
    } catch (...) {
        report_->onPageGenerated = previous;
        busy_ = false;
        setStatus(QString());
        throw;
    }
}

void Viewer::startGenerating()
{
    if (!report_ || busy_ || run_)
        return;
    setStatus(layingOutText(1));
    try {
        run_ = report_->startLayout(true);
        document_ = run_->document();
        page_ = -1;
        wanted_ = -1;
        emit workingChanged(true);
        layoutTimer_->start();
        // Page 1 of a report of a few pages is there before the window first paints.
        advanceLayout();
    } catch (...) {
        dropLayout();
        throw;
    }
}

void Viewer::layoutSlice()
{
    try {
        advanceLayout();
    } catch (...) {
        dropLayout();
        // Qt must never see an exception unwind through its event dispatch.
        if (onLayoutError)
            onLayoutError(std::current_exception());
    }
}

// A layout that failed shows nothing: its pages would end where the error struck.
void Viewer::dropLayout()
{
    if (run_)
        endLayout();
    wanted_ = -1;
    printPending_ = false;
    document_.reset();
    page_ = -1;
    view_->image = QImage();
    view_->update();
    setStatus(QString());
}

void Viewer::advanceLayout()
{
    if (!run_)
        return;
    const bool done = run_->advance(SliceMilliseconds);
    const int ready = pageCount();
    if (done) {
        endLayout();
        const int wanted = wanted_;
        wanted_ = -1;
        showPage(wanted >= 0 ? wanted : std::max(page_, 0)); // the page count is final now
        if (printPending_) {
            printPending_ = false;
            QTimer::singleShot(0, this, [this] {
                try {
                    print();
                } catch (...) {
                    if (onLayoutError)
                        onLayoutError(std::current_exception());
                }
            });
        }
        return;
    }
    if (wanted_ >= 0 && wanted_ < ready) {
        const int wanted = wanted_;
        wanted_ = -1;
        showPage(wanted);
    } else if (page_ < 0 && ready > 0 && wanted_ < 0) {
        showPage(0);
    }
    showProgress();
}

void Viewer::endLayout()
{
    layoutTimer_->stop();
    run_.reset();
    emit workingChanged(false);
}

QString Viewer::layingOutText(int page) const
{
    return texts_.layingOut.arg(page);
}

QString Viewer::pageText(int page, const QString& of) const
{
    return texts_.page.arg(page).arg(of);
}

void Viewer::showProgress()
{
    const QString laying = layingOutText(pageCount() + 1);
    if (page_ < 0 || wanted_ >= 0 || printPending_)
        setStatus(laying);
    else
        setStatus(pageText(page_ + 1, texts_.notFinal) + QStringLiteral(" - ") +
                  laying.left(1).toLower() + laying.mid(1));
}

void Viewer::cancel()
{
    printCancelled_ = true;
    if (!run_)
        return;
    endLayout();
    wanted_ = -1;
    printPending_ = false;
    if (page_ >= 0)
        setStatus(pageText(page_ + 1, texts_.notFinal));
    else
        setStatus(QString());
}

void Viewer::showDocument(std::shared_ptr<const Document> document)
{
    document_ = std::move(document);
    page_ = -1;
    showPage(0);
}

void Viewer::showPage(int index)
{
    if (!document_ || pageCount() == 0)
        return;
    index = std::clamp(index, 0, pageCount() - 1);
    const bool changed = index != page_;
    page_ = index;
    relayout();
    if (run_)
        showProgress();
    else
        setStatus(pageText(page_ + 1, QString::number(document_->pageCount())));
    if (changed)
        emit pageChanged();
}

void Viewer::firstPage()
{
    gotoPage(1);
}
void Viewer::priorPage()
{
    gotoPage(absolutePageNo() - 1);
}
void Viewer::nextPage()
{
    gotoPage(absolutePageNo() + 1);
}
void Viewer::lastPage()
{
    gotoPage(run_ ? INT_MAX : pageCount());
}

void Viewer::gotoPage(int n)
{
    if (busy_)
        return;
    if (run_ && n - 1 >= pageCount()) {
        wanted_ = n == INT_MAX ? INT_MAX : n - 1;
        showProgress();
        return;
    }
    wanted_ = -1;
    showPage(n - 1);
}

double Viewer::effectiveZoom() const
{
    if (zoomSetting_ == ZoomSetting::Percentage || !document_)
        return zoomPercentage_;
    const QSizeF mm = document_->pageSizeMm();
    const double dpi = logicalDpiX();
    const QSize room = scrollBox_->maximumViewportSize() - QSize(2 * deadSpace_, 2 * deadSpace_);
    // Page width leaves room for the vertical scroll bar a tall page will need.
    const int barWidth = scrollBox_->verticalScrollBar()->sizeHint().width();
    const double byWidth = (room.width() - barWidth) / (mm.width() / ScreenMmPerInch * dpi);
    const double byHeight = room.height() / (mm.height() / ScreenMmPerInch * dpi);
    const double factor =
        zoomSetting_ == ZoomSetting::PageWidth ? byWidth : std::min(byWidth, byHeight);
    return std::max(1.0, factor * 100.0);
}

void Viewer::relayout()
{
    if (!document_ || page_ < 0)
        return;
    // A whole number of dots per inch, so positions and font sizes use the same resolution;
    // rounded down when fitting, so the page never overflows the room it was fitted to.
    const double exact = logicalDpiX() * effectiveZoom() / 100.0;
    const int dpi = std::max(1, int(zoomSetting_ == ZoomSetting::Percentage ? exact + 0.5 : exact));
    const QSizeF mm = document_->pageSizeMm();
    const QSize size(int(mm.width() / ScreenMmPerInch * dpi + 0.5),
                     int(mm.height() / ScreenMmPerInch * dpi + 0.5));
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    const int dotsPerMeter = int(dpi / 0.0254 + 0.5);
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    image.fill(pageColor_);
    dotsPerMm_ = dpi / ScreenMmPerInch;
    {
        QPainter p(&image);
        document_->paintPage(page_, p, dotsPerMm_);
        if (paintOver)
            paintOver(p, page_, dotsPerMm_);
    }
    view_->image = image;
    view_->deadSpace = deadSpace_;
    // As wide as the viewport will be once the page is shown, not as it is now: before the first
    // page it has no vertical scroll bar yet, and a view that wide would then need a horizontal
    // one at page width.
    const QSize room = scrollBox_->maximumViewportSize();
    const int height = size.height() + 2 * deadSpace_;
    const int bar =
        height > room.height() ? scrollBox_->verticalScrollBar()->sizeHint().width() : 0;
    view_->resize(std::max(size.width() + 2 * deadSpace_, room.width() - bar), height);
    view_->update();
}

void Viewer::setZoomSetting(ZoomSetting setting)
{
    zoomSetting_ = setting;
    relayout();
}

void Viewer::setZoomPercentage(int percent)
{
    zoomPercentage_ = std::max(1, percent);
    zoomSetting_ = ZoomSetting::Percentage;
    relayout();
}

void Viewer::setDeadSpace(int pixels)
{
    deadSpace_ = pixels;
    relayout();
}

void Viewer::setPageColor(const QColor& color)
{
    pageColor_ = color;
    relayout();
}

void Viewer::setBackgroundColor(const QColor& color)
{
    view_->background = color;
    view_->update();
}

QImage Viewer::pageImage() const
{
    return view_->image;
}

void Viewer::showArea(const QRectF& mm)
{
    if (view_->image.isNull())
        return;
    const QPointF corner((view_->width() - view_->image.width()) / 2, deadSpace_);
    const QRectF area(corner + mm.topLeft() * dotsPerMm_, mm.size() * dotsPerMm_);
    // A quarter of the view around it, so that what follows the area shows too.
    const QPoint centre = area.center().toPoint();
    const QSize view = scrollBox_->viewport()->size();
    scrollBox_->ensureVisible(centre.x(), centre.y(),
                              int(area.width() / 2) + std::max(deadSpace_, view.width() / 4),
                              int(area.height() / 2) + std::max(deadSpace_, view.height() / 4));
}

QWidget* Viewer::pageWidget() const
{
    return view_;
}

std::optional<RecordHit> Viewer::recordAt(const QPoint& at) const
{
    if (!document_ || page_ < 0 || view_->image.isNull())
        return std::nullopt;
    // The page image lies centred across the view, the dead space above it, at the zoom's dots
    // per millimetre.
    const QPoint corner((view_->width() - view_->image.width()) / 2, view_->deadSpace);
    const double dotsPerMm = view_->image.width() / document_->pageSizeMm().width();
    return document_->recordAt(page_, QPointF(at - corner) / dotsPerMm);
}

void Viewer::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (zoomSetting_ != ZoomSetting::Percentage)
        relayout();
}

void Viewer::print()
{
    if (!report_ || busy_)
        return;
    if (run_) {
        printPending_ = true; // the printer waits for the final page count
        showProgress();
        return;
    }
    if (!document_)
        generate();
    busy_ = true;
    const QString before = status_;
    try {
        QPrinter printer(QPrinter::HighResolution);
        printer.setDocName(report_->documentName);
        QPrintDialog dialog(&printer, this);
        dialog.setMinMax(1, pageCount());
        dialog.setOption(QAbstractPrintDialog::PrintToFile, report_->allowPrintToFile);
        if (!report_->showPrintDialog || dialog.exec() == QDialog::Accepted)
            printPages(printer);
    } catch (...) {
        busy_ = false;
        setStatus(before);
        emit workingChanged(false);
        throw;
    }
    busy_ = false;
    setStatus(before);
    emit workingChanged(false);
}

// Page by page, the window answering in between: the status counts the pages, and cancel()
// drops the job instead of leaving half of it at the printer.
void Viewer::printPages(QPrinter& printer)
{
    printCancelled_ = false;
    emit workingChanged(true);
    PrintJob job(*report_, printer, report_->document() ? report_->document() : document_);
    setStatus(texts_.printing.arg(1).arg(job.total()));
    while (job.printNext()) {
        setStatus(texts_.printing.arg(job.printed() + 1).arg(job.total()));
        QCoreApplication::processEvents();
        if (printCancelled_) {
            job.abort();
            return;
        }
    }
    job.finish();
}

void installSystemPrintDialog()
{
    Report::setPrintDialog([](QPrinter& printer, const Report& report, int pageCount) {
        // Over the window that asked to print (the modal one in front, else the active one), as
        // its child: centred over it and kept above it, not somewhere on the screen behind it.
        QWidget* asking = QApplication::activeModalWidget();
        QPrintDialog dialog(&printer, asking ? asking : QApplication::activeWindow());
        dialog.setMinMax(1, pageCount);
        dialog.setOption(QAbstractPrintDialog::PrintToFile, report.allowPrintToFile);
        return dialog.exec() == QDialog::Accepted;
    });
}

namespace {
// Loading the viewer library gives the engine its print dialog: every program that can show a
// report can also ask where to print it.
const bool printDialogInstalled = (installSystemPrintDialog(), true);
} // namespace

} // namespace qelta::report
