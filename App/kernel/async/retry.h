#pragma once

#include "kernel/clock.h"
#include "kernel/random_source.h"

#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <functional>
#include <type_traits>

namespace ql {

/// How `retry` repeats a failing attempt. Before attempt n + 1 (after n failures) it waits
/// delayFactor × 2^n × (1 + randomizationFactor × (2u − 1)), u drawn from `random`, at most `maxDelay`.
struct RetryOptions {
    /// At least one attempt is always made.
    int maxAttempts = 8;
    std::chrono::milliseconds delayFactor {200};
    double randomizationFactor = 0.25;
    std::chrono::milliseconds maxDelay {30'000};
    /// Which failures are tried again (empty: the recoverable ones). Programming errors (ql::Error and
    /// the rest of std::logic_error) never are, whatever this says.
    std::function<bool(const std::exception_ptr&)> retryIf = {};
    /// Called with each failure that will be tried again, before the wait.
    std::function<void(const std::exception_ptr&)> onRetry = {};
    std::reference_wrapper<Clock> clock = Clock::system();
    std::reference_wrapper<RandomSource> random = RandomSource::system();
};

namespace detail {

/// The wait before the next attempt after `failedAttempts` failures, with `u` in [0, 1).
std::chrono::milliseconds retryDelay(const RetryOptions& options, int failedAttempts, double u);

/// Whether `failure` may be tried again under `options` (attempts left aside).
bool shouldRetry(const RetryOptions& options, const std::exception_ptr& failure);

} // namespace detail

/// Runs `attempt` until it succeeds, a failure is not to be retried, or `maxAttempts` have failed,
/// waiting with exponential back-off in between. The last failure propagates unchanged.
template<typename T>
QCoro::Task<T> retry(std::function<QCoro::Task<T>()> attempt, RetryOptions options = {})
{
    for (int failed = 0;; ++failed) {
        std::exception_ptr failure;
        try {
            if constexpr (std::is_void_v<T>) {
                co_await attempt();
                co_return;
            } else {
                co_return co_await attempt();
            }
        } catch (...) {
            failure = std::current_exception();
        }
        if (failed + 1 >= options.maxAttempts || !detail::shouldRetry(options, failure))
            std::rethrow_exception(failure);
        if (options.onRetry)
            options.onRetry(failure);
        const double u = options.random.get().nextDouble();
        co_await options.clock.get().sleep(detail::retryDelay(options, failed + 1, u));
    }
}

} // namespace ql
