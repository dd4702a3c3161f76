// Ageing benchmark: the ageing statement of report EST026 (boxes, kilograms and value per line,
// product and age bucket, derived from the stock query's text) against the synthetic stock query
// on the same filters, both through the "ORACLE" driver on an existing plant opened read-only,
// every value of every row read through Query. The two run in turns, round by round; it prints
// the best and the median of the rounds of each (elapsed and processor time), the ratio and the
// goal: the ageing statement within 1.5x of the synthetic query.
// Usage: bench_ageing [database file] [role password] [rounds]
//        (default /tmp/m/plant1m.db, "bench", 3 rounds)
#include "BenchArguments.h"
#include "QueryLoop.h"
#include "StockQuery.h"

#include "core/CommandLine.h"
#include "core/DateTime.h"
#include "db/Database.h"
#include "db/Query.h"
#include "plantdb/PlantDialect.h"
#include "reports/EstoqueIdade.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

using namespace qelta;

namespace {

struct Timing {
    double wall = 0;
    double cpu = 0;
    qint64 rows = 0;
};

double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

Timing run(const QString& text, const plantdbtest::StockFilters& f) {
    QElapsedTimer timer;
    timer.start();
    const double cpu = cpuSeconds();
    db::Query q(QStringLiteral("Data_Base"));
    q.setText(text);
    plantdbtest::bindStockQuery(q, f, 0, now());
    q.open();
    bench::Totals read;
    bench::readRows(q, read);
    const qint64 rows = read.rows;
    return {timer.elapsed() / 1000.0, cpuSeconds() - cpu, rows};
}

struct Figures {
    Timing best, median;
};

Figures summary(std::vector<Timing> t) {
    std::sort(t.begin(), t.end(), [](const Timing& a, const Timing& b) { return a.cpu < b.cpu; });
    return {t.front(), t[t.size() / 2]};
}

void report(const char* what, const Figures& ageing, const Figures& synthetic) {
    std::printf("%s\n", what);
    auto line = [](const char* name, const Figures& f) {
        std::printf("  %-10s %7lld rows  best %7.3f s (cpu %7.3f s)  median %7.3f s (cpu %7.3f s)\n",
                    name, static_cast<long long>(f.best.rows), f.best.wall, f.best.cpu,
                    f.median.wall, f.median.cpu);
    };
    line("synthetic", synthetic);
    line("ageing", ageing);
    const double ratio = ageing.best.cpu / synthetic.best.cpu;
    std::printf("  ratio ageing/synthetic (best, processor time): %.2fx  (elapsed %.2fx); goal "
                "within 1.5x: %s\n",
                ratio, ageing.best.wall / synthetic.best.wall, ratio <= 1.5 ? "met" : "MISSED");
}

int benchmark(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString path = args.size() > 1 ? args.at(1) : QStringLiteral("/tmp/m/plant1m.db");
    const QString password = args.size() > 2 ? args.at(2) : QStringLiteral("bench");
    const qint64 rounds = bench::countArgument(argc, argv, 3, "rounds", 3, 1, 100);
    if (!QFile::exists(path))
        throw Error(QStringLiteral("there is no plant database %1").arg(path));
    plantdb::registerPlantDriver();
    db::Database database;
    database.setDatabaseName(QStringLiteral("Data_Base"));
    database.driverName = QStringLiteral("ORACLE");
    // Read-only: the benchmark never writes the plant it measures.
    database.setParams(db::ParamList({QStringLiteral("SERVER NAME=") + path,
                                      QStringLiteral("USER NAME=QELTA"),
                                      QStringLiteral("OPEN MODE=READ ONLY")}));
    {
        db::Query role(QStringLiteral("Data_Base"));
        role.setText(QStringLiteral("SET ROLE QELTA_USER IDENTIFIED BY ") + password);
        role.execSql();
    }
    std::printf("plant: %s, %lld rounds in turns\n", qPrintable(path),
                static_cast<long long>(rounds));

    struct Case {
        const char* name;
        plantdbtest::StockFilters filters;
    };
    plantdbtest::StockFilters company1;
    company1.company = 1;
    const Case cases[] = {{"all companies and warehouses", {}}, {"company 1", company1}};
    for (const Case& c : cases) {
        const QString stock = plantdbtest::switchedStockQuery(c.filters);
        const QString ageing = estoque::textoConsultaIdade(stock);
        std::vector<Timing> s, a;
        for (qint64 r = 0; r < rounds; ++r) {
            s.push_back(run(stock, c.filters));
            a.push_back(run(ageing, c.filters));
        }
        report(c.name, summary(a), summary(s));
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    return runProgram("bench_ageing", [&] { return benchmark(argc, argv); },
                      "Usage: bench_ageing [database file] [role password] [rounds]");
}
