// The module library's start-up when the host loads it.
#include "module/Module.h"

namespace {
__attribute__((constructor)) void onLibraryLoad() {
    qelta::module::LibInit();
}
} // namespace
