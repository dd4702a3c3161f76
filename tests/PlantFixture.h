// A small demo plant for the module's tests: a plant database file of a few hundred boxes and a
// deployment settings file pointing at it, both in a temporary folder, and the "ORACLE" driver
// registered. Settings are found through QELTA_SETTINGS, as a deployment may do.
#pragma once

#include "core/DeploymentSettings.h"
#include "db/Handle.h"
#include "plantdb/DemoData.h"
#include "plantdb/PlantDialect.h"

#include <QTemporaryDir>

namespace fixture {

struct Plant {
    QTemporaryDir dir;
    QString database;
    QString settingsPath;
    qelta::DeploymentSettings settings;

    // `today` ends the plant's history: its production dates lie in the year before it.
    explicit Plant(qint64 boxes = 200, QDate today = QDate::currentDate())
    {
        database = dir.filePath(QStringLiteral("plant.db"));
        settingsPath = dir.filePath(QStringLiteral("est026.ini"));
        settings.server = database;
        settings.user = QStringLiteral("QELTA");
        settings.rolePassword = QStringLiteral("Segredo42");
        settings.save(settingsPath);
        qputenv("QELTA_SETTINGS", settingsPath.toUtf8());
        qelta::plantdb::DemoOptions options;
        options.boxes = boxes;
        options.today = today;
        options.rolePassword = settings.rolePassword;
        qelta::plantdb::createDemoDatabase(database, options);
        qelta::plantdb::registerPlantDriver();
    }

    // A connection of the host's, as the ERP opens it.
    qelta::db::DbHandle openHostHandle() const
    {
        return qelta::db::openHandle(
            QStringLiteral("ORACLE"),
            qelta::db::ParamList({QStringLiteral("SERVER NAME=") + database,
                                  QStringLiteral("USER NAME=QELTA")}));
    }
};

} // namespace fixture
