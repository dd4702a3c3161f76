// Workbook benchmark: the stock report's structured workbook (gravaPlanilhaEstoque) of the
// analytic form, over the stock query of a demo plant fetched beforehand, against the same cells
// (outline levels, formats, SUBTOTAL formulas with their values, frozen and filtered header, the
// filter and chart sheets) written by a hand-written loop on libxlsxwriter in its constant-memory
// mode reading the same query. Both run in turns, best of three; each prints rows per second and
// the peak heap it added over what the fetched query already held. Given several plants, it
// compares the workbook's peak heap across them, to show it does not grow with the rows.
// Usage: bench_workbook PLANT [PLANT...]  (plant files whose role password is "bench").
#include "DemoPlant.h"
#include "StockQuery.h"

#include "HostSession.h"
#include "core/CommandLine.h"
#include "core/DateTime.h"
#include "core/Errors.h"
#include "db/Database.h"
#include "db/Query.h"
#include "forms/base/XlsxFile.h"
#include "plantdb/PlantDialect.h"
#include "reports/EstoqueWorkbook.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <malloc.h>
#include <xlsxwriter.h>

using namespace qelta;

namespace {

// The heap in use, counted at every allocation and release of the process (C and C++ alike,
// libxlsxwriter's own included), and its high-water mark. Resident memory cannot show what a
// writer adds here: it fits in the heap the fetched rows left free.
std::atomic<long long> heapInUse{0};
// The peak is not reset by releases. measure() sets it back to the current level before each timed
// write, so it then covers that write alone. Both counters are constant-initialized, so
// allocations made before main() runs are already counted correctly.
std::atomic<long long> heapPeak{0};

// Counts the usable size of the block, which can exceed the size asked for, because released() can
// only read that same figure back from the block. Charging the requested size would make the two
// sides drift apart.
void allocated(void* block) {
    if (!block)
        return;
    // The atomic addition returns the level this very allocation produced, so a concurrent release
    // cannot hide it from the peak test below.
    const long long now = heapInUse += (long long)malloc_usable_size(block);
    long long peak = heapPeak.load();
    // A failed exchange reloads peak with the value another thread stored, and the loop then tests
    // again. With a peak of 100, threads arriving at 120 and 150 leave 150 whichever stores first.
    while (now > peak && !heapPeak.compare_exchange_weak(peak, now)) {
    }
}

// Must run while the block is still allocated, since its size is read from the block itself.
void released(void* block) {
    if (block)
        heapInUse -= (long long)malloc_usable_size(block);
}

// What is kept over the rounds of one writer: the shortest time, the highest heap peak and the
// size of the last file. The huge starting time makes the first round win the minimum.
struct Run {
    double seconds = 1e9;
    long long peakBytes = 0; // the heap it held at most above what was in use before it
    qint64 bytes = 0;
};

// Times one write and folds it into best. The old file is removed before the clock starts, so no
// round pays for replacing the previous one's output.
template <typename F> void measure(Run& best, const QString& file, F&& write) {
    QFile::remove(file);
    const long long before = heapInUse.load();
    // Starting the peak at the present level leaves out the fetched rows and anything else already
    // held, and keeps the difference below from going negative.
    heapPeak = before;
    QElapsedTimer timer;
    timer.start();
    write();
    const double s = timer.nsecsElapsed() / 1e9;
    best.seconds = std::min(best.seconds, s);
    // Memory keeps the worst round while time keeps the best.
    best.peakBytes = std::max(best.peakBytes, heapPeak.load() - before);
    best.bytes = QFileInfo(file).size();
}

// The baseline: the same cells of the three sheets, straight through libxlsxwriter.
class Raw {
public:
    // Creates the sheets and formats; the cells come in write(). The query and dados are held by
    // reference, so both must outlive the object.
    Raw(db::Query& q, const TPlanilhaEstoque& dados, const QString& file)
        : q_(q)
        , dados_(dados) {
        lxw_workbook_options options{};
        // In this mode a row is flushed as soon as a later one is started, so each sheet has to be
        // filled from top to bottom. That is why every total is written below its rows, from sums
        // gathered on the way.
        options.constant_memory = LXW_TRUE;
        options.use_zip64 = LXW_TRUE;
        wb_ = workbook_new_opt(QFile::encodeName(file).constData(), &options);
        estoque_ = workbook_add_worksheet(wb_, "Estoque");
        filtros_ = workbook_add_worksheet(wb_, "Filtros");
        graficos_ = workbook_add_worksheet(wb_, "Gráficos");
        bold_ = workbook_add_format(wb_);
        format_set_bold(bold_);
        // The formats belong to the workbook and are freed with it, so nothing here releases them.
        auto number = [&](const char* code, bool bold) {
            lxw_format* f = workbook_add_format(wb_);
            format_set_num_format(f, code);
            if (bold)
                format_set_bold(f);
            return f;
        };
        // The empty third section shows a zero as a blank cell. The value formats further down
        // have only two sections, so a zero there is displayed as 0.000.
        boxes_ = number("#,##0;-#,##0;", false);
        boxesTotal_ = number("#,##0;-#,##0;", true);
        weight_ = number("#,##0.000;-#,##0.000;", false);
        weightTotal_ = number("#,##0.000;-#,##0.000;", true);
        value_ = number("#,##0.000;-#,##0.000", false);
        valueTotal_ = number("#,##0.000;-#,##0.000", true);
        date_ = number("dd/mm/yyyy", false);
    }

