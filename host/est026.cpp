// est026: report EST026 without a person, for batch and scheduled runs. It opens the session as
// qelta-host does, starts the module linked into it, hands the session over through DBSync, fills
// the report window's filters from its options (running each field's own leave logic), presses
// the window's Visualiza through the window's own guard and run, and writes what the run hands
// over (the report and the open stock query) to the files asked for instead of the preview.
//
//   est026 [--db FILE] [--user U] [--session-company N] [filters]
//          [--analytic | --ageing] --pdf FILE | --csv FILE | --csv-excel FILE | --xlsx FILE
//
// Every message the window would show and every error that reaches the module's exception hook
// goes to standard error; the status is then 1 and no output file is left behind. A wrong
// command line gives status 2 and the usage. Progress goes to standard error on a terminal
// (--quiet silences it); --timings adds, after a run, what each stage took and the memory it held.
// SIGINT, SIGTERM, SIGHUP and SIGQUIT stop the run at its next page or row, and a stock query
// under way at once, as the window's "Cancelar" does: nothing is committed and the status is
// 128 + the signal's number.
#include "CsvWriter.h"
#include "Est026Options.h"
#include "HostSession.h"

#include "controls/DateEdit.h"
#include "core/CommandLine.h"
#include "core/DeploymentSettings.h"
#include "core/Errors.h"
#include "core/Interruption.h"
#include "core/OutputFile.h"
#include "core/ProcessMemory.h"
#include "core/Stopwatch.h"
#include "db/Handle.h"
#include "db/SqliteDriver.h"
#include "forms/base/U_Erro.h"
#include "module/Application.h"
#include "module/MessageService.h"
#include "module/Module.h"
#include "reports/EstoqueFiltros.h"
#include "reports/EstoqueWorkbook.h"
#include "plantdb/PlantDatabase.h"
#include "reports/U_REstoqueFisicoValorizadoLumbari.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <cmath>
#include <cstdio>
#include <unistd.h>

using namespace qelta;

namespace {

// The run's progress on standard error, when it is a terminal: one line, "stage, rows, pages",
// redrawn in place at most ten times a second and ended with a newline before anything else is
// written there.
class ProgressLine {
public:
    void enable(bool on) { on_ = on; }
    void stage(const QString& name) {
        stage_ = name;
        draw();
    }
    void rows(qint64 rows) {
        rows_ = rows;
        draw();
    }
    void pages(int pages) {
        pages_ = pages;
        draw();
    }
    void end() {
        if (drawn_)
            std::fputc('\n', stderr);
        drawn_ = false;
    }

private:
    static constexpr qint64 LeastMilliseconds = 100;
    void draw() {
        if (!on_ || (clock_.isValid() && !clock_.hasExpired(LeastMilliseconds)))
            return;
        clock_.start();
        const QString text =
            QStringLiteral("%1, %2 rows, %3 pages").arg(stage_).arg(rows_).arg(pages_);
        std::fprintf(stderr, "\rest026: %-50s", qPrintable(text));
        std::fflush(stderr);
        drawn_ = true;
    }
    bool on_ = false;
    bool drawn_ = false;
    QElapsedTimer clock_;
    QString stage_;
    qint64 rows_ = 0;
    int pages_ = 0;
};

ProgressLine progress;

// How often a run waiting for the database looks for a signal.
constexpr int InterruptionPollMilliseconds = 50;

// The outputs asked for, each written into a temporary file beside its target and moved there
// only when the whole run succeeded, all together: a failed or interrupted run leaves nothing
// (and an older file of each name as it was).
class Outputs {
public:
    explicit Outputs(const host::Est026Options& o) {
        for (const QString* target : {&o.pdf, &o.csv, &o.csvExcel, &o.xlsx, &o.screenshot})
            if (!target->isEmpty())
                files_.push_back(std::make_unique<OutputFile>(*target));
    }
    QFile& device(const QString& target) const { return output(target).device(); }
    // Writes one output; a write the device refused is told as the output's failure.
    template <class Write> auto write(const QString& target, Write&& write) const {
        return output(target).writeWith(std::forward<Write>(write));
    }
    OutputFile& file(const QString& target) const { return output(target); }
    void commit() {
        std::vector<OutputFile*> all;
        for (const auto& f : files_)
            all.push_back(f.get());
        OutputFile::commitAll(all);
    }

private:
    OutputFile& output(const QString& target) const {
        for (const auto& f : files_)
            if (f->target() == target)
                return *f;
        throw Error(QStringLiteral("%1 is no output of this run").arg(target));
    }
    std::vector<std::unique_ptr<OutputFile>> files_;
};

// What the run took, stage by stage. The query's stage runs from the click to the last row
// fetched, so it holds the window's own steps before the query as well.
struct Timings {
    Stopwatch clock;
    Seconds query, layout, pdf, csv;
    int pages = 0;
    qint64 rows = 0;
    double residentBefore = 0;

