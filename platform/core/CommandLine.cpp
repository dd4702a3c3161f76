// Option values of the programs, checked before they are used.
#include "core/CommandLine.h"

#include "core/Interruption.h"

#include <cstdio>

namespace qelta {

QString printableText(const QString& text, bool keepLineBreaks) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\n')
            out += keepLineBreaks ? QStringLiteral("\n") : QStringLiteral("\\n");
        else if (u == u'\r')
            out += QStringLiteral("\\r");
        else if (u == u'\t')
            out += QStringLiteral("\\t");
        else if (u == 0x1b)
            out += QStringLiteral("\\e");
        else if (u < 0x20 || (u >= 0x7f && u < 0xa0))
            out += QStringLiteral("\\x%1").arg(int(u), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

qint64 wholeNumberOption(const QString& option, const QString& value, qint64 lowest,
                         qint64 highest) {
    bool ok = false;
    const qint64 number = value.trimmed().toLongLong(&ok);
    if (!ok || number < lowest || number > highest)
        throw UsageError(QStringLiteral("%1: '%2' is not a whole number from %3 to %4")
                             .arg(option, printableText(value))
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
        std::fprintf(stderr, "%s: %s\n%s", program,
                     printableText(e.message(), true).toUtf8().constData(),
                     usageHint ? usageHint : "");
        return UsageStatus;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", program,
                     printableText(messageOf(e), true).toUtf8().constData());
    } catch (...) {
        std::fprintf(stderr, "%s: stopped by an unexpected error\n", program);
    }
    std::fflush(stderr);
    return 1;
}

} // namespace qelta
