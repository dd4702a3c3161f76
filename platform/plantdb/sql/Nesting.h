// How deep the front end may go into a statement. The parser, the emitter and every check that
// walks the tree are recursive: each level of nesting in the text (a parenthesis, a NOT, a sign,
// a CASE, a function's arguments, a subquery, a BEGIN block) and each operator of a chain (which
// builds a tree as deep as the chain is long) costs them stack. Every one of those walks holds a
// Nesting for each level it goes down, and all of them count on one counter of the thread, so the
// levels of a walk started inside another (a check that emits a part of the tree) add up, as
// their frames do. Past the limit the statement is refused with the place of the level too many,
// instead of the process dying of a stack overflow.
#pragma once

#include "Token.h"

namespace qelta::plantdb::sql {

class Nesting {
public:
    // The stack a level takes, measured at the limit in an optimized build (gcc -O2): inline
    // views 2.2 KB, the costliest (a whole query block a level), window functions 1.6 KB,
    // subqueries in expressions 1.5 KB (a query and its select-list item are two levels),
    // function calls 1.1 KB, parentheses 0.7 KB, NOT and signs 0.3 KB; on top of about 40 KB
    // any statement takes. At the limit a statement takes at most about 320 KB: it compiles on
    // a thread of 512 KB (as small as threads get on some systems) and in 4% of the main
    // thread's 8 MB. Unoptimized the worst takes 630 KB, under AddressSanitizer 1.7 MB.
    // Real statements stay far below: the module's deepest takes 24 levels. SQLite itself
    // refuses statements nested about a hundred parentheses deep ("parser stack overflow"), as
    // the SQL emitted for most statements this deep would be.
    static constexpr int limit = 128;

    // A guard that holds no level until deeper() is called (an operator chain).
    Nesting() = default;
    // One level down, at `at`: refused with "statement too deeply nested" and that place when
    // it is one more than the limit.
    explicit Nesting(SourcePos at) { deeper(at); }
    ~Nesting();
    Nesting(const Nesting&) = delete;
    Nesting& operator=(const Nesting&) = delete;

    // One more level, held until the guard goes.
    void deeper(SourcePos at);

private:
    int levels_ = 0;
};

} // namespace qelta::plantdb::sql