    void start() {
        residentBefore = residentMiB();
        clock.restart();
    }
    void print() const {
        auto stage = [](const char* name, const Seconds& s) {
            return QStringLiteral("%1 %2 s (cpu %3 s)")
                .arg(QLatin1StringView(name))
                .arg(s.wall, 0, 'f', 3)
                .arg(s.cpu, 0, 'f', 3);
        };
        const QStringList stages{stage("query", query), stage("layout", layout), stage("PDF", pdf),
                                 stage("CSV", csv)};
        std::fprintf(stderr,
                     "est026: %s; %d pages, %lld rows; memory %.1f MiB before the run, %.1f MiB "
                     "at the peak\n",
                     qPrintable(stages.join(QStringLiteral(", "))), pages,
                     static_cast<long long>(rows), residentBefore, peakResidentMiB());
    }
};

// What the window would have shown, counted; any of it makes the run a failure.
struct Shown {
    int count = 0;
    void say(const QString& text) {
        if (interruption())
            return; // what an interrupted run shows is the interruption alone
        progress.end();
        std::fprintf(stderr, "est026: %s\n", qPrintable(text));
        ++count;
    }
};

// The module's error window turns an error into the database's readable text; here it is read
// off the window as soon as the window shows, and closed, so nobody has to.
class ErrorWindowReader : public QObject {
public:
    explicit ErrorWindowReader(Shown& shown)
        : shown_(shown) {
        if (F_Erro)
            F_Erro->installEventFilter(this);
        else
            module::Application::instance().setOnException(
                [&shown](QObject*, const std::exception& e) { shown.say(messageOf(e)); });
    }
    ~ErrorWindowReader() override {
        if (F_Erro)
            F_Erro->removeEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == F_Erro && event->type() == QEvent::Show)
            QTimer::singleShot(0, F_Erro, [this] { readAndClose(); });
        return false;
    }

private:
    void readAndClose() {
        const QString readable = F_Erro->Memo1->toPlainText().simplified();
        shown_.say(readable);
        if (F_Erro->sMensagemTecnica.simplified() != readable)
            shown_.say(F_Erro->sMensagemTecnica);
        F_Erro->done(0);
    }
    Shown& shown_;
};

void setCode(QLineEdit* field, const QString& text,
             void (TF_REstoqueFisicoValorizadoLumbari::*leave)(QObject*),
             TF_REstoqueFisicoValorizadoLumbari& form) {
    field->setText(text);
    (form.*leave)(nullptr);
}

void setLines(QPlainTextEdit* memo, const QStringList& lines) {
    memo->setPlainText(lines.join(u'\n'));
}

