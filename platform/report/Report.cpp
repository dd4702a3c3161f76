// Report generation and output. The generator walks the pipeline once: for each record it prints
// the previous record's detail, closes the groups whose field changed (footers, printed while the
// previous record is still current, so their fields and sums describe the group that ends), opens
// the new ones (headers, sums reset) and accumulates the sums. A detail waits for the next record
// because only then is it known whether totals follow it: the group footers that close after it,
// and the summary after the last one, go to a new page together with it rather than alone. A band
// that does not fit on the page closes the page with its footer and opens the next with its header.
#include "report/Report.h"

#include "core/DateTime.h"
#include "core/Errors.h"
#include "core/OutputFile.h"
#include "report/Figures.h"
#include "report/LayoutContext.h"
#include "report/PageFlow.h"
#include "report/PdfWriter.h"
#include "report/Pipeline.h"

#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <cerrno>

namespace qelta::report {
namespace {

Report::PrintDialog& printDialog()
{
    static Report::PrintDialog dialog;
    return dialog;
}

std::vector<Band*> allBands(Report& r)
{
    std::vector<Band*> bands{&r.pageHeader(), &r.detail(), &r.summary(), &r.pageFooter()};
    for (const auto& g : r.groups()) {
        bands.push_back(&g->header());
        bands.push_back(&g->footer());
    }
    return bands;
}

class Generator final : public LayoutContext, public FieldBinder {
public:
    Generator(Report& report, std::shared_ptr<Document> document)
        : report_(report)
        , document_(std::move(document))
        , pipeline_(report.pipeline())
        , flow_(0, 0)
    {
    }
    // Lays out the whole report and returns its page count; pages go to the document unless
    // `countOnly`, in which case nothing is drawn (only the bands' handlers and heights run, so
    // the pages break exactly where a full run breaks them).
    int run(bool countOnly = false);
    // The same in slices: begin(), then advance() until it returns true.
    void begin(bool countOnly = false);
    // Lays out records for about `milliseconds` (to the end when negative); true once the last
    // page is complete.
    bool advance(qint64 milliseconds);
    int completePages() const { return completePages_; }
    // Told with each page's index once the page is complete.
    std::function<void(int)> pageDone;

    // FieldBinder
    int field(const QString& fieldName, const QString& where) override;
    // LayoutContext
    const Variant& fieldValue(int slot) const override { return current_[size_t(slot)]; }
    double printDateTime() const override { return printed_; }
    double printableWidth() const override { return report_.printableWidth(); }
    Document& document() override { return *document_; }
    Page& page() override { return *page_; }

private:
    void bindItems();
    void readRecord(std::vector<Variant>& into) const;
    int breakLevel() const;
    void openGroups(int level, bool firstRecord);
    void closeGroups(int level);
    double totalsHeight(int level) const;
    static double visibleHeight(const Band& band) { return band.visible ? band.height : 0; }
    void printBand(Band& band, double keepWith = 0);
    void reprintOpenGroupHeaders();
    double measure(Band& band);
    void emitBand(Band& band, double top, double height);
    void startPage();
    void finishPage();

