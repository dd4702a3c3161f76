// The module library's start-up when the host loads it.
#include "module/Module.h"

namespace {
__attribute__((constructor)) void onLibraryLoad() {
    // An exception here would end the host inside dlopen.
    qelta::module::startUpOnLoad();
}
} // namespace