// The filters as the operator would fill them, each field's leave logic run as it is left.
void fillFilters(TF_REstoqueFisicoValorizadoLumbari& f, const host::Est026Options& o) {
    using W = TF_REstoqueFisicoValorizadoLumbari;
    if (o.company)
        setCode(f.edt_empresa, QString::number(*o.company), &W::edt_empresaExit, f);
    if (o.warehouse)
        setCode(f.Edt_Almoxarifado, QString::number(*o.warehouse), &W::Edt_AlmoxarifadoExit, f);
    setCode(f.edLinha, o.line, &W::edLinhaExit, f);
    setCode(f.edCamara, QString::number(o.chamber), &W::edCamaraExit, f);
    setCode(f.edContrato, QString::number(o.contract), &W::edContratoExit, f);
    setCode(f.edtConservacao, QString::number(o.conservation), &W::edtConservacaoExit, f);
    setCode(f.EdtProduto, o.product, &W::EdtProdutoExit, f);
    if (o.mix) {
        f.ckbMixProduto->setChecked(true);
        setCode(f.edtMixProduto, QString::number(*o.mix), &W::edtMixProdutoExit, f);
    }
    setLines(f.MemoSIF, o.sif);
    setLines(f.edtEspecieMovimento, o.species);
    // Checked first, unchecked after, so the classification cycle never steps in.
    const std::pair<QCheckBox*, bool> types[] = {{f.chkTendal, o.tendal},
                                                 {f.chkDesossa, o.desossa},
                                                 {f.chkMiudos, o.miudos},
                                                 {f.chkSubProduto, o.subProduto}};
    for (const auto& [box, on] : types)
        if (on)
            box->setChecked(true);
    for (const auto& [box, on] : types)
        if (!on)
            box->setChecked(false);
    if (o.baseDate) {
        f.ckbDataBase->setChecked(true);
        f.edtDataBase->setDate(*o.baseDate);
    }
    if (o.production) {
        f.Chk_Periodo->setChecked(true);
        f.DT_Inicial->setDate(o.production->first);
        f.DT_Final->setDate(o.production->second);
    }
    f.EdtDiasEstoqueIni->setText(QString::number(o.daysFrom));
    f.EdtDiasEstoqueFim->setText(QString::number(o.daysTo));
    if (o.availableOnly)
        f.chkListarSomenteCaixasDisponivel->setChecked(true);
    if (o.blocked)
        f.ckbListarCaixasProducaoBloqueada->setChecked(true);
    f.setOpcaoRelatorio(o.ageing ? OpcaoIdade : o.analytic ? 1 : 0);
}

// Every row is fetched before the report reads them: the outputs need them all anyway, and the
// query's time is then the query's alone. The PDF is written page by page as it is laid out.
void writeOutputs(TF_REstoqueFisicoValorizadoLumbari& form, report::Report& report,
                  const host::Est026Options& o, const Outputs& outputs, Timings& timings) {
    qelta::db::Query& rows = form.consultaAtiva();
    timings.rows = rows.recordCount();
    timings.query = timings.clock.lap();
    throwIfInterrupted();
    progress.rows(timings.rows);
    if (!o.pdf.isEmpty()) {
        progress.stage(QStringLiteral("PDF"));
        report.onPageGenerated = [](int pages) {
            throwIfInterrupted();
            progress.pages(pages);
        };
        const report::Report::OutputFigures figures =
            outputs.write(o.pdf, [&](QFile& file) { return report.writePdf(file); });
        timings.clock.restart();
        timings.pages = figures.pages;
        timings.layout = figures.layout;
        timings.pdf = figures.write;
    }
    if (!o.csv.isEmpty()) {
        progress.stage(QStringLiteral("CSV"));
        outputs.write(o.csv, [&](QFile& file) {
            host::writeCsv(rows, file, [](qint64) { throwIfInterrupted(); });
        });
        timings.csv = timings.clock.lap();
    }
    if (!o.csvExcel.isEmpty()) {
        progress.stage(QStringLiteral("CSV"));
        outputs.write(o.csvExcel, [&](QFile& file) {
            host::writeCsv(
                rows, file, [](qint64) { throwIfInterrupted(); }, host::CsvExcelBrasil);
        });
        timings.csv += timings.clock.lap();
    }
    if (!o.xlsx.isEmpty()) {
        progress.stage(QStringLiteral("workbook"));
        TPlanilhaEstoque dados = form.planilhaEstoque();
        dados.aCadaLinha = [](qint64) { throwIfInterrupted(); };
        if (form.idade())
            gravaPlanilhaIdade(rows, dados, outputs.file(o.xlsx));
        else
            gravaPlanilhaEstoque(rows, dados, outputs.file(o.xlsx));
    }
}