    Report& report_;
    std::shared_ptr<Document> document_;
    DataPipeline* pipeline_;
    PageFlow flow_;
    Page* page_ = nullptr;
    double printed_ = 0;
    std::vector<int> pipelineField_; // slot -> pipeline field
    std::vector<int> groupSlot_;     // group -> slot of its break field
    std::vector<Variant> current_;
    std::vector<Variant> next_;
    qint64 currentRecord_ = -1; // the number of the record in current_, -1 before any
    qint64 position_ = 0;       // the number of the pipeline's record
    std::vector<DBCalc*> calcs_;
    size_t openGroups_ = 0; // groups whose header printed and whose footer did not yet
    // Items of the band measured last that stretched or moved down with one that did.
    struct Moved {
        const Item* item;
        double shift;  // how far its top moved down
        double growth; // how much taller it got
    };
    std::vector<Moved> moved_;
    const Moved* moved(const Item* item) const;
    bool countOnly_ = false;
    int pages_ = 0;
    int completePages_ = 0;
    bool any_ = false; // a record was laid out
    bool done_ = false;
};

const Generator::Moved* Generator::moved(const Item* item) const
{
    for (const Moved& m : moved_)
        if (m.item == item)
            return &m;
    return nullptr;
}

int Generator::field(const QString& fieldName, const QString& where)
{
    if (!pipeline_)
        throw ComponentError(
            QStringLiteral("Report '%1', item '%2': field '%3' has no data pipeline")
                .arg(report_.name, where, fieldName));
    const int index = pipeline_->fieldIndex(fieldName);
    if (index < 0)
        throw ComponentError(
            QStringLiteral("Report '%1', item '%2': field '%3' not found in data pipeline '%4'")
                .arg(report_.name, where, fieldName, pipeline_->name()));
    for (size_t slot = 0; slot < pipelineField_.size(); ++slot)
        if (pipelineField_[slot] == index)
            return int(slot);
    pipelineField_.push_back(index);
    return int(pipelineField_.size() - 1);
}

void Generator::bindItems()
{
    for (Band* band : allBands(report_)) {
        for (const auto& item : band->items()) {
            item->bind(*this);
            if (auto* calc = dynamic_cast<DBCalc*>(item.get()))
                calcs_.push_back(calc);
        }
    }
    for (const auto& g : report_.groups())
        groupSlot_.push_back(field(g->fieldName, g->name));
    current_.assign(pipelineField_.size(), Variant());
    next_.assign(pipelineField_.size(), Variant());
}

void Generator::readRecord(std::vector<Variant>& into) const
{
    for (size_t slot = 0; slot < pipelineField_.size(); ++slot)
        into[slot] = pipeline_->value(pipelineField_[slot]);
}

// The outermost group whose field differs between the current and the next record; the group
// count when none does.
int Generator::breakLevel() const
{
    for (size_t g = 0; g < groupSlot_.size(); ++g)
        if (!(current_[size_t(groupSlot_[g])] == next_[size_t(groupSlot_[g])]))
            return int(g);
    return int(groupSlot_.size());
}

void Generator::closeGroups(int level)
{
    const auto& groups = report_.groups();
    for (int g = int(groups.size()) - 1; g >= level; --g) {
        printBand(groups[size_t(g)]->footer());
        openGroups_ = size_t(g);
    }
}

// The designed height of the group footers that close at `level`: a group's last detail keeps
// them on its page, so that a total never opens a page without a line of what it adds up.
double Generator::totalsHeight(int level) const
{
    double height = 0;
    const auto& groups = report_.groups();
    for (size_t g = size_t(level); g < groups.size(); ++g)
        height += visibleHeight(groups[g]->footer());
    return height;
}

void Generator::openGroups(int level, bool firstRecord)
{
    const auto& groups = report_.groups();
    for (size_t g = size_t(level); g < groups.size(); ++g) {
        Group& group = *groups[g];
        if (group.newPage && !firstRecord && !flow_.empty()) {
            finishPage();
            startPage();
        }
        for (DBCalc* calc : calcs_)
            if (calc->resetGroup == &group)
                calc->reset();
        // A heading alone at the foot of a page would be separated from its first line.
        printBand(group.header(), report_.detail().height);
        openGroups_ = g + 1;
    }
}

int Generator::run(bool countOnly)
{
    begin(countOnly);
    advance(-1);
    return pages_;
}

void Generator::begin(bool countOnly)
{
    countOnly_ = countOnly;
    if (!countOnly_)
        document_->setComplete(false);
    bindItems();
    printed_ = now();
    for (DBCalc* calc : calcs_)
        calc->reset();
    if (report_.beforePrint)
        report_.beforePrint(report_);
    // The first page header already shows the first record's fields.
    if (pipeline_) {
        pipeline_->first();
        position_ = 0;
        if (!pipeline_->eof()) {
            readRecord(current_);
            currentRecord_ = 0;
        }
    }
    startPage();
}

bool Generator::advance(qint64 milliseconds)
{
    if (done_)
        return true;
    QElapsedTimer clock;
    clock.start();
    if (pipeline_) {
        while (!pipeline_->eof()) {
            readRecord(next_);
            const int level = any_ ? breakLevel() : 0;
            // A record's detail prints once the next record tells which totals follow it.
            if (any_) {
                printBand(report_.detail(), totalsHeight(level));
                closeGroups(level);
            }
            current_.swap(next_);
            currentRecord_ = position_;
            openGroups(level, !any_);
            for (DBCalc* calc : calcs_)
                calc->accumulate(*this);
            any_ = true;
            pipeline_->next();
            ++position_;
            if (milliseconds >= 0 && clock.elapsed() >= milliseconds)
                return false;
        }
    }
    if (any_) {
        printBand(report_.detail(), totalsHeight(0) + visibleHeight(report_.summary()));
        closeGroups(0);
    }
    printBand(report_.summary());
    finishPage();
    if (!countOnly_)
        document_->setComplete(true);
    done_ = true;
    return true;
}

double Generator::measure(Band& band)
{
    moved_.clear();
    double height = band.height;
    for (const auto& item : band.items()) {
        if (!item->visible)
            continue;
        // An item follows the one it shifts relative to by as far as that one moved and grew,
        // so a chain of items below a stretching memo moves down together.
        const Moved* leader = moved(item->shiftRelativeTo);
        const double shift = leader ? leader->shift + leader->growth : 0;
        const double needed = item->neededHeight(*this);
        const double growth = std::max(0.0, needed - item->rect.h);
        if (shift == 0 && growth == 0)
            continue;
        moved_.push_back({item.get(), shift, growth});
        // A moved item designed inside the band keeps inside it; one designed to overhang the
        // band's bottom still does.
        if (growth > 0 || item->rect.y + item->rect.h <= band.height)
            height = std::max(height, item->rect.y + shift + item->rect.h + growth);
    }
    return height;
}

void Generator::emitBand(Band& band, double top, double height)
{
    if (countOnly_)
        return;
    const double left = report_.margins.left();
    if (band.marksRecords && currentRecord_ >= 0)
        document_->markRecord(*page_, band.name, top, top + height, currentRecord_);
    const size_t first = page_->commands.size();
    for (const auto& item : band.items()) {
        if (!item->visible)
            continue;
        const Moved* m = moved(item.get());
        item->render(*this, left, top + (m ? m->shift : 0));
    }
    // Figures wider than their box are fitted among the band's other texts, now all laid out.
    fitFigures(*this, std::span(page_->commands).subspan(first), left, left + printableWidth());
}

void Generator::printBand(Band& band, double keepWith)
{
    if (band.beforePrint)
        band.beforePrint(band);
    if (!band.visible)
        return;
    const double height = measure(band);
    if (flow_.needsNewPage(height, keepWith)) {
        finishPage();
        startPage();
        reprintOpenGroupHeaders();
        measure(band); // the new page header may have measured other memos since
    }
    emitBand(band, flow_.place(height), height);
}

// Headings of the groups that go on across the page break, for groups that ask for them. They
// are placed without a fit check: right under the page header they fit, or nothing would.
void Generator::reprintOpenGroupHeaders()
{
    const auto& groups = report_.groups();
    for (size_t g = 0; g < openGroups_; ++g) {
        Band& header = groups[g]->header();
        if (!groups[g]->reprintHeaderOnNewPage)
            continue;
        if (header.beforePrint)
            header.beforePrint(header);
        if (header.visible) {
            const double height = measure(header);
            emitBand(header, flow_.place(height), height);
        }
    }
}

void Generator::startPage()
{
    ++pages_;
    if (!countOnly_)
        page_ = &document_->addPage();
    const QSizeF paper = report_.pageSizeMm();
    const double top = report_.margins.top();
    Band& footer = report_.pageFooter();
    flow_ = PageFlow(top, paper.height() - report_.margins.bottom() - footer.height);
    Band& header = report_.pageHeader();
    if (header.beforePrint)
        header.beforePrint(header);
    if (header.visible) {
        const double height = measure(header);
        emitBand(header, top, height);
        flow_.newPage(top + height);
    }
}

void Generator::finishPage()
{
    Band& footer = report_.pageFooter();
    if (footer.beforePrint)
        footer.beforePrint(footer);
    if (footer.visible)
        emitBand(footer, flow_.bottom(), measure(footer));
    if (countOnly_)
        return;
    completePages_ = pages_;
    if (report_.onPageGenerated)
        report_.onPageGenerated(pages_);
    if (pageDone)
        pageDone(pages_ - 1);
}

} // namespace

Item* Band::item(const QString& name) const
{
    for (const auto& it : items_)
        if (it->name.compare(name, Qt::CaseInsensitive) == 0)
            return it.get();
    return nullptr;
}

Report::Report() = default;
Report::~Report() = default;

Group& Report::addGroup(const QString& name, const QString& fieldName)
{
    groups_.push_back(std::make_unique<Group>(name, fieldName));
    return *groups_.back();
}

Item* Report::findItem(const QString& name) const
{
    for (Band* band : allBands(const_cast<Report&>(*this)))
        if (Item* it = band->item(name))
            return it;
    return nullptr;
}

QSizeF Report::pageSizeMm() const
{
    const QSizeF size = paper.size(QPageSize::Millimeter);
    return orientation == QPageLayout::Landscape ? size.transposed() : size;
}

double Report::printableWidth() const
{
    return pageSizeMm().width() - margins.left() - margins.right();
}

struct LayoutRun::State {
    State(Report& report, std::shared_ptr<Document> doc)
        : report(report)
        , document(std::move(doc))
        , generator(report, document)
    {
    }
    Report& report;
    std::shared_ptr<Document> document;
    Generator generator;
    bool finished = false;
};

LayoutRun::LayoutRun(Report& report, bool packPages)
    : state_(std::make_unique<State>(
          report,
          std::make_shared<Document>(report.paper, report.orientation, report.pageDescription)))
{
    if (packPages)
        state_->generator.pageDone = [document = state_->document.get()](int index) {
            document->packPage(index);
        };
    state_->document->setMarkedWidth(report.margins.left(),
                                     report.margins.left() + report.printableWidth());
    state_->generator.begin();
}

LayoutRun::~LayoutRun() = default;

bool LayoutRun::advance(qint64 milliseconds)
{
    if (state_->finished)
        return true;
    state_->finished = state_->generator.advance(milliseconds);
    if (state_->finished)
        state_->report.document_ = state_->document;
    return state_->finished;
}

bool LayoutRun::finished() const
{
    return state_->finished;
}

int LayoutRun::pages() const
{
    return state_->generator.completePages();
}

std::shared_ptr<const Document> LayoutRun::document() const
{
    return state_->document;
}

std::unique_ptr<LayoutRun> Report::startLayout(bool packPages)
{
    // The pages of the run before go first, so that two runs never hold their pages at once.
    document_.reset();
    return std::unique_ptr<LayoutRun>(new LayoutRun(*this, packPages));
}

std::shared_ptr<const Document> Report::generate()
{
    const std::unique_ptr<LayoutRun> run = startLayout();
    run->advance(-1);
    return run->document();
}

void Report::setPrintDialog(PrintDialog dialog)
{
    printDialog() = std::move(dialog);
}

bool Report::choosePrinter(QPrinter& printer, int pageCount) const
{
    return !showPrintDialog || !printDialog() || printDialog()(printer, *this, pageCount);
}

namespace {

// A PDF file open for pages one after the other, written directly or painted on Qt's writer.
// Qt's writer does not report a failed write, so the device is asked after every page and at
// the end: a full disk stops the run there instead of yielding a cut file.
class PdfOutput {
public:
    PdfOutput(const Report& report, QIODevice& device)
        : report_(report)
        , device_(device)
    {
        if (report.pdfOutputPath == PdfOutputPath::Direct) {
            direct_ = std::make_unique<PdfWriter>(device, report.documentName, report.pageSizeMm());
            return;
        }
        writer_ = std::make_unique<QPdfWriter>(&device);
        writer_->setPageLayout(QPageLayout(report.paper, report.orientation, QMarginsF()));
        writer_->setTitle(report.documentName);
        writer_->setCreator(QStringLiteral("Qelta"));
        if (!painter_.begin(writer_.get()))
            fail(QStringLiteral("cannot start the PDF"));
    }
    ~PdfOutput()
    {
        if (painter_.isActive())
            painter_.end();
    }
    void write(const Document& pages, int index)
    {
        if (direct_) {
            guarded([&] { direct_->write(pages, index); });
            return;
        }
        if (written_++ > 0)
            writer_->newPage();
        pages.paintPage(index, painter_);
        checkDevice();
    }
    void finish()
    {
        if (direct_) {
            guarded([&] { direct_->finish(); });
            return;
        }
        if (!painter_.end())
            fail(QStringLiteral("cannot finish the PDF"));
        checkDevice();
    }

private:
    // The writer's own failures (a refused write, a font that cannot be embedded) named with the
    // report.
    template <class Step> void guarded(Step&& step)
    {
        try {
            step();
        } catch (const Error& e) {
            fail(e.message());
        }
    }
    void checkDevice() const
    {
        auto* file = qobject_cast<QFileDevice*>(&device_);
        if (file && file->error() != QFileDevice::NoError)
            fail(QStringLiteral("cannot write the PDF: %1").arg(file->errorString()));
    }
    [[noreturn]] void fail(const QString& what) const
    {
        throw Error(QStringLiteral("Report '%1': %2").arg(report_.name, what));
    }

