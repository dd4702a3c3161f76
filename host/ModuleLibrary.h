// The module library as the host loads it at run time: opened with dlopen, every entry point
// looked up and checked before any is called, closed again when the host is done with it.
#pragma once

#include <QString>

namespace host {

struct ModuleEntryPoints {
    void (*dbSync)(void*, void*, void*) = nullptr;
    void (*report)(void*, bool) = nullptr;
    void (*libExit)() = nullptr;
};

class ModuleLibrary {
public:
    // Throws qelta::Error naming the file when it cannot be loaded, or the entry point it lacks.
    explicit ModuleLibrary(const QString& path);
    ~ModuleLibrary();
    ModuleLibrary(const ModuleLibrary&) = delete;
    ModuleLibrary& operator=(const ModuleLibrary&) = delete;

    const ModuleEntryPoints& entryPoints() const { return entryPoints_; }

private:
    void* handle_ = nullptr;
    ModuleEntryPoints entryPoints_;
};

} // namespace host
