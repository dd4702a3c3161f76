// Start-up, session hand-over and tear-down of the module library.
//
// The shared instances are created in a fixed order when the library is loaded and freed in the
// same order by LibExit. A later window joins by adding its entry to sharedInstances(), in its
// place in the order.
#include "module/Module.h"

#include "core/Errors.h"
#include "core/FormatSettings.h"
#include "data/U_Datamodule_Library.h"
#include "forms/lookup/C_PesquisaGlobal.h"
#include "forms/lookup/C_PesquisaGlobal2.h"
#include "forms/lookup/C_PesquisaGlobal5.h"
#include "forms/lookup/C_PesquisaGlobal5Report.h"
#include "db/Query.h"
#include "forms/base/U_Erro.h"
#include "module/Application.h"
#include "plantdb/PlantDialect.h"
#include "reports/U_REstoqueFisicoValorizadoLumbari.h"

#include <QCoreApplication>
#include <vector>

using namespace qelta;

namespace {

struct SharedInstance {
    void (*create)();
    void (*free)(); // clears the module-wide reference, then frees the object
};

// A window held in a module-wide reference: created hidden, parented on the module's main
// window when it is shown.
template <typename Form, Form*& Reference> SharedInstance sharedWindow() {
    return {[] { Reference = new Form(); },
            [] {
                Form* instance = Reference;
                Reference = nullptr;
                delete instance;
            }};
}

const std::vector<SharedInstance>& sharedInstances() {
    static const std::vector<SharedInstance> order = {
        sharedWindow<TF_PesquisaGlobal, F_PesquisaGlobal>(),
        sharedWindow<TF_PesquisaGlobal2, F_PesquisaGlobal2>(),
        sharedWindow<TF_PesquisaGlobal5, F_PesquisaGlobal5>(),
        sharedWindow<TF_PesquisaGlobal5Report, F_PesquisaGlobal5Report>(),
        sharedWindow<TF_Erro, F_Erro>(),
        // Owned by the application object, as the host's tools expect to find it there.
        {[] { DataModule_Library = new TDataModule_Library(QCoreApplication::instance()); },
         [] {
             TDataModule_Library* instance = DataModule_Library;
             DataModule_Library = nullptr;
             delete instance;
         }},
    };
    return order;
}

// What stopped the start-up when the library was loaded. The entries then report it instead of
// working on a half-made module.
QString& startupFailure() {
    static QString failure;
    return failure;
}

// The start-up failed, or LibExit freed the module: an entry called now has nothing to work on.
// Empty when the module is ready.
QString unavailable(const char* entry) {
    if (!startupFailure().isEmpty())
        return QStringLiteral("The module EST026 could not start: %1").arg(startupFailure());
    if (!DataModule_Library)
        return QStringLiteral("%1 was called after LibExit: the module is closed; load the library "
                              "again to use it")
            .arg(QLatin1String(entry));
    return {};
}

// The error window's translation; after LibExit, only the plain error box is left.
void translate(QObject* sender, const std::exception& error) {
    if (F_Erro)
        F_Erro->Translate(sender, error);
    else
        module::Application::showErrorBox(error);
}

int languageFrom(const db::ParamList& params) {
    bool ok = false;
    const int language = params.value(QStringLiteral("LANGUAGE")).trimmed().toInt(&ok);
    return ok ? language : 1;
}

} // namespace

// No database access happens here.
void qelta::module::LibInit() {
    startupFailure().clear();
    module::Application::instance().ensureQtApplication();
    // A host that brought no driver of its own for the plant's database gets the plant file.
    if (!db::isDriverRegistered(QStringLiteral("ORACLE")))
        plantdb::registerPlantDriver();
    for (const SharedInstance& instance : sharedInstances())
        instance.create();
    formatSettings().shortDateFormat = QStringLiteral("dd/mm/yyyy");
}

void qelta::module::startUpOnLoad() noexcept {
    try {
        LibInit();
    } catch (const std::exception& e) {
        startupFailure() = messageOf(e);
    } catch (...) {
        startupFailure() = QStringLiteral("unknown error");
    }
}

void DBSync(void* /*unused1*/, void* handle, void* /*unused3*/) {
    if (!startupFailure().isEmpty()) {
        module::Application::showErrorBox(Error(unavailable("DBSync")));
        return;
    }
    if (const QString why = unavailable("DBSync"); !why.isEmpty())
        throw Error(why);
    module::Application& app = module::Application::instance();
    app.mainWindow();
    app.setOnException(translate);

    db::Database& database = DataModule_Library->Database1;
    database.closeDataSets();
    database.close();
    const auto host = static_cast<db::DbHandle>(handle);
    database.setHandle(host);
    const QString params = DataModule_Library->LeParametrosSessao();
    database.setHandle(nullptr);
    database.setParams(db::ParamList::fromText(params));
    database.setHandle(host);
    DataModule_Library->siLangDispatcher_Main.setActiveLanguage(languageFrom(database.params()));
}

void Ex_F_REstoqueFisicoValorizadoLumbari(void* /*unused*/, bool Modal) {
    if (const QString why = unavailable("Ex_F_REstoqueFisicoValorizadoLumbari"); !why.isEmpty()) {
        module::Application::showErrorBox(Error(why));
        return;
    }
    module::Application& app = module::Application::instance();
    app.guard(nullptr,
              [&] { CriaREstoqueFisicoValorizadoLumbari(app.mainWindow())->Exibe(Modal); });
}

void LibExit() {
    for (const SharedInstance& instance : sharedInstances())
        instance.free();
    module::Application::instance().destroyMainWindow();
}
