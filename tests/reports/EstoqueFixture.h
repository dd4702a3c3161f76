// The EST026 window on a demo plant, set up as the host does it: the module started, the host's
// session handed over through DBSync, message boxes answered by the test and recorded.
#pragma once

#include "../PlantFixture.h"
#include "HostSession.h"

#include "core/Errors.h"
#include "core/FormatSettings.h"
#include "db/Query.h"
#include "module/Application.h"
#include "module/MessageService.h"
#include "module/Module.h"
#include "reports/U_REstoqueFisicoValorizadoLumbari.h"

#include <QTest>

namespace fixture {

struct Estoque {
    std::unique_ptr<Plant> plant;
    qelta::db::DbHandle host = nullptr;
    QList<qelta::module::MessageRequest> messages;

    explicit Estoque(qint64 boxes = 600) {
        qelta::module::LibInit();
        plant = std::make_unique<Plant>(boxes);
        host = plant->openHostHandle();
        host::prepareSession(host, plant->settings.rolePassword, 1);
        host::writeHandOver(host, {{QStringLiteral("LANGUAGE"), QStringLiteral("1")}});
        handOver(host);
        qelta::module::MessageService::setResponder(
            [this](const qelta::module::MessageRequest& request) {
                messages << request;
                return QMessageBox::Ok;
            });
    }
    ~Estoque() {
        qelta::module::MessageService::setResponder({});
        LibExit();
        qelta::db::closeHandle(host);
    }

    // Hands a session over as the host does; errors reaching the exception hook are recorded as
    // error boxes instead of opening the error window.
    void handOver(qelta::db::DbHandle handle) {
        DBSync(nullptr, handle, nullptr);
        qelta::module::Application::instance().setOnException([this](QObject*,
                                                                     const std::exception& e) {
            messages << qelta::module::MessageRequest{qelta::messageOf(e), QStringLiteral("Error"),
                                                      qelta::module::MessageIcon::Error,
                                                      QMessageBox::Ok};
        });
    }

    QStringList texts() const {
        QStringList out;
        for (const auto& m : messages)
            out << m.text;
        return out;
    }

    // Runs a statement on the module's session.
    static void exec(const QString& sql) {
        qelta::db::Query q(QStringLiteral("Data_Base"));
        q.setText(sql);
        q.execSql();
    }
    // The first column of every row, as text.
    static QStringList column(const QString& sql) {
        qelta::db::Query q(QStringLiteral("Data_Base"));
        q.setText(sql);
        q.open();
        QStringList out;
        for (q.first(); !q.eof(); q.next())
            out << q.field(0).asString();
        return out;
    }
    static QString value(const QString& sql) { return column(sql).value(0); }
};

// Creates the window as the report entry does and shows it non-modally. A desktop's window
// manager hands a window it maps the keyboard; a bare X server has none, so the test asks for it.
inline TF_REstoqueFisicoValorizadoLumbari* openWindow() {
    auto* form = CriaREstoqueFisicoValorizadoLumbari(nullptr);
    form->Exibe(false);
    form->activateWindow();
    if (!QTest::qWaitForWindowActive(form))
        qWarning("the EST026 window never became active");
    return form;
}

} // namespace fixture
