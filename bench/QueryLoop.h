// The loop the benchmarks run through the data-access layer: every row of a query read field by
// field into what the application uses (a number or a QString), with totals to check against the
// raw loop of the same benchmark.
#pragma once

#include "db/Database.h"
#include "db/Query.h"

#include <vector>

namespace bench {

struct Totals {
    double numbers = 0;
    qint64 characters = 0;
    qint64 rows = 0;
    double seconds = 0;
    long peakKiB = 0;
};

// Reads every row of the open query from where it stands into `t`.
inline void readRows(qelta::db::Query& q, Totals& t) {
    using namespace qelta::db;
    std::vector<Field*> fields;
    for (int c = 0; c < q.fieldCount(); ++c)
        fields.push_back(&q.field(c));
    for (; !q.eof(); q.next()) {
        for (Field* f : fields) {
            if (f->dataType() == FieldType::String)
                t.characters += f->asString().size();
            else
                t.numbers += f->asFloat();
        }
        ++t.rows;
    }
}

// Opens `sql` on a database component of the given driver and parameters and reads every row.
inline Totals queryLoop(const QString& driver, const qelta::db::ParamList& params,
                        const char* sql) {
    using namespace qelta::db;
    Database database;
    database.setDatabaseName(QStringLiteral("Bench"));
    database.driverName = driver;
    database.setParams(params);
    Query q(QStringLiteral("Bench"));
    q.setText(QString::fromLatin1(sql));
    q.open();
    Totals t;
    readRows(q, t);
    return t;
}

} // namespace bench
