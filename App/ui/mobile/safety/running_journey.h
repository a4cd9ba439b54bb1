#pragma once

// Opening the running Escortline journey from a notification or a push.

#include "core/services/service_hooks.h"
#include "kernel/providers/provider.h"

#include <qcoro/qcorotask.h>

namespace ql::safety {

/// Shows the running journey's page: while a journey runs and "/safety/escortline_active" is not the
/// current location, `gotoRunningEscortline`; otherwise nothing. The app's wiring puts it in
/// `openRunningEscortlineProvider`.
QCoro::Task<void> showRunningEscortline(Ref ref);

} // namespace ql::safety
