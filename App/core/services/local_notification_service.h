#pragma once

#include "kernel/providers/provider.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

namespace ql {

/// The local-notification service: desktop notifications of alerts, digests and journeys. `init`
/// prepares the notification client; this build has nothing to prepare yet, so it succeeds.
class LocalNotificationService {
public:
    explicit LocalNotificationService(Ref ref);
    virtual ~LocalNotificationService() = default;

    /// Readies the notification client and routes taps to the app. A failure reaches the caller.
    QCoro::Task<void> init();
    bool initialized() const { return m_initialized; }

    /// Shows the journey check-in notification. Desktop notifications arrive with their feature; until
    /// then it shows nothing.
    virtual QCoro::Task<void> showNotificationForSafety(QString title, QString body);

private:
    Ref m_ref;
    bool m_initialized = false;
};

/// The local-notification service after its `init`. A failed initialisation is held until the start-up
/// task invalidates the provider.
extern const FutureProvider<std::shared_ptr<LocalNotificationService>> localNotificationsServiceProvider;

} // namespace ql