    // Can run once per object: it ends by closing the workbook, which frees it, and the row
    // counter and sums are not reset.
    void write() {
        for (int r = 0; r < 19; ++r) {
            worksheet_write_string(filtros_, lxw_row_t(r), 0, "Filtro", bold_);
            worksheet_write_string(filtros_, lxw_row_t(r), 1, "<Todos>", nullptr);
        }
        const char* titles[] = {
            "Linha",      "Descrição da Linha", "Produto",    "Descrição", "Tipo Conservação",
            "Fornecedor", "Razão Social",       "Data Custo", "Documento", "Caixas",
            "Peso",       "Valor Unit.",        "Valor Total"};
        for (lxw_col_t c = 0; c < 13; ++c)
            worksheet_write_string(estoque_, 0, c, titles[c], bold_);
        const char* names[] = {"CODIGO_LINHA",
                               "DESC_LINHA",
                               "CODIGO_PRODUTO",
                               "DESCRICAO_PRODUTO",
                               "SEQUENCIAL_PRODUTO",
                               "CODIGO_FORNECEDOR",
                               "RAZAO_SOCIAL",
                               "DATA_ENTRADA",
                               "DOCUMENTO",
                               "CAIXAS",
                               "PESO",
                               "VALOR_UNITARIO",
                               "VALOR_TOTAL"};
        // Fields are looked up once instead of for each row. Their order is the column order of
        // the sheet, and the indexes into f below depend on it.
        std::vector<db::Field*> f;
        for (const char* n : names)
            f.push_back(&q_.fieldByName(QString::fromLatin1(n)));
        db::Field& line = q_.fieldByName(QStringLiteral("SEQUENCIAL_LINHA"));
        db::Field& lineName = q_.fieldByName(QStringLiteral("DESCRICAO_LINHA"));
        // The members are hidden, outline level and collapsed: detail rows sit at level 2,
        // visible, under the level 1 total rows that closeLine() writes.
        lxw_row_col_options detail{0, 2, 0};
        double current = -1;
        for (q_.first(); !q_.eof(); q_.next()) {
            // The row test keeps the first record from closing a group that was never opened.
            if (row_ > 1 && line.asFloat() != current)
                closeLine();
            // Row 0 is the header, so a zero first_ means that no group has started. Name and code
            // are copied here because, when closeLine() runs, the query already stands on the next
            // line's record or at the end.
            if (first_ == 0 || line.asFloat() != current) {
                first_ = row_;
                name_ = lineName.asString();
                code_ = f[0]->asFloat();
            }
            current = line.asFloat();
            worksheet_set_row_opt(estoque_, row_, LXW_DEF_ROW_HEIGHT, nullptr, &detail);
            worksheet_write_number(estoque_, row_, 0, f[0]->asFloat(), nullptr);
            text(1, *f[1]);
            worksheet_write_number(estoque_, row_, 2, f[2]->asFloat(), nullptr);
            text(3, *f[3]);
            const QByteArray kind =
                dados_.conservacao.value(f[4]->asLargeInt(), SemTipoConservacao).toUtf8();
            worksheet_write_string(estoque_, row_, 4, kind.constData(), nullptr);
            if (!f[5]->isNull())
                worksheet_write_number(estoque_, row_, 5, f[5]->asFloat(), nullptr);
            text(6, *f[6]);
            // The floor drops the time of day, so the cell holds a whole date. A null date leaves
            // the cell empty.
            if (!f[7]->isNull())
                worksheet_write_number(estoque_, row_, 7,
                                       exporting::workbookSerial(std::floor(f[7]->asDateTime())),
                                       date_);
            text(8, *f[8]);
            const double figures[] = {f[9]->asFloat(), f[10]->asFloat(), f[11]->asFloat(),
                                      f[12]->asFloat()};
            lxw_format* formats[] = {boxes_, weight_, value_, value_};
            for (int i = 0; i < 4; ++i)
                worksheet_write_number(estoque_, row_, lxw_col_t(9 + i), figures[i], formats[i]);
            // Index 2 is the unit price, which has no meaningful sum, so it is left out here and
            // in subtotals().
            for (int i : {0, 1, 3}) {
                sums_[i] += figures[i];
                grand_[i] += figures[i];
            }
            ++row_;
        }
        // The loop closes a group only when another one follows, so the last group is closed here.
        closeLine();
        // The range ends at the last line total, which keeps the grand total below it out of the
        // filter.
        worksheet_autofilter(estoque_, 0, 0, row_ - 1, 12);
        worksheet_write_string(estoque_, row_, 1, "Total Geral", bold_);
        // The range runs from the first detail row over the line totals as well. SUBTOTAL ignores
        // cells that are themselves SUBTOTAL results, so nothing is counted twice, and grand_
        // holds the matching sum of details only.
        subtotals(1, grand_);
        worksheet_freeze_panes(estoque_, 1, 0);
        for (lxw_col_t c = 0; c < 13; ++c)
            worksheet_set_column(estoque_, c, c, 14, nullptr);
        charts();
        workbook_close(wb_);
    }

private:
    void text(lxw_col_t c, const db::Field& field) {
        if (field.isNull())
            return;
        const QByteArray utf8 = field.asString().toUtf8();
        worksheet_write_string(estoque_, row_, c, utf8.constData(), nullptr);
    }

