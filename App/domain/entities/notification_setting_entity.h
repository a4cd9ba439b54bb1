#pragma once

#include "data/models/device_models.h"

#include <QString>

#include <optional>

namespace ql::data {

/// The member's alert sounds as the notification-settings page works with them: the tone of
/// high-priority alerts, of other alerts (may be absent) and of critical alerts.
struct NotificationSettingEntity {
    QString prioritySound;
    std::optional<QString> nonPrioritySound;
    QString criticalSound;

    /// The text standing for a priority or critical tone that neither the managed values nor the server name.
    static QString defaultSound() { return QStringLiteral("default"); }

    /// From the server's record; the managed "prioritySound" and "criticalSound" win over the record's
    /// first and third tone.
    static NotificationSettingEntity fromModel(const NotificationSettingModel& model,
                                               const std::optional<QString>& managedPrioritySound = std::nullopt,
                                               const std::optional<QString>& managedCriticalSound = std::nullopt);

    friend bool operator==(const NotificationSettingEntity&, const NotificationSettingEntity&) = default;
};

} // namespace ql::data
