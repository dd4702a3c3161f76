// The demo plant the benchmarks run on: a generated plant database file with a progress line on
// standard error while it is written, its application role opened by a fixed benchmark password.
#pragma once

#include "plantdb/DemoData.h"

#include <QElapsedTimer>
#include <QString>
#include <cstdio>

namespace bench {

inline QString rolePassword() {
    return QStringLiteral("bench");
}

// Writes a demo plant of `boxes` labelled boxes at `path`; returns the seconds it took.
inline double loadPlant(const QString& path, qint64 boxes) {
    qelta::plantdb::DemoOptions options;
    options.boxes = boxes;
    options.rolePassword = rolePassword();
    options.progress = [](const QString& stage, qint64 done, qint64 total) {
        std::fprintf(stderr, "\r%-10s %10lld / %lld", stage.toUtf8().constData(),
                     static_cast<long long>(done), static_cast<long long>(total));
        if (done == total)
            std::fprintf(stderr, "\n");
    };
    QElapsedTimer timer;
    timer.start();
    qelta::plantdb::createDemoDatabase(path, options);
    return timer.elapsed() / 1000.0;
}

} // namespace bench
