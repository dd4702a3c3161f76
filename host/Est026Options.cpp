// The est026 command line, checked value by value. Dates are written as the window's date fields
// take them (dd/mm/yyyy, the base date with an optional time hh:nn); lists are comma-separated.
#include "Est026Options.h"

#include "core/CommandLine.h"
#include "core/DateText.h"
#include "core/OutputFile.h"

#include <QCommandLineParser>
#include <QDateTime>
#include <QFileInfo>
#include <QRegularExpression>
#include <cmath>
#include <cstdio>

using qelta::UsageError;

namespace host {

namespace {

// Upper bound of the whole-number options and, negated, the lower bound where negatives are
// allowed (chamber, contract, days). Nine digits also fit a 32-bit integer.
constexpr qint64 Largest = 999999999;

// One row of the option table. The name is written without its dashes. The help text is read as
// UTF-8 because it carries accents, while the name and value name are read as Latin-1 and should
// stay plain ASCII.
struct OptionEntry {
    const char* name;
    const char* valueName; // nullptr for a flag
    const char* help;
};

// Drives both the registration of the options and the check for options taken as values, and its
// order is the order of the help text. The names are repeated as plain strings where values are
// read, so renaming one here means renaming it there too: the parser reports an unregistered name
// as not set.
const OptionEntry OptionTable[] = {
    {"db", "file", "Plant database file (default: the deployment settings' server)."},
    {"user", "name", "Database user (default: the deployment settings' user)."},
    {"session-company", "n", "Current company of the session (default 1)."},
    {"company", "n", "\"Empresa\" (0 = all; default: the session's current company)."},
    {"warehouse", "n", "\"Almoxarifado\" (0 = all; default: the company's default warehouse)."},
    {"line", "code", "\"Linha de Produto\" (default 0)."},
    {"chamber", "n", "\"Câmara\" (-1 none; default 0)."},
    {"contract", "n", "\"Contrato\" (-1 none; default 0)."},
    {"conservation", "n", "\"Tipo Conservação\" (default 0)."},
    {"product", "code", "\"Código Produto\" (default 0)."},
    {"mix", "n", "Checks \"Mix de Produto\" and fills it with a mix code (1 or more)."},
    {"sif", "n[,n...]", "SIF numbers, one memo line each."},
    {"species", "code[,code...]", "Movement species, one memo line each."},
    {"types", "list", "\"Tipo Produto\": any of tendal,desossa,miudos,subproduto (default all)."},
    {"base-date", "dd/mm/yyyy[ hh:nn]", "Checks \"Data Base\" and fills it."},
    {"production", "from,to", "Checks \"Data Produção\" and fills both dates (dd/mm/yyyy)."},
    {"days", "from,to", "\"Dias Estoque\" (default 0,9999)."},
    {"available-only", nullptr, "\"Listar Somente Caixas em Câmaras Disponíveis para Venda\"."},
    {"blocked", nullptr, "\"Listar Caixas com Produção \"Bloqueada\"\"."},
    {"analytic", nullptr, "\"Analítico (por Produto e Fornecedor\" (default: synthetic)."},
    {"ageing", nullptr,
     "\"Idade do Estoque (por Linha)\": per line and product, boxes, kg and value by days in "
     "stock (0-30, 31-60, 61-90, 91-180, 181+), counted to the base date or today; its CSV has a "
     "row per product and age bucket (column FAIXA). Not with --analytic."},
    {"pdf", "file", "Writes the report's pages as PDF."},
    {"csv", "file", "Writes the stock query's rows as CSV."},
    {"csv-excel", "file",
     "Writes the stock query's rows as CSV for a Brazilian spreadsheet: \";\" between fields, "
     "\",\" decimals, dates dd/mm/yyyy, UTF-8 with a byte-order mark."},
    {"xlsx", "file",
     "Writes the report as a workbook: the rows grouped by product line with their totals, the "
     "filters, and charts."},
    {"screenshot", "file", "Also saves a PNG picture of the window with its filters filled."},
    {"quiet", nullptr, "No progress line on standard error (shown only on a terminal)."},
    {"timings", nullptr,
     "After a run, prints on standard error the seconds of each stage (query, layout, PDF, "
     "CSV), the pages and rows, and the memory resident before the run and at its peak."},
};

// Shared by the parser that reads the command line and the one that only prints the usage, so both
// know the same options.
void addOptions(QCommandLineParser& parser) {
    parser.setApplicationDescription(
        QStringLiteral("Report EST026 - Estoque Físico Valorizado, without a person: fills the "
                       "report window's filters and writes its output to files."));
    // This only registers the option. The parser's parse() does not act on it, so
    // parseEst026Options tests for it itself.
    parser.addHelpOption();
    for (const OptionEntry& described : OptionTable) {
        QCommandLineOption option(QString::fromLatin1(described.name),
                                  QString::fromUtf8(described.help));
        // Having a value name is what makes QCommandLineParser expect a value; an option without
        // one is a flag and leaves the next argument alone.
        if (described.valueName)
            option.setValueName(QString::fromLatin1(described.valueName));
        parser.addOption(option);
    }
}

// Reads one whole-number option between `lowest` and Largest. When the option is repeated, the
// parser's value() gives the last occurrence.
qint64 number(const QCommandLineParser& parser, const char* name, qint64 lowest) {
    const QString option = QStringLiteral("--") + QString::fromLatin1(name);
    return qelta::wholeNumberOption(option, parser.value(QString::fromLatin1(name)), lowest,
                                    Largest);
}

// Digits only, at most `longest` of them: what the window's code field would take.
QString code(const QCommandLineParser& parser, const char* name, int longest) {
    // Trimming comes before the match, so blanks around the code do not count towards its length,
    // and no final line break is left for the pattern's "$" to tolerate.
    const QString value = parser.value(QString::fromLatin1(name)).trimmed();
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    if (!digits.match(value).hasMatch() || value.size() > longest)
        throw UsageError(QStringLiteral("--%1: a code of at most %2 digits is needed, not '%3'")
                             .arg(QString::fromLatin1(name))
                             .arg(longest)
                             .arg(qelta::printableText(value)));
    // Kept as text, not converted: leading zeros survive ("007" stays "007") and an 18-digit
    // product code needs no numeric type.
    return value;
}

// Splits a "from,to" value. Only the number of parts is checked: "5" gives one and "1,2,3" gives
// three, and both are refused, but "5," gives "5" and an empty text. The parts come back
// untrimmed, so the callers trim and check each of them.
QStringList pair(const QCommandLineParser& parser, const char* name) {
    const QStringList parts = parser.value(QString::fromLatin1(name)).split(u',');
    if (parts.size() != 2)
        throw UsageError(QStringLiteral("--%1: two values separated by a comma are needed")
                             .arg(QString::fromLatin1(name)));
    return parts;
}

// A date without a time is the whole day, also where daylight saving skips its midnight.
qelta::DateTime date(const QString& option, const QString& text, bool timeAllowed) {
    // An empty time format stands for a date alone, as the production dates need; the base date
    // passes "HH:mm" as well.
    const std::optional<qelta::DateTime> at =
        qelta::readDateTime(text.trimmed(), QStringLiteral("dd/MM/yyyy"),
                            timeAllowed ? QStringLiteral("HH:mm") : QString());
    if (!at)
        throw UsageError(QStringLiteral("%1: '%2' is not a date %3")
                             .arg(option, qelta::printableText(text),
                                  timeAllowed ? QStringLiteral("dd/mm/yyyy[ hh:nn]")
                                              : QStringLiteral("dd/mm/yyyy")));
    // Day 0 is 30/12/1899, the value a date field holds when it is empty: the window could not
    // tell such a date from none, and says the field is empty.
    if (std::floor(*at) <= 0)
        throw UsageError(QStringLiteral("%1: '%2' is on or before 30/12/1899, which the window's "
                                        "date fields cannot hold; give a later date")
                             .arg(option, qelta::printableText(text.trimmed())));
    // The floor drops the time before the comparison: 30/12/1899 18:00 is day 0.75, floors to 0
    // and is refused, while 31/12/1899 is day 1 and is returned with its time, if it has one.
    return *at;
}

// Splits a comma-separated value into trimmed items, none of them empty: "10, 20" gives "10" and
// "20", while "10,,20" and "10," are refused. An empty value splits into one empty item, so it is
// refused too and the result holds at least one item.
QStringList list(const QCommandLineParser& parser, const char* name) {
    QStringList items = parser.value(QString::fromLatin1(name)).split(u',');
    for (QString& item : items) {
        item = item.trimmed();
        if (item.isEmpty())
            throw UsageError(
                QStringLiteral("--%1: an empty item in the list").arg(QString::fromLatin1(name)));
    }
    return items;
}

// Turns the list of types into the four flags. The comparison is case-sensitive, and naming a type
// twice changes nothing.
void readTypes(const QCommandLineParser& parser, Est026Options& o) {
    // All four flags start as true, so they are cleared first to make the list exhaustive:
    // "tendal,miudos" leaves desossa and subProduto off. As the list cannot be empty, at least one
    // flag is true again when this returns.
    o.tendal = o.desossa = o.miudos = o.subProduto = false;
    for (const QString& type : list(parser, "types")) {
        if (type == u"tendal")
            o.tendal = true;
        else if (type == u"desossa")
            o.desossa = true;
        else if (type == u"miudos")
            o.miudos = true;
        else if (type == u"subproduto")
            o.subProduto = true;
        else
            throw UsageError(QStringLiteral("--types: '%1' is none of "
                                            "tendal,desossa,miudos,subproduto")
                                 .arg(qelta::printableText(type)));
    }
}

// An output is written beside its target and renamed over it, which would replace a device such
// as /dev/null or fail on a folder: only a regular file, or none yet, may be named.
void refuseSpecialOutput(const char* option, const QString& path) {
    // QFileInfo follows symbolic links, so a link to a regular file passes and a link to a folder
    // or device does not. An empty path means that the output was not asked for.
    const QFileInfo target(path);
    if (!path.isEmpty() && target.exists() && !target.isFile())
        throw UsageError(QStringLiteral("--%1: %2 is not a regular file")
                             .arg(QLatin1String(option), qelta::printableText(path)));
}

// Two outputs on one file would have one overwrite the other: names are compared by the file
// they reach (./x and x, a link and its file), not as texts.
void refuseSharedOutputs(const std::vector<std::pair<const char*, QString>>& outputs) {
    // Starting the inner loop at i + 1 compares each pair once and never an output with itself;
    // the message names the two options in the order of the list.
    for (size_t i = 0; i < outputs.size(); ++i)
        for (size_t j = i + 1; j < outputs.size(); ++j) {
            const auto& [first, firstPath] = outputs[i];
            const auto& [second, secondPath] = outputs[j];
            // Outputs not asked for have empty paths; without this test two of them could be taken
            // for the same file.
            if (firstPath.isEmpty() || secondPath.isEmpty())
                continue;
            // An empty identity says nothing about the file, so two empty ones do not count as a
            // match.
            const QString identity = qelta::OutputFile::identity(firstPath);
            if (!identity.isEmpty() && identity == qelta::OutputFile::identity(secondPath))
                throw UsageError(QStringLiteral("--%1 and --%2 name the same file: give each "
                                                "output a file of its own")
                                     .arg(QLatin1String(first), QLatin1String(second)));
        }
}

// QCommandLineParser gives an option missing its value the next argument, even another option
// ("--csv --analytic" would write a file named "--analytic"): no value may look like an option.
void refuseOptionsAsValues(const QCommandLineParser& parser) {
    // Flags are skipped since they take no value, and so are options absent from the command line.
    for (const OptionEntry& entry : OptionTable) {
        const QString name = QString::fromLatin1(entry.name);
        if (!entry.valueName || !parser.isSet(name))
            continue;
        // values() gives every occurrence of a repeated option, where value() would give only the
        // last. Only a double dash is refused, because "--chamber -1" and "--days -5,10" are
        // valid. A file whose name really starts with two dashes can still be given as "./--name".
        for (const QString& value : parser.values(name))
            if (value.startsWith(QStringLiteral("--")))
                throw UsageError(
                    QStringLiteral("--%1: a value is needed (%2), not the option %3")
                        .arg(name, QLatin1String(entry.valueName), qelta::printableText(value)));
    }
}

// Fills the filters from the options present. Each value is assigned only when its option is set,
// so the defaults in Est026Options stand for the others, and an absent company or warehouse stays
// without a value. The first wrong value throws and ends the reading.
void readFilters(const QCommandLineParser& parser, Est026Options& o) {
    auto set = [&](const char* name) { return parser.isSet(QString::fromLatin1(name)); };
    if (set("company"))
        o.company = number(parser, "company", 0);
    if (set("warehouse"))
        o.warehouse = number(parser, "warehouse", 0);
    if (set("line"))
        o.line = code(parser, "line", 10);
    // Negative numbers are let through here and for the contract, since -1 means none.
    if (set("chamber"))
        o.chamber = number(parser, "chamber", -Largest);
    if (set("contract"))
        o.contract = number(parser, "contract", -Largest);
    if (set("conservation"))
        o.conservation = number(parser, "conservation", 0);
    if (set("product"))
        o.product = code(parser, "product", 18);
    // The lowest value is 1, unlike the other codes, which accept 0.
    if (set("mix"))
        o.mix = number(parser, "mix", 1); // the window finds no mix 0 and stops the run
    if (set("sif")) {
        // The items are checked as numbers but kept as texts, one per memo line; the number the
        // check returns is not used.
        o.sif = list(parser, "sif");
        for (const QString& sif : o.sif)
            qelta::wholeNumberOption(QStringLiteral("--sif"), sif, 0, Largest);
    }
    // Species codes may hold any characters, so only the list's own rules apply: trimmed and not
    // empty.
    if (set("species"))
        o.species = list(parser, "species");
    if (set("types"))
        readTypes(parser, o);
    if (set("base-date"))
        o.baseDate = date(QStringLiteral("--base-date"), parser.value("base-date"), true);
    if (set("production")) {
        // Both dates go through the same check as the base date but without a time, so
        // "01/02/2024,29/02/2024" is accepted.
        const QStringList p = pair(parser, "production");
        o.production = {date(QStringLiteral("--production"), p[0], false),
                        date(QStringLiteral("--production"), p[1], false)};
    }
    if (set("days")) {
        const QStringList d = pair(parser, "days");
        // pair() leaves blanks around the parts, so they are trimmed here: "0, 30" gives 0 and 30.
        // Negative days are accepted.
        o.daysFrom =
            qelta::wholeNumberOption(QStringLiteral("--days"), d[0].trimmed(), -Largest, Largest);
        o.daysTo =
            qelta::wholeNumberOption(QStringLiteral("--days"), d[1].trimmed(), -Largest, Largest);
    }
    // Flags need no test for presence: an absent one reads as false, which is also its default.
    o.availableOnly = set("available-only");
    o.blocked = set("blocked");
    o.analytic = set("analytic");
    o.ageing = set("ageing");
    // Checked once both flags are read. With neither set, the report takes its synthetic form.
    if (o.analytic && o.ageing)
        throw UsageError(QStringLiteral("--ageing and --analytic choose two forms of the report: "
                                        "give one of them"));
}

} // namespace

// Builds a parser of its own and parses nothing, so the usage can be printed after a command line
// that failed to parse.
QString est026Usage() {
    QCommandLineParser parser;
    addOptions(parser);
    return parser.helpText();
}

// Works in a fixed order: syntax, help, stray arguments, options taken as values, then the values
// themselves and last the outputs as a group. Options are returned only when every step has
// passed; a failing step throws UsageError.
std::optional<Est026Options> parseEst026Options(const QStringList& arguments) {
    QCommandLineParser parser;
    addOptions(parser);
    // parse() reports an unknown option or a missing value by returning false, where process()
    // would print a message and end the program itself. The error text can quote the user's
    // argument, hence printableText.
    if (!parser.parse(arguments))
        throw UsageError(qelta::printableText(parser.errorText()));
    // Tested before the remaining checks, so "--help" prints the usage even beside a bad date or
    // with no output named. An unknown option has already been refused above.
    if (parser.isSet(QStringLiteral("help"))) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        return std::nullopt;
    }
    if (!parser.positionalArguments().isEmpty())
        throw UsageError(QStringLiteral("unexpected argument %1")
                             .arg(qelta::printableText(parser.positionalArguments().constFirst())));
    // Must come before any value is read: in "--csv --analytic" the second option was consumed as
    // a file name and is not set, so reading on would accept a run the user did not ask for.
    refuseOptionsAsValues(parser);
    Est026Options o;
    // An option not given yields an empty text, which leaves the choice to the deployment
    // settings. The user name is trimmed; the file path is kept as typed.
    o.database = parser.value(QStringLiteral("db"));
    o.user = parser.value(QStringLiteral("user")).trimmed();
    if (parser.isSet(QStringLiteral("session-company")))
        o.sessionCompany = number(parser, "session-company", 1);
    readFilters(parser, o);
    o.pdf = parser.value(QStringLiteral("pdf"));
    o.csv = parser.value(QStringLiteral("csv"));
    o.csvExcel = parser.value(QStringLiteral("csv-excel"));
    o.xlsx = parser.value(QStringLiteral("xlsx"));
    o.screenshot = parser.value(QStringLiteral("screenshot"));
    o.quiet = parser.isSet(QStringLiteral("quiet"));
    o.timings = parser.isSet(QStringLiteral("timings"));
    // Holds all five outputs, asked for or not, since the two checks below pass over empty paths.
    // The names are the option names without dashes, as the messages show them.
    const std::vector<std::pair<const char*, QString>> outputs = {{"pdf", o.pdf},
                                                                  {"csv", o.csv},
                                                                  {"csv-excel", o.csvExcel},
                                                                  {"xlsx", o.xlsx},
                                                                  {"screenshot", o.screenshot}};
    // The screenshot is left out of this test: it accompanies a run and does not count as an
    // output on its own.
    if (o.pdf.isEmpty() && o.csv.isEmpty() && o.csvExcel.isEmpty() && o.xlsx.isEmpty())
        throw UsageError(QStringLiteral("an output is needed: --pdf FILE, --csv FILE, "
                                        "--csv-excel FILE or --xlsx FILE (any of them together)"));
    // Each path is checked by itself before the paths are compared, so a folder named twice is
    // reported as not being a regular file.
    for (const auto& [name, path] : outputs)
        refuseSpecialOutput(name, path);
    refuseSharedOutputs(outputs);
    return o;
}

} // namespace host
