#pragma once

#include "kernel/async/retry.h"
#include "kernel/providers/provider.h"
#include "kernel/providers/ref.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace ql::app {

/// What the start-up task runs: one attempt of the start-up steps, what a discarded task does (the
/// owner of the container invalidates the services the next task must build anew, in order) and the
/// back-off's clock and random source.
struct StartupConfig {
    std::function<QCoro::Task<void>(Ref)> attempt;
    std::function<void()> discard;
    std::reference_wrapper<Clock> clock = Clock::system();
    std::reference_wrapper<RandomSource> random = RandomSource::system();
};

/// The start-up configuration; the app installs the real steps with an override, tests their own.
extern const Provider<std::shared_ptr<const StartupConfig>> startupConfigProvider;

/// The start-up task: at most 8 attempts with exponential back-off (only recoverable failures are tried
/// again). Invalidating it discards the running instance: its disposed flag is set, `discard` runs,
/// and any attempt it still starts does nothing.
extern const FutureProvider<void> appStartupProvider;

/// The cause the start-up's latest failed attempt names (a missing or locked keyring, a full data
/// folder), shown under the start-up screen's trouble text; empty when it named none or the attempt
/// succeeded.
extern const StateProvider<QString> startupTroubleProvider;

/// The cause a failed attempt names: the keyring trouble or the full data folder behind it; empty for
/// any other failure.
QString startupTroubleText(const std::exception_ptr& failure);

/// The retry settings of the start-up task.
RetryOptions startupRetryOptions(const StartupConfig& config);

} // namespace ql::app