    // Writes the three totals into the current row. from and row_ count from 0 and the formula
    // from 1, so from + 1 is the first row summed and row_ itself names the row just above the
    // total. With details in rows 1 and 2 and the total in row 3, boxes get SUBTOTAL(9,J2:J3).
    void subtotals(lxw_row_t from, const double* sums) {
        lxw_format* formats[] = {boxesTotal_, weightTotal_, nullptr, valueTotal_};
        for (int i : {0, 1, 3}) {
            const char letter = char('J' + i);
            const QByteArray formula = QStringLiteral("SUBTOTAL(9,%1%2:%1%3)")
                                           .arg(QLatin1Char(letter))
                                           .arg(from + 1)
                                           .arg(row_)
                                           .toUtf8();
            // The library does not calculate formulas, so the sum is stored as the cell's cached
            // result for readers that do not recalculate.
            worksheet_write_formula_num(estoque_, row_, lxw_col_t(9 + i), formula.constData(),
                                        formats[i], sums[i]);
        }
    }

    // Writes the total row of the group that starts at first_. The row number is used by the
    // formulas and kept for charts(), so it advances last, and the sums are cleared only after
    // both have read them.
    void closeLine() {
        lxw_row_col_options level{0, 1, 0};
        worksheet_set_row_opt(estoque_, row_, LXW_DEF_ROW_HEIGHT, nullptr, &level);
        worksheet_write_number(estoque_, row_, 0, code_, nullptr);
        const QByteArray title = (QStringLiteral("Total ") + name_).toUtf8();
        worksheet_write_string(estoque_, row_, 1, title.constData(), bold_);
        subtotals(first_, sums_);
        totals_.push_back({row_, sums_[3], sums_[1]});
        names_.push_back(name_);
        sums_[0] = sums_[1] = sums_[3] = 0;
        ++row_;
    }