// The window's own run, through its Visualiza button and the base's guard.
void runReport(TF_REstoqueFisicoValorizadoLumbari& form, const host::Est026Options& o,
               const Outputs& outputs, Shown& shown, Timings& timings) {
    form.SaidaEmArquivo = [&](report::Report& report) {
        writeOutputs(form, report, o, outputs, timings);
    };
    progress.stage(QStringLiteral("stock query"));
    timings.start();
    // The window's database work runs on a worker while this thread waits in an event loop:
    // a signal seen there cancels the run as the progress display's button does.
    QTimer watch;
    watch.setInterval(InterruptionPollMilliseconds);
    QObject::connect(&watch, &QTimer::timeout, &form, [&form] {
        if (interruption())
            form.cancelRun();
    });
    watch.start();
    try {
        form.B_Visualiza->Click();
    } catch (const Abort&) {
        // The window said why, and the message is already on standard error.
        if (shown.count == 0)
            shown.say(QStringLiteral("the run was abandoned"));
    } catch (const std::exception& e) {
        shown.say(messageOf(e));
    }
}

// The window's picture is made in memory and written as the other outputs are, so that a write
// refused (a full disk) is told with the file's name and the system's reason.
void savePicture(QWidget& form, const Outputs& outputs, const QString& target) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!form.grab().save(&buffer, "PNG"))
        throw Error(QStringLiteral("%1: cannot make the picture of the window").arg(target));
    outputs.write(target, [&](QFile& file) {
        if (file.write(png) != png.size())
            throw Error(QStringLiteral("%1: the picture was not written").arg(target));
    });
}

int runWindow(const host::Est026Options& o) {
    Shown shown;
    module::MessageService::setResponder([&](const module::MessageRequest& request) {
        shown.say(request.text);
        return QMessageBox::Ok;
    });
    ErrorWindowReader errors(shown);
    Outputs outputs(o);
    std::unique_ptr<TF_REstoqueFisicoValorizadoLumbari> form(
        CriaREstoqueFisicoValorizadoLumbari(module::Application::instance().mainWindow()));
    form->Exibe(false); // shown offscreen: its defaults load as they do on a screen
    if (shown.count == 0)
        module::Application::instance().guard(form.get(), [&] { fillFilters(*form, o); });
    if (shown.count == 0 && !o.screenshot.isEmpty()) {
        try {
            savePicture(*form, outputs, o.screenshot);
        } catch (const Error& e) {
            shown.say(messageOf(e));
        }
    }
    Timings timings;
    if (shown.count == 0)
        runReport(*form, o, outputs, shown, timings);
    form.reset();
    progress.end();
    throwIfInterrupted(); // nothing is committed: the outputs' temporary files go with them
    if (shown.count > 0)
        return 1;
    outputs.commit();
    if (o.timings)
        timings.print();
    return 0;
}

// A code with no record would run the report over nothing and write an empty one; the window
// refuses the same codes when Visualiza is pressed.
void refuseUnknownCodes(const host::Est026Options& o, const QString& database) {
    struct Code {
        const char* option;
        estoque::Campo campo;
        QString code;
        const char* record;
    };
    std::vector<Code> codes{
        {"line", estoque::Campo::Linha, QString::number(o.line.toLongLong()), "product line"},
        {"chamber", estoque::Campo::Camara, QString::number(o.chamber), "chamber"},
        {"contract", estoque::Campo::Contrato, QString::number(o.contract), "contract"},
        {"conservation", estoque::Campo::Conservacao, QString::number(o.conservation),
         "conservation type"}};
    if (o.company)
        codes.insert(codes.begin(), Code{"company", estoque::Campo::Empresa,
                                         QString::number(*o.company), "company"});
    for (const Code& c : codes)
        if (!estoque::codigoCadastrado(c.campo, c.code))
            throw Error(QStringLiteral("--%1: there is no %2 %3 in %4")
                            .arg(QLatin1StringView(c.option), QLatin1StringView(c.record), c.code,
                                 database));
}

