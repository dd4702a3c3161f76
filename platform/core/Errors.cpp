// Out-of-line anchor for the error types, so their type information lives in one library and
// exceptions thrown in one shared library are caught by type in another.
#include "core/Errors.h"

namespace qelta {
Error::~Error() = default;

QString messageOf(const std::exception& error)
{
    const auto* ours = dynamic_cast<const Error*>(&error);
    return ours ? ours->message() : QString::fromUtf8(error.what());
}
}
