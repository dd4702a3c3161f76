// Fuzz target: a statement text as the module's queries hand it to the data layer, run on an
// empty plant database through the "ORACLE" driver: the parameter scanner, the Oracle front end
// (tokenizer, parser, emitter), SQLite's prepare and the front end's functions, then up to a
// thousand rows fetched into the row store. Every parameter gets a value of a kind chosen by the
// input's last byte. Errors are expected; a crash, a sanitizer report or a hang is a fault.
#include "FuzzInput.h"

#include "core/Errors.h"
#include "db/Database.h"
#include "db/Query.h"
#include "db/SqliteDriver.h"
#include "plantdb/DemoData.h"
#include "plantdb/PlantDialect.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstdlib>
#include <sqlite3.h>

using namespace qelta;

namespace {

// Each input starts on the same empty plant: should an input write rows (into a plant table, or
// into the session's tables, which live in memory), the connection is reopened on a fresh copy of
// the file, so that no input runs on what an earlier one left and no rows pile up.
// The file is removed as soon as it is open, so nothing is left behind, even after a crash.
struct Plant {
    Plant() {
        path = QDir::temp().filePath(
            QStringLiteral("qelta-fuzz-plant-%1.db").arg(QCoreApplication::applicationPid()));
        QFile::remove(path);
        plantdb::createEmptyDatabase(path, QStringLiteral("segredo"));
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            pristine = file.readAll();
        plantdb::registerPlantDriver();
        database.setDatabaseName(QStringLiteral("Fuzz"));
        database.driverName = QStringLiteral("ORACLE");
        database.setParams(db::ParamList({QStringLiteral("SERVER NAME=") + path}));
        reopen();
    }
    void reopen() {
        database.close();
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(pristine) != pristine.size())
            std::abort();
        file.close();
        database.open();
        QFile::remove(path);
        changes = sqlite3_total_changes64(db::nativeSqlite(database.connection()));
    }
    void afterInput() {
        if (sqlite3_total_changes64(db::nativeSqlite(database.connection())) != changes)
            reopen();
    }
    QString path;
    QByteArray pristine;
    db::Database database;
    sqlite3_int64 changes = 0;
};

void bindAll(db::Query& query, uint8_t kind) {
    for (int k = 0; k < query.paramCount(); ++k) {
        db::Param& p = query.param(k);
        switch ((kind + k) % 6) {
        case 0:
            p.setValue(Variant::null());
            break;
        case 1:
            p.setAsString(QString());
            break;
        case 2:
            p.setAsString(QStringLiteral("12,5"));
            break;
        case 3:
            p.setAsInteger(-7);
            break;
        case 4:
            p.setAsFloat(1e308);
            break;
        default:
            p.setAsDateTime(45000.5);
            break;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Plant plant;
    if (size == 0)
        return 0;
    db::Query query(QStringLiteral("Fuzz"));
    try {
        query.setText(fuzz::text(data, size));
        bindAll(query, data[size - 1]);
        query.open();
        for (int row = 0; row < 1000 && !query.eof(); ++row) {
            for (int c = 0; c < query.fieldCount(); ++c)
                query.field(c).asString();
            query.next();
        }
    } catch (const Error&) {
    }
    query.close();
    plant.afterInput();
    return 0;
}