// The session on the plant file, opened as qelta-host opens it. What the database answers on the
// way (a file held by another writer, a file that is no database or no plant database) names the
// file.
db::DbHandle openPlant(const QString& database, const QString& user) {
    db::DbHandle handle = nullptr;
    try {
        handle = db::openHandle(QStringLiteral("ORACLE"),
                                db::ParamList({QStringLiteral("SERVER NAME=") + database,
                                               QStringLiteral("USER NAME=") + user}));
        plantdb::requirePlantSchema(db::nativeSqlite(db::handleConnection(handle)), database);
    } catch (const DatabaseError& e) {
        db::closeHandle(handle);
        throw plantdb::ofPlantFile(database, e);
    }
    return handle;
}

QString dayText(DateTime day) {
    return toQDate(day).toString(QStringLiteral("dd/MM/yyyy"));
}

// The window counts the days in stock of a production period from its first day to the
// database's date; a period starting later would stop the run on the days' check, a field the
// command line never named.
void refuseFutureProduction(db::DbHandle handle, const host::Est026Options& o) {
    if (!o.production)
        return;
    const DateTime today = std::trunc(host::databaseDate(handle));
    if (std::trunc(o.production->first) > today)
        throw UsageError(QStringLiteral("--production: the period starts on %1, after the "
                                        "database's date %2; give a period starting on or "
                                        "before it")
                             .arg(dayText(o.production->first), dayText(today)));
}

int run(const QApplication& app) {
    const std::optional<host::Est026Options> parsed = host::parseEst026Options(app.arguments());
    if (!parsed)
        return 0;
    host::Est026Options o = *parsed;
    progress.enable(isatty(STDERR_FILENO) == 1 && !o.quiet);
    const DeploymentSettings settings = DeploymentSettings::loadComplete();
    const QString database = o.database.isEmpty() ? settings.server : o.database;
    const QString user = o.user.isEmpty() ? settings.user : o.user;
    if (!QFileInfo::exists(database))
        throw Error(QStringLiteral("there is no plant database %1").arg(database));

    module::LibInit();
    const db::DbHandle handle = openPlant(database, user);
    struct Closer {
        db::DbHandle handle;
        ~Closer() {
            LibExit();
            db::closeHandle(handle);
        }
    } closer{handle};
    try {
        if (!host::companyExists(handle, double(o.sessionCompany)))
            throw UsageError(QStringLiteral("--session-company: there is no company %1 in %2")
                                 .arg(o.sessionCompany)
                                 .arg(database));
        refuseFutureProduction(handle, o);
        host::prepareSession(handle, settings.rolePassword, double(o.sessionCompany));
        host::writeHandOver(
            handle, {{QStringLiteral("LANGUAGE"), QStringLiteral("1")},
                     {QStringLiteral("SERVER NAME"), database},
                     {QStringLiteral("USER NAME"), user},
                     {QStringLiteral("DEFAULT COMPANY"), QString::number(o.sessionCompany)}});
    } catch (const DatabaseError& e) {
        throw plantdb::ofPlantFile(database, e);
    }
    DBSync(nullptr, handle, nullptr);
    refuseUnknownCodes(o, database);
    return runWindow(o);
}

} // namespace

// Standard error carries this command's own lines: what Qt says on the way (a painter that could
// not begin on a device already refused, a PNG library's "Write Error") is a symptom of a failure
// the command reports itself, naming the file and the reason. Only Qt's fatal messages pass.
static void keepQtQuiet(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "est026: %s\n", qPrintable(printableText(text, true)));
    (void)context;
}

int main(int argc, char** argv) {
    // First of all, so that a signal at any moment ends the run through its own clean-up.
    catchInterruptions();
    qInstallMessageHandler(keepQtQuiet);
    // The window is real but nobody looks at it.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Run from a scheduler there is no session and so no runtime folder: Qt would warn about it
    // on standard error, which carries this command's own lines only, and fall back to a shared
    // path. A private folder of the run's own, removed at its end, stands in.
    std::optional<QTemporaryDir> runtime;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        runtime.emplace(QDir::tempPath() + QStringLiteral("/est026-runtime-XXXXXX"));
        if (runtime->isValid())
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime->path()));
    }
    QApplication app(argc, argv);
    return runProgram(
        "est026", [&] { return run(app); },
        qPrintable(QStringLiteral("Usage:\n") + host::est026Usage()));
}
