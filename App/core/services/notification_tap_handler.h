#pragma once

#include "core/services/notification_tap_stream.h"
#include "kernel/providers/provider.h"

#include <QString>

#include <qcoro/qcorotask.h>

namespace ql {

/// Turns one tapped payload into an action: a digest selects the communications tab and goes to
/// "/home"; an alert notification (both "accountId" and "messageId") opens the alert. Payloads that are
/// not JSON objects (the journey's) and chat payloads ({"data", "_ts"}) are left to their own listeners.
QCoro::Task<void> handleNotificationTap(Ref ref, QString payload);

/// Subscribes `handleNotificationTap` to `selectNotificationSubject` (the most recent tap is handled at
/// once); the handler runs while the subscription lives.
[[nodiscard]] NotificationTapStream::Subscription listenToNotificationTaps(Ref ref);

} // namespace ql
