/*
 * Holds the two decisions of the retry loop: how long to wait and whether a failure qualifies.
 */
#include "kernel/async/retry.h"

#include "kernel/errors.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace ql::detail {

namespace {

// The back-off stops doubling here, so that any number of attempts stays finite.
constexpr int maxExponent = 31;

} // namespace

std::chrono::milliseconds retryDelay(const RetryOptions& options, int failedAttempts, double u)
{
    const int exponent = std::clamp(failedAttempts, 0, maxExponent);
    // With factor 0.25 this runs from 0.75 to just under 1.25; a 200 ms base after one failure
    // gives 300 to 500 ms.
    const double jitter = 1.0 + options.randomizationFactor * (2.0 * u - 1.0);
    const double delay = static_cast<double>(options.delayFactor.count()) * std::ldexp(1.0, exponent) * jitter;
    const double capped = std::clamp(delay, 0.0, static_cast<double>(options.maxDelay.count()));
    return std::chrono::milliseconds(std::llround(capped));
}

bool shouldRetry(const RetryOptions& options, const std::exception_ptr& failure)
{
    try {
        // Rethrown to learn its type; logic errors are refused before `retryIf` is asked.
        std::rethrow_exception(failure);
    } catch (const std::logic_error&) {
        return false;
    } catch (...) {
    }
    return options.retryIf ? options.retryIf(failure) : isRecoverable(failure);
}

} // namespace ql::detail
