// Checking what a program was given on its command line. A wrong option is the caller's mistake,
// not a failure of the program: programs print the message and end with status 2, the usual
// status of a wrong command line, without having touched anything.
#pragma once

#include "core/Errors.h"

#include <functional>

namespace qelta {

class UsageError : public Error {
public:
    using Error::Error;
};

inline constexpr int UsageStatus = 2;

// `text` as a terminal may safely show it: every control character (C0, DEL, C1) written as
// \n, \r, \t, \e or \xHH, so that an option value that could move the cursor, clear the
// screen or forge a line of its own is shown as what was typed. With `keepLineBreaks` a
// message's own line breaks stay. Escaping twice changes nothing more.
QString printableText(const QString& text, bool keepLineBreaks = false);

// The whole number `value` given to `option`; throws UsageError naming the option and the range
// when it is not one or lies outside [lowest, highest].
qint64 wholeNumberOption(const QString& option, const QString& value, qint64 lowest,
                         qint64 highest);

// Runs the body of a program's main and ends it with a message on standard error for whatever it
// throws: "<program>: <message>" and `usageHint` for a UsageError (status 2), the message of any
// other exception (status 1), and a plain notice for anything else (status 1); an Interrupted
// run ends with "<program>: interrupted (SIGINT)" and status 128 + the signal's number. Messages
// carry what the user typed, so their control characters are escaped (printableText) on the
// way out, the line breaks between a message's own lines excepted.
int runProgram(const char* program, const std::function<int()>& body,
               const char* usageHint = nullptr);

} // namespace qelta
