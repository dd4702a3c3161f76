// Out-of-line anchor, so that a cancel thrown in one shared library is caught by type in another.
#include "core/Cancelled.h"

namespace qelta {

Cancelled::Cancelled() = default;
Cancelled::~Cancelled() = default;

} // namespace qelta
