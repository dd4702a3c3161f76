// Fuzz target: the parameter scanner on any text. Besides crashes it checks what every caller
// relies on: one "?" marker per occurrence at least, and every occurrence among the names.
#include "FuzzInput.h"

#include "db/ParamScanner.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const qelta::db::ScannedSql scanned = qelta::db::scanParameters(fuzz::text(data, size));
    if (scanned.text.count(u'?') < scanned.occurrences.size())
        std::abort();
    for (const QString& name : scanned.occurrences)
        if (!scanned.names.contains(name, Qt::CaseInsensitive))
            std::abort();
    return 0;
}
