// Interruption: the signals that end a command's run early (SIGINT, SIGTERM, SIGHUP, SIGQUIT),
// recorded by a handler that does nothing else, and looked at by the run at its own safe points
// (after a page, a row, a step). A run that finds one stops there, leaves no output behind and
// ends with status 128 + the signal's number (runProgram prints "<program>: interrupted (SIGINT)").
#pragma once

#include "core/Errors.h"

#include <initializer_list>

namespace qelta {

// Thrown at a safe point after a signal arrived.
class Interrupted : public Error {
public:
    explicit Interrupted(int signal);
    int signal() const { return signal_; }
    int status() const { return 128 + signal_; }

private:
    int signal_;
};

// Installs the recording handler for `numbers` (replacing their default action of ending the
// process at once).
void catchInterruptions(std::initializer_list<int> numbers);
void catchInterruptions(); // SIGINT, SIGTERM, SIGHUP and SIGQUIT

// The first signal recorded, 0 while none arrived.
int interruption();

// Throws Interrupted once a signal was recorded.
void throwIfInterrupted();

// "SIGINT", "SIGTERM", ...: the usual name of a signal.
QString signalName(int signal);

} // namespace qelta
