// The host's session on a small demo plant, as the module's tests start from: the plant, the
// host's connection with its session prepared for company 1, and over that connection the
// database "Data_Base" that the module's queries name. Closed in the reverse order.
#pragma once

#include "PlantFixture.h"

#include "HostSession.h"
#include "db/Database.h"

#include <memory>

namespace fixture {

struct HostSession {
    Plant plant;
    qelta::db::DbHandle handle = nullptr;
    std::unique_ptr<qelta::db::Database> database;

    explicit HostSession(qint64 boxes = 200)
        : plant(boxes)
        , handle(plant.openHostHandle())
    {
        ::host::prepareSession(handle, plant.settings.rolePassword, 1);
        database = std::make_unique<qelta::db::Database>();
        database->setDatabaseName(QStringLiteral("Data_Base"));
        database->setHandle(handle);
    }

    ~HostSession()
    {
        database.reset();
        qelta::db::closeHandle(handle);
    }

    HostSession(const HostSession&) = delete;
    HostSession& operator=(const HostSession&) = delete;
};

} // namespace fixture
