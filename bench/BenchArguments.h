// The benchmarks' positional arguments: a count given on the command line is checked, so a
// mistyped one ends the benchmark with a message and status 2 (through qelta::runProgram)
// instead of running on zero or a negative number of rows.
#pragma once

#include "core/CommandLine.h"

#include <QString>

namespace bench {

// Argument `index` of the command line as a whole number from `lowest` to `highest`, or
// `fallback` when it is not given; `name` says in the message what it counts.
inline qint64 countArgument(int argc, char** argv, int index, const char* name, qint64 fallback,
                            qint64 lowest, qint64 highest = 100000000) {
    if (index >= argc)
        return fallback;
    return qelta::wholeNumberOption(QString::fromLatin1(name), QString::fromLocal8Bit(argv[index]),
                                    lowest, highest);
}

} // namespace bench
