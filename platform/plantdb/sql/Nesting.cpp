// The level counter of the front end's recursive walks: one per thread, since the walks of one
// compilation run on one thread's stack, one inside another.

#include "Nesting.h"

#include "Diagnostics.h"

namespace qelta::plantdb::sql {

namespace {
thread_local int depth = 0;
} // namespace

Nesting::~Nesting() {
    depth -= levels_;
}

void Nesting::deeper(SourcePos at) {
    if (depth >= limit)
        unsupported(QStringLiteral("statement too deeply nested (more than %1 levels)").arg(limit),
                    at);
    ++depth;
    ++levels_;
}

} // namespace qelta::plantdb::sql