    // Lists each line's name, value and weight from row 1 on, then charts them. The cells refer to
    // the totals on the first sheet: a total in row 3, counted from 0, becomes Estoque!M4 and
    // Estoque!K4.
    void charts() {
        lxw_row_t r = 1;
        for (size_t i = 0; i < totals_.size(); ++i, ++r) {
            worksheet_write_string(graficos_, r, 0, names_[i].toUtf8().constData(), nullptr);
            const QByteArray value = QStringLiteral("Estoque!M%1").arg(totals_[i].row + 1).toUtf8();
            const QByteArray weight =
                QStringLiteral("Estoque!K%1").arg(totals_[i].row + 1).toUtf8();
            worksheet_write_formula_num(graficos_, r, 1, value.constData(), value_,
                                        totals_[i].value);
            worksheet_write_formula_num(graficos_, r, 2, weight.constData(), value_,
                                        totals_[i].weight);
        }
        lxw_chart* bars = workbook_add_chart(wb_, LXW_CHART_COLUMN);
        // Column 1 gives the value series and column 2 the weight series, both over the names in
        // column 0. After the loop above r is one past the last line, hence r - 1.
        for (lxw_col_t c : {1, 2}) {
            lxw_chart_series* s = chart_add_series(bars, nullptr, nullptr);
            chart_series_set_categories(s, "Gráficos", 1, 0, r - 1, 0);
            chart_series_set_values(s, "Gráficos", 1, c, r - 1, c);
        }
        worksheet_insert_chart(graficos_, 0, 4, bars);
    }

    // A total row's position, counted from 0, with the figures cached in the chart sheet's
    // formulas. Entries match names_ index by index.
    struct LineTotal {
        lxw_row_t row;
        double value, weight;
    };

    db::Query& q_;
    const TPlanilhaEstoque& dados_;
    lxw_workbook* wb_;
    lxw_worksheet *estoque_, *filtros_, *graficos_;
    lxw_format *bold_, *boxes_, *boxesTotal_, *weight_, *weightTotal_, *value_, *valueTotal_,
        *date_;
    // row_ is the next row to write, just below the header at first; first_ is the first detail
    // row of the open group.
    lxw_row_t row_ = 1, first_ = 0;
    QString name_;
    double code_ = 0;
    // Slots 0 to 3 stand for columns J to M; slot 2, the unit price, stays at zero.
    double sums_[4] = {}, grand_[4] = {};
    std::vector<LineTotal> totals_;
    QStringList names_;
};

struct PlantFigures {
    QString plant;
    qint64 rows = 0;
    Run workbook, raw;
};

// Measures both writers on one plant, over one open query and the same conservation types, so that
// they differ only in how they write.
PlantFigures measurePlant(const QString& path, const QTemporaryDir& dir) {
    db::DbHandle handle = db::openHandle(
        QStringLiteral("ORACLE"),
        db::ParamList({QStringLiteral("SERVER NAME=") + path, QStringLiteral("USER NAME=QELTA")}));
    // Declared before the database, so it is destroyed after it: the handle is closed last, also
    // when an exception leaves the function.
    struct Closer {
        db::DbHandle handle;
        ~Closer() { db::closeHandle(handle); }
    } closer{handle};
    host::prepareSession(handle, bench::rolePassword(), 0);
    db::Database database;
    database.setDatabaseName(QStringLiteral("Data_Base"));
    database.setHandle(handle);

    PlantFigures figures;
    figures.plant = path;
    {
        db::Query q(QStringLiteral("Data_Base"));
        q.setText(plantdbtest::switchedStockQuery({}));
        // The 1 selects the analytic form and has to agree with the Opcao given to the workbook
        // below.
        plantdbtest::bindStockQuery(q, {}, 1, now());
        q.open();
        figures.rows = q.recordCount(); // every row fetched before timing: both read memory
        TPlanilhaEstoque dados;
        dados.cabecalho.Opcao = 1;
        dados.emissao = now();
        // Read before the rounds, so neither writer's time includes this lookup.
        dados.conservacao = tiposConservacaoProdutos(QStringLiteral("Data_Base"));
        const QString structured = dir.filePath(QStringLiteral("estruturada.xlsx"));
        const QString raw = dir.filePath(QStringLiteral("bruta.xlsx"));
        for (int round = 0; round < 3; ++round) {
            // The object is built inside the timed call, so creating the workbook counts as well
            // as filling and closing it.
            measure(figures.raw, raw, [&] { Raw(q, dados, raw).write(); });
            measure(figures.workbook, structured,
                    [&] { gravaPlanilhaEstoque(q, dados, structured); });
        }
    }
    // The query's block has ended, so nothing uses the connection any more. The database lets go
    // of the handle before closer closes it.
    database.setHandle(nullptr);
    return figures;
}

} // namespace

