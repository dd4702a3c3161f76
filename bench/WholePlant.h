// What the benchmarks of the report window's preview share: the plant file they run on, the
// module's session opened on it as the host opens it, and the window set to the analytic report
// of the whole plant (every company, every warehouse).
#pragma once

#include "BenchArguments.h"
#include "DemoPlant.h"
#include "HostSession.h"

#include "core/Errors.h"
#include "db/Handle.h"
#include "module/MessageService.h"
#include "module/Module.h"
#include "reports/U_REstoqueFisicoValorizadoLumbari.h"

#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <cstdio>

namespace bench {

// The plant file in `dir`: the database file given as argument 2 copied there (a run writes its
// session rows), else a demo plant of `boxes` boxes generated there.
inline QString plantFile(const QTemporaryDir& dir, int argc, char** argv, qint64 boxes) {
    const QString plant = dir.filePath(QStringLiteral("plant.db"));
    if (argc > 2) {
        const QString given = QString::fromLocal8Bit(argv[2]);
        if (!QFile::copy(given, plant))
            throw qelta::UsageError(
                QStringLiteral("cannot copy the plant database %1").arg(given));
    } else {
        std::printf("demo plant: %lld boxes written in %.1f s\n", static_cast<long long>(boxes),
                    loadPlant(plant, boxes));
    }
    return plant;
}

// Loads the module and opens its session on the plant, in Portuguese for company 1; the
// messages the module would show go to standard error. Close the handle after LibExit().
inline qelta::db::DbHandle openModule(const QString& plant) {
    using namespace qelta;
    module::LibInit();
    const db::DbHandle handle = db::openHandle(
        QStringLiteral("ORACLE"),
        db::ParamList({QStringLiteral("SERVER NAME=") + plant, QStringLiteral("USER NAME=QELTA")}));
    host::prepareSession(handle, rolePassword(), 1);
    host::writeHandOver(handle, {{QStringLiteral("LANGUAGE"), QStringLiteral("1")},
                                 {QStringLiteral("SERVER NAME"), plant},
                                 {QStringLiteral("USER NAME"), QStringLiteral("QELTA")},
                                 {QStringLiteral("DEFAULT COMPANY"), QStringLiteral("1")}});
    DBSync(nullptr, handle, nullptr);
    module::MessageService::setResponder([](const module::MessageRequest& request) {
        std::fprintf(stderr, "message: %s\n", qPrintable(request.text));
        return QMessageBox::Ok;
    });
    return handle;
}

// All companies and all warehouses, the analytic report, with the focus left in the warehouse
// field as an operator who typed them leaves it: a click on Visualiza leaves the focused field,
// and leaving the company field reloads the company's default warehouse.
inline void wholePlantAnalytic(TF_REstoqueFisicoValorizadoLumbari& form) {
    using W = TF_REstoqueFisicoValorizadoLumbari;
    form.Edt_Almoxarifado->setFocus(); // its leave logic, run by the click, keeps 0
    for (auto [field, leave] : {std::pair{form.edt_empresa, &W::edt_empresaExit},
                                {form.Edt_Almoxarifado, &W::Edt_AlmoxarifadoExit}}) {
        field->setText(QStringLiteral("0"));
        (form.*leave)(nullptr);
    }
    form.setOpcaoRelatorio(1);
}

} // namespace bench