    const Report& report_;
    QIODevice& device_;
    std::unique_ptr<PdfWriter> direct_;
    std::unique_ptr<QPdfWriter> writer_;
    QPainter painter_;
    int written_ = 0;
};

// Whether the PDF at `path` was written whole: it ends with its trailer, and the cross-reference
// table the trailer points to starts where it says. Qt's PDF printer does not check its writes;
// a write the disk refused cuts the file's end or shifts everything after it.
bool pdfWrittenWhole(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = file.size();
    const qint64 tailSize = std::min<qint64>(size, 1024);
    if (!file.seek(size - tailSize))
        return false;
    const QByteArray tail = file.read(tailSize);
    const qsizetype at = tail.lastIndexOf("startxref");
    if (at < 0 || !tail.trimmed().endsWith("%%EOF"))
        return false;
    bool number = false;
    const qint64 xref = tail.mid(at + 9).trimmed().split('\n').value(0).trimmed().toLongLong(&number);
    return number && xref >= 0 && xref < size && file.seek(xref) && file.read(4) == "xref";
}

// errno when it holds why a write failed, else 0: the calls that succeed after a failed write
// leave errno as it was, but another failing call may have set it meanwhile.
int writeError(int systemError)
{
    switch (systemError) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
    case EIO:
        return systemError;
    default:
        return 0;
    }
}

void requireFileName(const Report& report, const QString& fileName)
{
    if (fileName.isEmpty())
        throw Error(
            QStringLiteral("Report '%1': no file name for the PDF output").arg(report.name));
}

} // namespace

