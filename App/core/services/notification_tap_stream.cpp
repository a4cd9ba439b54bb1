#include "core/services/notification_tap_stream.h"

#include <vector>

namespace ql {

NotificationTapStream::Subscription& NotificationTapStream::Subscription::operator=(Subscription&& other) noexcept
{
    if (this != &other) {
        cancel();
        m_listeners = std::move(other.m_listeners);
        m_id = std::exchange(other.m_id, 0);
    }
    return *this;
}

void NotificationTapStream::Subscription::cancel()
{
    if (auto listeners = m_listeners.lock())
        listeners->erase(m_id);
    m_listeners.reset();
}

NotificationTapStream::Subscription NotificationTapStream::subscribe(Listener listener)
{
    const std::uint64_t id = m_nextId++;
    m_listeners->emplace(id, listener);
    if (m_replays && m_latest)
        listener(*m_latest);
    return Subscription(m_listeners, id);
}

void NotificationTapStream::add(const QString& payload)
{
    if (m_replays)
        m_latest = payload;
    std::vector<std::uint64_t> ids;
    for (const auto& entry : *m_listeners)
        ids.push_back(entry.first);
    for (std::uint64_t id : ids) {
        const auto found = m_listeners->find(id);
        if (found == m_listeners->end())
            continue; // cancelled by an earlier listener
        const Listener listener = found->second;
        listener(payload);
    }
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