int benchmark(int argc, char** argv) {
    // Must come before the QApplication, which picks its platform when constructed. It replaces
    // any value already in the environment.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2)
        throw UsageError(QStringLiteral("a plant file is needed"));
    QTemporaryDir dir;
    plantdb::registerPlantDriver();
    std::vector<PlantFigures> plants;
    for (int i = 1; i < argc; ++i) {
        const QString path = QString::fromLocal8Bit(argv[i]);
        // Each path is checked only when its turn comes, so a wrong later one ends the run after
        // the earlier plants have been measured and printed.
        if (!QFileInfo(path).isFile())
            throw UsageError(QStringLiteral("there is no plant file %1").arg(path));
        plants.push_back(measurePlant(path, dir));
        const PlantFigures& p = plants.back();
        std::printf("%s: %lld rows of the analytic form\n", qPrintable(p.plant),
                    static_cast<long long>(p.rows));
        std::printf("  %-34s %9s %12s %14s %10s\n", "", "seconds", "rows/second",
                    "peak heap MB", "file MB");
        auto line = [&](const char* name, const Run& r) {
            std::printf("  %-34s %9.3f %12.0f %14.3f %10.1f\n", name, r.seconds,
                        p.rows / r.seconds, r.peakBytes / 1048576.0, r.bytes / 1048576.0);
        };
        line("raw libxlsxwriter, constant memory", p.raw);
        line("structured workbook", p.workbook);
        std::printf("  ratio structured / raw: %.2fx (goal: within 1.30x)\n",
                    p.workbook.seconds / p.raw.seconds);
        // Shows a plant's figures as soon as they are ready, even when the output is redirected
        // and therefore buffered.
        std::fflush(stdout);
    }
    // Each further plant is compared with the first one named, so a single plant prints no
    // comparison.
    for (size_t i = 1; i < plants.size(); ++i)
        std::printf("peak heap of the structured workbook, %lld rows against %lld rows: %.3f MB "
                    "against %.3f MB (%.2fx; goal: within 1.10x)\n",
                    static_cast<long long>(plants[i].rows), static_cast<long long>(plants[0].rows),
                    plants[i].workbook.peakBytes / 1048576.0,
                    plants[0].workbook.peakBytes / 1048576.0,
                    double(plants[i].workbook.peakBytes) / double(plants[0].workbook.peakBytes));
    return 0;
}

// Every allocation of the process passes through the counters above.
extern "C" {
// The entry points of glibc's own allocator. The replacements below have to call these, since
// calling malloc() or free() there would come back to themselves.
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* block);

// Defined in the executable, this takes the place of the C library's function for shared libraries
// too, which is how allocations inside Qt and libxlsxwriter are counted.
void* malloc(size_t size) {
    void* block = __libc_malloc(size);
    allocated(block);
    return block;
}
void* calloc(size_t count, size_t size) {
    void* block = __libc_calloc(count, size);
    allocated(block);
    return block;
}
void* realloc(void* block, size_t size) {
    // Read beforehand, because the old block may no longer exist after the call.
    const long long old = block ? (long long)malloc_usable_size(block) : 0;
    void* moved = __libc_realloc(block, size);
    // A failed resize leaves the old block in place, so its bytes stay counted; a size of 0
    // releases it and may return null. Otherwise the old size goes out before the new one comes
    // in, so the two are not added together in the peak.
    if (moved || size == 0)
        heapInUse -= old;
    allocated(moved);
    return moved;
}
void* memalign(size_t alignment, size_t size) {
    void* block = __libc_memalign(alignment, size);
    allocated(block);
    return block;
}
// Goes through memalign() above, which does the counting, so the block is counted once.
void* aligned_alloc(size_t alignment, size_t size) {
    return memalign(alignment, size);
}
// Reports failure through its return value and leaves the caller's pointer untouched in that case.
int posix_memalign(void** result, size_t alignment, size_t size) {
    void* block = memalign(alignment, size);
    if (!block)
        return ENOMEM;
    *result = block;
    return 0;
}
// The size is taken off first, as the block cannot be examined once it is freed.
void free(void* block) {
    released(block);
    __libc_free(block);
}
}

int main(int argc, char** argv) {
    return qelta::runProgram(
        "bench_workbook", [&] { return benchmark(argc, argv); },
        "Usage: bench_workbook PLANT [PLANT...]\n");
}
