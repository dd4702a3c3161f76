// Loading the module library. A library that lacks an entry point is refused by name before the
// host calls anything in it: a null function pointer would take the host down.
#include "ModuleLibrary.h"

#include "core/Errors.h"

#include <dlfcn.h>

namespace host {

namespace {

template <typename F> F lookUp(void* handle, const QString& path, const char* name) {
    dlerror();
    void* address = dlsym(handle, name);
    if (!address)
        throw qelta::Error(
            QStringLiteral("The module library %1 has no entry point %2; it cannot be used")
                .arg(path, QLatin1String(name)));
    return reinterpret_cast<F>(address);
}

} // namespace

ModuleLibrary::ModuleLibrary(const QString& path) {
    handle_ = dlopen(path.toUtf8().constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_)
        throw qelta::Error(QStringLiteral("Cannot load the module library: %1")
                               .arg(QString::fromLocal8Bit(dlerror())));
    try {
        entryPoints_.dbSync = lookUp<decltype(entryPoints_.dbSync)>(handle_, path, "DBSync");
        entryPoints_.report = lookUp<decltype(entryPoints_.report)>(
            handle_, path, "Ex_F_REstoqueFisicoValorizadoLumbari");
        entryPoints_.libExit =
            lookUp<decltype(entryPoints_.libExit)>(handle_, path, "LibExit");
    } catch (...) {
        dlclose(handle_);
        throw;
    }
}

ModuleLibrary::~ModuleLibrary() {
    dlclose(handle_);
}

} // namespace host
