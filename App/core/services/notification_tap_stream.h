#pragma once

#include <QMetaObject>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace ql {

/// A process-wide stream of notification payload texts. A listener hears every later payload until its
/// connection is disconnected. A keeping stream also holds a payload that came while nobody listened and
/// hands it to the next listener that subscribes, once: a tap before the app listened is not lost, and a
/// tap that was handled is never handled again by a later listener.
class NotificationTapStream : public QObject {
    Q_OBJECT
public:
    using Listener = std::function<void(const QString&)>;

    explicit NotificationTapStream(bool keepsUnheard) : m_keeps(keepsUnheard) {}

    [[nodiscard]] QMetaObject::Connection subscribe(Listener listener);
    void add(const QString& payload);
    /// The payload waiting for a listener, if any.
    const std::optional<QString>& pending() const { return m_pending; }

Q_SIGNALS:
    void payloadAdded(const QString& payload);

private:
    bool m_keeps;
    std::optional<QString> m_pending;
};

/// Every tapped payload; keeps one that nobody heard for the next listener.
NotificationTapStream& selectNotificationSubject();
/// Every tapped payload, without keeping any.
NotificationTapStream& selectNotificationStream();

} // namespace ql