bool Report::showsPageCount() const
{
    for (Band* band : allBands(const_cast<Report&>(*this)))
        for (const auto& item : band->items())
            if (const auto* value = dynamic_cast<const SystemVariable*>(item.get()))
                if (value->kind == SystemValue::PageCount ||
                    value->kind == SystemValue::PageDescription)
                    return true;
    return false;
}

Report::OutputFigures Report::writePdf(const QString& fileName)
{
    requireFileName(*this, fileName);
    OutputFile file(fileName);
    OutputFigures figures = file.writeWith([this](QIODevice& device) { return writePdf(device); });
    const Stopwatch committing;
    file.commit(); // the file's sync belongs to writing it
    figures.write += committing.elapsed();
    return figures;
}

Report::OutputFigures Report::writePdf(QIODevice& device)
{
    OutputFigures figures;
    const Stopwatch total;
    auto doc = std::make_shared<Document>(paper, orientation, pageDescription);
    // "Page N of M" needs M on the first page: a first run through the data counts the pages.
    if (showsPageCount()) {
        countingPages_ = true;
        struct Counted {
            bool& flag;
            ~Counted() { flag = false; }
        } counted{countingPages_};
        doc->setPageTotal(Generator(*this, doc).run(true));
    }
    PdfOutput pdf(*this, device);
    Generator generator(*this, doc);
    generator.pageDone = [&](int index) {
        const Stopwatch writing;
        pdf.write(*doc, index);
        doc->releasePage(index);
        figures.write += writing.elapsed();
    };
    figures.pages = generator.run();
    const Stopwatch finishing;
    pdf.finish();
    figures.write += finishing.elapsed();
    figures.layout = total.elapsed() - figures.write;
    return figures;
}

