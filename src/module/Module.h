// The module library's exported functions, called by the host with C linkage:
//   DBSync(unused, handle, unused)  hands the host's open database session to the module;
//   Ex_F_REstoqueFisicoValorizadoLumbari(unused, modal)  opens the report window;
//   LibExit()  frees the shared instances before the host unloads the library.
// Start-up (LibInit) runs when the library is loaded; a program that links the module in runs it
// itself once its Qt application exists. A start-up that fails while the library is loaded is
// recorded, never thrown into the host's dlopen: DBSync and the report entry then show it in the
// plain error box and do nothing else, and LibExit frees what was made. Other errors of DBSync
// reach the host as exceptions derived from qelta::Error (the host is C++ and shares the
// platform libraries), among them a DBSync after LibExit.
#pragma once

#define QELTA_EXPORT extern "C" __attribute__((visibility("default")))

QELTA_EXPORT void DBSync(void* unused1, void* handle, void* unused3);
QELTA_EXPORT void Ex_F_REstoqueFisicoValorizadoLumbari(void* unused, bool Modal);
QELTA_EXPORT void LibExit();

namespace qelta::module {
// Creates the Qt application when there is none, registers the plant driver when the host brought
// no database driver, creates the shared instances in their order and sets the short date format.
void LibInit();
// LibInit as the library's load runs it: whatever it throws is recorded for the entries.
void startUpOnLoad() noexcept;
} // namespace qelta::module
