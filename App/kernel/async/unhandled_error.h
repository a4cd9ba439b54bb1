#pragma once

#include <exception>
#include <functional>

namespace ql {

/// Receives every failure that escapes a fire-and-forget coroutine.
using UnhandledErrorHandler = std::function<void(std::exception_ptr)>;

/// Installs the one process-wide handler and returns the previous one. An empty handler restores the
/// default, which writes the failure to qWarning under the tag "UnderlyingPlatformError".
UnhandledErrorHandler setUnhandledErrorHandler(UnhandledErrorHandler handler);

/// Hands `failure` to the current handler. Never throws: a handler that throws is reported by the
/// default writer instead.
void reportUnhandledError(std::exception_ptr failure) noexcept;

} // namespace ql