void Report::writePdf(const QString& fileName, const Document& pages) const
{
    requireFileName(*this, fileName);
    OutputFile file(fileName);
    file.writeWith([&](QIODevice& device) {
        PdfOutput pdf(*this, device);
        for (int i = 0; i < pages.pageCount(); ++i)
            pdf.write(pages, i);
        pdf.finish();
    });
    file.commit();
}

PrintJob::PrintJob(const Report& report, QPrinter& printer,
                   std::shared_ptr<const Document> document)
    : printer_(printer)
    , document_(std::move(document))
{
    printer.setDocName(report.documentName);
    printer.setFullPage(true);
    printer.setPageSize(report.paper);
    printer.setPageOrientation(report.orientation);
    next_ = printer.fromPage() > 0 ? printer.fromPage() - 1 : 0;
    end_ = printer.toPage() > 0 ? std::min(printer.toPage(), document_->pageCount())
                                : document_->pageCount();
    first_ = next_;
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()) {
        fileName_ = printer.outputFileName();
        try {
            file_ = std::make_unique<OutputFile>(fileName_);
        } catch (const Error&) {
            throw Error(QStringLiteral("Report '%1': cannot write the file '%2'")
                            .arg(report.name, fileName_));
        }
        printer.setOutputFileName(file_->pathForWriting());
    }
    if (!painter_.begin(&printer)) {
        if (file_)
            printer.setOutputFileName(fileName_);
        const QString which =
            printer.outputFormat() == QPrinter::PdfFormat
                ? QStringLiteral("cannot write the file '%1'").arg(printer.outputFileName())
            : printer.printerName().isEmpty()
                ? QStringLiteral("there is no printer to print on")
                : QStringLiteral("the printer '%1' cannot start printing")
                      .arg(printer.printerName());
        throw Error(QStringLiteral("Report '%1': %2").arg(report.name, which));
    }
}

