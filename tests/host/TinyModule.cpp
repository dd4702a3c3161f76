// A stand-in for the module library with the same entry points, built once whole and once without
// each of LibExit and the report entry, so the host's loader can be tried on a library that lacks one.
extern "C" __attribute__((visibility("default"))) void DBSync(void*, void*, void*) {}
#ifndef TINY_MODULE_WITHOUT_REPORT
extern "C" __attribute__((visibility("default"))) void
Ex_F_REstoqueFisicoValorizadoLumbari(void*, bool) {}
#endif
#ifndef TINY_MODULE_WITHOUT_LIBEXIT
extern "C" __attribute__((visibility("default"))) void LibExit() {}
#endif
