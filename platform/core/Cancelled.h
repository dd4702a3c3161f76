// Cancelled: a run the operator stopped (the progress display's "Cancelar"), or a signal through
// the same path: the database statement under way was interrupted, or the layout or the printing
// stopped. It is an abort, silent like every other, since stopping is no failure.
#pragma once

#include "core/Errors.h"

namespace qelta {

class Cancelled : public Abort {
public:
    Cancelled();
    ~Cancelled() override;
};

} // namespace qelta
