#pragma once

// The member's alert sounds: kept on the server as contact preferences, overridden by managed values.

#include "domain/entities/notification_setting_entity.h"
#include "kernel/providers/provider_container.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <functional>
#include <vector>

namespace ql::settings {

/// Which sound a choice is for.
enum class ListType { priority, nonPriority, critical };

/// The member's sounds: the managed "prioritySound" / "criticalSound", else the server's value, else
/// "default"; the non-priority sound as the server sent it. Kept for the run once read, fetched again
/// after an invalidation.
extern const FutureProvider<data::NotificationSettingEntity> getNotificationSettingsProvider;

/// One entry of the sound table: the value the server keeps and its label's `L10n` key.
struct Sound {
    QString value;
    QString labelKey;
};

/// The nine sounds in their order, "None" last.
const QList<Sound>& soundTable();
/// The choices for a kind: all nine for the priority sound, the first eight (no "None") otherwise.
QList<Sound> soundChoices(ListType type);
/// The label key of a stored value; `defaultRing` for a value the table does not know.
QString soundLabelKey(const QString& value);
/// "prioritySound", "nonPrioritySound" or "criticalSound".
QString preferenceName(ListType type);

/// Saves one sound: `setUpdating(true)`, PATCH "/contacts/preferences" with that one member, invalidate
/// `getNotificationSettingsProvider` (only after a successful PATCH), `setUpdating(false)` whatever
/// happened; a failure is passed on.
QCoro::Task<void> updateSound(Ref ref, QString preference, QString value, std::function<void(bool)> setUpdating);

/// The alert-sound page (`NotificationSettingPage.qml`): the two rows' labels, the dialog's choices and
/// the overlay. It follows the sounds while it exists.
class NotificationSettingsState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    /// True once sounds were delivered.
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
    /// True when the first load failed: the page shows the failed-content placeholder.
    Q_PROPERTY(bool failed READ failed NOTIFY changed)
    /// True while a choice is saved or the sounds are fetched again after it.
    Q_PROPERTY(bool updating READ updating NOTIFY changed)
    Q_PROPERTY(QString prioritySound READ prioritySound NOTIFY changed)
    Q_PROPERTY(QString criticalSound READ criticalSound NOTIFY changed)

public:
    explicit NotificationSettingsState(QObject* parent = nullptr);
    /// With a container of its own (tests).
    explicit NotificationSettingsState(ProviderContainer& container, QObject* parent = nullptr);
    ~NotificationSettingsState() override;

    bool loaded() const { return m_entity.has_value(); }
    bool failed() const { return m_failed; }
    bool updating() const { return m_updating || (m_entity && m_reloading); }
    QString prioritySound() const { return m_entity ? m_entity->prioritySound : QString(); }
    QString criticalSound() const { return m_entity ? m_entity->criticalSound : QString(); }

    /// The label key of a stored value (`soundLabelKey`).
    Q_INVOKABLE QString labelKey(const QString& value) const { return soundLabelKey(value); }
    /// The dialog's entries for "priority" or "critical": maps of value and labelKey.
    Q_INVOKABLE QVariantList choices(const QString& kind) const;
    /// Saves `value` for "priority" or "critical" unless it is the current one; the caller closes its
    /// dialog at once. A failure goes on to the uncaught-error handler.
    Q_INVOKABLE void choose(const QString& kind, const QString& value);

Q_SIGNALS:
    void changed();

private:
    void follow();
    void recompute();

    ProviderContainer* m_container = nullptr;
    std::optional<data::NotificationSettingEntity> m_entity;
    bool m_failed = false;
    bool m_updating = false;
    bool m_reloading = false;
    bool m_reported = false;
    std::vector<Subscription> m_subscriptions;
};

} // namespace ql::settings
