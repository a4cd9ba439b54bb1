#pragma once

#include "kernel/clock.h"
#include "kernel/providers/provider.h"

namespace ql {

/// The clock of the run, as a provider; tests override it with a FakeClock.
inline const Provider<Clock*> clockProvider("clockProvider", [](Ref&) { return &Clock::system(); });

} // namespace ql
