/*
 * Hands each added payload to the connected listeners and, in the keeping stream, holds one that
 * came while nobody was connected until the next subscribe.
 */
#include "core/services/notification_tap_stream.h"

#include <QMetaMethod>

namespace ql {

QMetaObject::Connection NotificationTapStream::subscribe(Listener listener)
{
    if (std::optional<QString> unheard = std::exchange(m_pending, std::nullopt))
        listener(*unheard);
    return connect(this, &NotificationTapStream::payloadAdded, this, std::move(listener));
}

void NotificationTapStream::add(const QString& payload)
{
    // Tested before the emit; a second unheard payload replaces the first, so at most one waits.
    if (m_keeps && !isSignalConnected(QMetaMethod::fromSignal(&NotificationTapStream::payloadAdded)))
        m_pending = payload;
    Q_EMIT payloadAdded(payload);
}

NotificationTapStream& selectNotificationSubject()
{
    static NotificationTapStream stream(true);
    return stream;
}

NotificationTapStream& selectNotificationStream()
{
    static NotificationTapStream stream(false);
    return stream;
}

} // namespace ql
