#pragma once

// Opening the running Escortline journey from a notification or a push.

#include "kernel/providers/provider.h"

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>

namespace ql::safety {

/// Shows the running journey's page: while a journey runs and "/safety/escortline_active" is not the
/// current location, `gotoRunningEscortline`; otherwise nothing.
using OpenRunningEscortline = std::function<QCoro::Task<void>(Ref)>;
extern const Provider<OpenRunningEscortline> openRunningEscortlineProvider;

/// The wait of a push that asks for the running journey.
inline constexpr std::chrono::seconds kRunningEscortlineDelay {2};

/// Waits `kRunningEscortlineDelay` of the app's clock when `delayed`, then runs the function of
/// `openRunningEscortlineProvider`.
QCoro::Task<void> openRunningEscortline(Ref ref, bool delayed);

} // namespace ql::safety
