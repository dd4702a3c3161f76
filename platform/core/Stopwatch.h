// Elapsed and processor time taken together. On a machine shared with other work the processor
// time of the process is the steadier figure; the elapsed time is what a person waits.
#pragma once

#include <QElapsedTimer>
#include <ctime>

namespace qelta {

struct Seconds {
    double wall = 0;
    double cpu = 0;
    Seconds& operator+=(const Seconds& other)
    {
        wall += other.wall;
        cpu += other.cpu;
        return *this;
    }
    friend Seconds operator+(Seconds a, const Seconds& b) { return a += b; }
    friend Seconds operator-(const Seconds& a, const Seconds& b)
    {
        return {a.wall - b.wall, a.cpu - b.cpu};
    }
};

class Stopwatch {
public:
    Stopwatch() { restart(); }
    void restart()
    {
        timer_.start();
        cpu_ = processCpuSeconds();
    }
    Seconds elapsed() const
    {
        return {double(timer_.nsecsElapsed()) / 1e9, processCpuSeconds() - cpu_};
    }
    // The time since the last start, and a new start.
    Seconds lap()
    {
        const Seconds s = elapsed();
        restart();
        return s;
    }
    static double processCpuSeconds()
    {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
    }

private:
    QElapsedTimer timer_;
    double cpu_ = 0;
};

} // namespace qelta
