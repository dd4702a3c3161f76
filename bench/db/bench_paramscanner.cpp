// Parameter scanner benchmark: scans a statement of N distinct parameter names (":p0, :p1, ...")
// and one of N occurrences of a single name in changing case, and prints each time beside a
// baseline run on the same text: a plain pass counting its ':' characters, the least any scanner
// must do; then the same text given to a Query, which scans it and makes its parameters. Usage: bench_paramscanner [N...]  (default 10000 80000).
#include "db/ParamScanner.h"
#include "db/Query.h"

#include <QElapsedTimer>
#include <QStringList>
#include <cstdio>
#include <cstdlib>

using namespace qelta::db;

namespace {

QString distinctNames(int count)
{
    QString sql = QStringLiteral("select 1 from dual where x in (");
    for (int i = 0; i < count; ++i)
        sql += QStringLiteral("%1:p%2").arg(i ? QStringLiteral(", ") : QString()).arg(i);
    return sql + u')';
}

QString repeatedName(int count)
{
    static const QString spellings[] = {QStringLiteral(":valor"), QStringLiteral(":VALOR"),
                                        QStringLiteral(":Valor")};
    QString sql = QStringLiteral("select 1 from dual where x in (");
    for (int i = 0; i < count; ++i)
        sql += (i ? QStringLiteral(", ") : QString()) + spellings[i % 3];
    return sql + u')';
}

// Seconds of the fastest of a few runs of work(); one run when it takes more than a second.
template <typename Work>
double seconds(Work work)
{
    double best = 1e300;
    for (int run = 0; run < 3 && (run == 0 || best < 1.0); ++run) {
        QElapsedTimer timer;
        timer.start();
        work();
        best = std::min(best, double(timer.nsecsElapsed()) / 1e9);
    }
    return best;
}

void measure(const char* label, const QString& sql)
{
    qsizetype colons = 0;
    const double baseline = seconds([&] { colons = sql.count(u':'); });
    qsizetype names = 0;
    const double scan = seconds([&] { names = scanParameters(sql).names.size(); });
    const double query = seconds([&] {
        Query q(QStringLiteral("Data_Base"));
        q.setText(sql);
    });
    std::printf("%-9s %7lld occurrences %7lld names  scanner %9.4f s  Query %9.4f s  "
                "baseline %9.6f s  ratios %8.1f %8.1f\n",
                label, static_cast<long long>(colons), static_cast<long long>(names), scan, query,
                baseline, scan / baseline, query / baseline);
}

} // namespace

int main(int argc, char** argv)
{
    QList<int> counts;
    for (int k = 1; k < argc; ++k)
        counts << std::atoi(argv[k]);
    if (counts.isEmpty())
        counts = {10000, 80000};
    for (int count : counts) {
        measure("distinct", distinctNames(count));
        measure("repeated", repeatedName(count));
    }
    return 0;
}