PrintJob::~PrintJob()
{
    if (painter_.isActive())
        abort();
}

bool PrintJob::printNext()
{
    if (next_ >= end_)
        return false;
    if (next_ > first_)
        printer_.newPage();
    document_->paintPage(next_++, painter_);
    return true;
}

void PrintJob::finish()
{
    while (printNext()) {
    }
    errno = 0;
    painter_.end();
    const int systemError = errno;
    if (!file_)
        return;
    const QString written = file_->pathForWriting();
    printer_.setOutputFileName(fileName_);
    if (!pdfWrittenWhole(written)) {
        file_.reset(); // its temporary file goes; the older file of that name stays
        if (const int error = writeError(systemError))
            throw OutputFileError(QStringLiteral("cannot write"), fileName_, error);
        throw OutputFileError(QStringLiteral("cannot write"), fileName_,
                              QStringLiteral("the PDF came out incomplete"));
    }
    file_->commit();
    file_.reset();
}

void PrintJob::abort()
{
    printer_.abort();
    if (painter_.isActive())
        painter_.end();
    if (file_) {
        printer_.setOutputFileName(fileName_);
        file_.reset(); // its temporary file goes; the older file of that name stays
    }
}

void Report::printTo(QPrinter& printer)
{
    PrintJob(*this, printer, document_ ? document_ : generate()).finish();
}

void Report::print()
{
    switch (device_) {
    case DeviceType::Screen: {
        const auto doc = generate();
        if (screenDevice)
            screenDevice(doc);
        return;
    }
    case DeviceType::PdfFile: {
        // Printing keeps its pages (document()), as the preview and a later print expect.
        requireFileName(*this, outputFileName);
        const auto doc = generate();
        writePdf(outputFileName, *doc);
        return;
    }
    case DeviceType::Printer: {
        const auto doc = generate();
        QPrinter printer(QPrinter::HighResolution);
        printer.setDocName(documentName);
        if (!choosePrinter(printer, doc->pageCount()))
            return;
        printTo(printer);
        return;
    }
    }
}

} // namespace qelta::report
