#pragma once

#include "domain/entities/message_detail_entity.h"
#include "kernel/providers/provider.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace ql {
class ProviderContainer;
class RandomSource;
} // namespace ql

namespace ql::support {

/// The first alert of the member's inbox ("FIND_BY_DEFAULT", time 0), or none; disposed when unused.
extern const FutureProvider<std::optional<data::MessageDetailEntityPtr>> getDemoMessageProvider;

/// What the demonstrations do with an alert: show it as a desktop notification, and open it as the
/// message opener opens a real one.
class DemoAlertActions {
public:
    virtual ~DemoAlertActions() = default;
    virtual QCoro::Task<void> notify(int id, QString title, QString body) = 0;
    virtual QCoro::Task<void> open(QString messageId, bool highPriority, bool imminentThreat) = 0;
};

/// The app's notification service and message opener.
extern const Provider<std::shared_ptr<DemoAlertActions>> demoAlertActionsProvider;

/// A desktop notification of the alert: a random id from 0 to 9999, its title and body (empty when
/// absent), no payload.
QCoro::Task<void> demoNotification(ProviderContainer* container, data::MessageDetailEntityPtr message, RandomSource* random);

/// Hides the main window, waits 3 seconds on the run's clock, then opens the alert: as a high-priority
/// alert, or as an imminent threat.
QCoro::Task<void> demoOpen(ProviderContainer* container, QString messageId, bool imminentThreat);

} // namespace ql::support
