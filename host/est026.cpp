// est026: report EST026 without a person, for batch and scheduled runs. It opens the session as
// qelta-host does, starts the module linked into it, hands the session over through DBSync, fills
// the report window's filters from its options (running each field's own leave logic), presses
// the window's Visualiza through the window's own guard and run, and writes what the run hands
// over (the report and the open stock query) to the files asked for instead of the preview.
//
//   est026 [--db FILE] [--user U] [--session-company N] [filters] --pdf FILE | --csv FILE
//
// Every message the window would show and every error that reaches the module's exception hook
// goes to standard error; the status is then 1 and no output file is left behind. A wrong
// command line gives status 2 and the usage. Progress goes to standard error on a terminal.
#include "CsvWriter.h"
#include "Est026Options.h"
#include "HostSession.h"

#include "controls/DateEdit.h"
#include "core/CommandLine.h"
#include "core/DeploymentSettings.h"
#include "core/Errors.h"
#include "db/Handle.h"
#include "module/Application.h"
#include "module/MessageService.h"
#include "module/Module.h"
#include "reports/U_REstoqueFisicoValorizadoLumbari.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <cstdio>
#include <unistd.h>

using namespace qelta;

namespace {

bool progressShown() {
    return isatty(STDERR_FILENO) == 1;
}

void progress(const QString& text) {
    if (progressShown())
        std::fprintf(stderr, "\rest026: %-40s", qPrintable(text));
}

// Output files are written beside their final names and moved there only when the whole run
// succeeded, so a failed run leaves nothing (and an older file of that name as it was).
class Outputs {
public:
    explicit Outputs(const host::Est026Options& o) {
        if (!o.pdf.isEmpty())
            files_.push_back({o.pdf, partName(o.pdf)});
        if (!o.csv.isEmpty())
            files_.push_back({o.csv, partName(o.csv)});
    }
    ~Outputs() {
        for (const auto& f : files_)
            QFile::remove(f.part);
    }
    QString part(const QString& final) const {
        for (const auto& f : files_)
            if (f.final == final)
                return f.part;
        return {};
    }
    void commit() {
        for (const auto& f : files_) {
            QFile::remove(f.final);
            if (!QFile::rename(f.part, f.final))
                throw Error(QStringLiteral("cannot write %1").arg(f.final));
        }
    }

private:
    static QString partName(const QString& final) {
        const QFileInfo info(final);
        return info.absolutePath() + QStringLiteral("/.") + info.fileName() +
               QStringLiteral(".part-%1").arg(QCoreApplication::applicationPid());
    }
    struct File {
        QString final, part;
    };
    std::vector<File> files_;
};

// What the window would have shown, counted; any of it makes the run a failure.
struct Shown {
    int count = 0;
    void say(const QString& text) {
        if (progressShown())
            std::fputc('\n', stderr);
        std::fprintf(stderr, "est026: %s\n", qPrintable(text));
        ++count;
    }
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
    f.setOpcaoRelatorio(o.analytic ? 1 : 0);
}

void writeOutputs(TF_REstoqueFisicoValorizadoLumbari& form, report::Report& report,
                  const host::Est026Options& o, const Outputs& outputs) {
    if (!o.pdf.isEmpty()) {
        report.onPageGenerated = [](int pages) { progress(QStringLiteral("page %1").arg(pages)); };
        report.writePdf(outputs.part(o.pdf));
    }
    if (!o.csv.isEmpty())
        host::writeCsvFile(form.Q_Linha, outputs.part(o.csv));
}

// The window's own run, through its Visualiza button and the base's guard.
void runReport(TF_REstoqueFisicoValorizadoLumbari& form, const host::Est026Options& o,
               const Outputs& outputs, Shown& shown) {
    form.SaidaEmArquivo = [&](report::Report& report) { writeOutputs(form, report, o, outputs); };
    progress(QStringLiteral("stock query"));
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

int runWindow(const host::Est026Options& o) {
    Shown shown;
    module::MessageService::setResponder([&](const module::MessageRequest& request) {
        shown.say(request.text);
        return QMessageBox::Ok;
    });
    module::Application::instance().setOnException(
        [&](QObject*, const std::exception& e) { shown.say(messageOf(e)); });
    Outputs outputs(o);
    std::unique_ptr<TF_REstoqueFisicoValorizadoLumbari> form(
        CriaREstoqueFisicoValorizadoLumbari(module::Application::instance().mainWindow()));
    form->Exibe(false); // shown offscreen: its defaults load as they do on a screen
    if (shown.count == 0)
        module::Application::instance().guard(form.get(), [&] { fillFilters(*form, o); });
    if (shown.count == 0 && !o.screenshot.isEmpty() && !form->grab().save(o.screenshot, "PNG"))
        shown.say(QStringLiteral("cannot write %1").arg(o.screenshot));
    if (shown.count == 0)
        runReport(*form, o, outputs, shown);
    form.reset();
    if (progressShown())
        std::fputc('\n', stderr);
    if (shown.count > 0)
        return 1;
    outputs.commit();
    return 0;
}

int run(const QApplication& app) {
    const std::optional<host::Est026Options> parsed = host::parseEst026Options(app.arguments());
    if (!parsed)
        return 0;
    host::Est026Options o = *parsed;
    const DeploymentSettings settings = DeploymentSettings::loadComplete();
    const QString database = o.database.isEmpty() ? settings.server : o.database;
    const QString user = o.user.isEmpty() ? settings.user : o.user;
    if (!QFileInfo::exists(database))
        throw Error(QStringLiteral("there is no plant database %1").arg(database));

    module::LibInit();
    const db::DbHandle handle = db::openHandle(
        QStringLiteral("ORACLE"), db::ParamList({QStringLiteral("SERVER NAME=") + database,
                                                 QStringLiteral("USER NAME=") + user}));
    struct Closer {
        db::DbHandle handle;
        ~Closer() {
            LibExit();
            db::closeHandle(handle);
        }
    } closer{handle};
    if (!host::companyExists(handle, double(o.sessionCompany)))
        throw UsageError(QStringLiteral("--session-company: there is no company %1 in %2")
                             .arg(o.sessionCompany)
                             .arg(database));
    host::prepareSession(handle, settings.rolePassword, double(o.sessionCompany));
    host::writeHandOver(handle,
                        {{QStringLiteral("LANGUAGE"), QStringLiteral("1")},
                         {QStringLiteral("SERVER NAME"), database},
                         {QStringLiteral("USER NAME"), user},
                         {QStringLiteral("DEFAULT COMPANY"), QString::number(o.sessionCompany)}});
    DBSync(nullptr, handle, nullptr);
    return runWindow(o);
}

} // namespace

int main(int argc, char** argv) {
    // The window is real but nobody looks at it.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return runProgram(
        "est026", [&] { return run(app); },
        qPrintable(QStringLiteral("Usage:\n") + host::est026Usage()));
}
