#pragma once

#include "core/services/notification_tap_stream.h"
#include "kernel/providers/provider.h"

#include <QMetaObject>
#include <QString>

#include <qcoro/qcorotask.h>

namespace ql {

/// Turns one tapped payload into an action: "escortlineCheckIn" opens the running journey, a digest
/// clears the inbox selection, selects the communications tab and goes to "/home" (the inbox list), an alert notification (both
/// "accountId" and "messageId") opens the alert when "accountId" is the current account's. A chat notification's payload
/// ({"data", "_ts"}) goes to the chat push handler alone. Payloads that are not JSON objects (the
/// journey's) are left to their own listener.
QCoro::Task<void> handleNotificationTap(Ref ref, QString payload);

/// Subscribes `handleNotificationTap` to `selectNotificationSubject` (a tap nobody heard yet is handled
/// at once); the handler runs until the connection is disconnected.
[[nodiscard]] QMetaObject::Connection listenToNotificationTaps(Ref ref);

} // namespace ql
