// Option values of the programs, checked before they are used.
#include "core/CommandLine.h"

#include "core/Interruption.h"

#include <cstdio>

namespace qelta {

qint64 wholeNumberOption(const QString& option, const QString& value, qint64 lowest,
                         qint64 highest) {
    bool ok = false;
    const qint64 number = value.trimmed().toLongLong(&ok);
    if (!ok || number < lowest || number > highest)
        throw UsageError(QStringLiteral("%1: '%2' is not a whole number from %3 to %4")
                             .arg(option, value)
                             .arg(lowest)
                             .arg(highest));
    return number;
}

int runProgram(const char* program, const std::function<int()>& body, const char* usageHint) {
    try {
        return body();
    } catch (const Interrupted& e) {
        std::fprintf(stderr, "%s: %s\n", program, e.what());
        std::fflush(stderr);
        return e.status();
    } catch (const UsageError& e) {
        std::fprintf(stderr, "%s: %s\n%s", program, e.what(), usageHint ? usageHint : "");
        return UsageStatus;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", program, messageOf(e).toUtf8().constData());
    } catch (...) {
        std::fprintf(stderr, "%s: stopped by an unexpected error\n", program);
    }
    std::fflush(stderr);
    return 1;
}

} // namespace qelta
