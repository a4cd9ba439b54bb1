#pragma once

#include "kernel/providers/provider.h"

#include <chrono>
#include <functional>
#include <memory>

namespace ql {

class Clock;
class Debouncer;

/// Merges bursts of notifications: each call counts and restarts a one-second wait; when the wait ends,
/// fewer than two calls run the last call's single action, more run its digest action with the count.
/// The count then starts again at 0.
class DesktopNotificationDigestProvider {
public:
    static constexpr std::chrono::seconds kWindow {1};

    explicit DesktopNotificationDigestProvider(Clock& clock);
    ~DesktopNotificationDigestProvider();

    void tryConsolidateNotifications(std::function<void()> showSingle, std::function<void(int)> showDigest);

    int pendingCount() const { return m_count; }

private:
    int m_count = 0;
    std::unique_ptr<Debouncer> m_timer;
};

/// Made at its first read, never rebuilt.
extern const Provider<std::shared_ptr<DesktopNotificationDigestProvider>> desktopNotificationDigestProvider;

} // namespace ql
