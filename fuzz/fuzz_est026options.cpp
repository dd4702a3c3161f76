// Fuzz target: the est026 command line. The input is the argument list, one argument per line
// (NUL-separated), after the program's name. A wrong command line must end in a UsageError with a
// message; one that is taken must hold only values the report window can take. The help options
// are dropped: they only print the usage.
#include "FuzzInput.h"

#include "Est026Options.h"
#include "core/CommandLine.h"

#include <QRegularExpression>
#include <cstdlib>

namespace {

// -h, -?, --help, --help-all and the same names after two dashes or among compacted short options.
bool isHelp(const QString& argument) {
    if (argument.startsWith(QStringLiteral("--"))) {
        const QString name = argument.mid(2).section(u'=', 0, 0);
        return name == u"h" || name == u"?" || name == u"help" || name == u"help-all";
    }
    return argument.startsWith(u'-') && (argument.contains(u'h') || argument.contains(u'?'));
}

bool digitsOnly(const QString& code, int longest) {
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    return code.size() <= longest && digits.match(code).hasMatch();
}

void check(bool held) {
    if (!held)
        std::abort();
}

void checkTaken(const host::Est026Options& o) {
    constexpr qint64 Largest = 999999999;
    check(!o.pdf.isEmpty() || !o.csv.isEmpty());
    check(o.sessionCompany >= 1 && o.sessionCompany <= Largest);
    check(!o.company || (*o.company >= 0 && *o.company <= Largest));
    check(!o.warehouse || (*o.warehouse >= 0 && *o.warehouse <= Largest));
    check(!o.mix || (*o.mix >= 0 && *o.mix <= Largest));
    check(digitsOnly(o.line, 10) && digitsOnly(o.product, 18));
    check(o.conservation >= 0 && o.conservation <= Largest);
    for (const QString& item : o.sif + o.species)
        check(!item.trimmed().isEmpty());
    for (const QString& output : {o.pdf, o.csv, o.screenshot})
        check(!output.startsWith(QStringLiteral("--")));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input(data, size);
    QStringList arguments{QStringLiteral("est026")};
    while (input.left()) {
        const QString argument = input.line();
        if (!isHelp(argument))
            arguments << argument;
    }
    try {
        const std::optional<host::Est026Options> options = host::parseEst026Options(arguments);
        check(options.has_value());
        checkTaken(*options);
    } catch (const qelta::UsageError& e) {
        check(!e.message().isEmpty());
    }
    return 0;
}
