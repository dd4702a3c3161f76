// The handler only stores the signal's number in a lock-free atomic: nothing else is safe in a
// signal handler. The first signal is kept; a second one of any kind changes nothing.
#include "core/Interruption.h"

#include <atomic>
#include <csignal>

namespace qelta {

namespace {

std::atomic<int> received{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void record(int signal) {
    int none = 0;
    received.compare_exchange_strong(none, signal);
}

} // namespace

Interrupted::Interrupted(int signal)
    : Error(QStringLiteral("interrupted (%1)").arg(signalName(signal)))
    , signal_(signal) {}

void catchInterruptions(std::initializer_list<int> numbers) {
    struct sigaction action {};
    action.sa_handler = record;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : numbers)
        ::sigaction(signal, &action, nullptr);
}

void catchInterruptions() {
    catchInterruptions({SIGINT, SIGTERM, SIGHUP, SIGQUIT});
}

int interruption() {
    return received.load();
}

void throwIfInterrupted() {
    if (const int signal = interruption())
        throw Interrupted(signal);
}

QString signalName(int signal) {
    switch (signal) {
    case SIGINT: return QStringLiteral("SIGINT");
    case SIGTERM: return QStringLiteral("SIGTERM");
    case SIGHUP: return QStringLiteral("SIGHUP");
    case SIGQUIT: return QStringLiteral("SIGQUIT");
    default: return QStringLiteral("signal %1").arg(signal);
    }
}

} // namespace qelta
