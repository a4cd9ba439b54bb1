#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace ql {

/// A process-wide stream of notification payload texts. A replaying stream hands its most recent
/// payload to each new subscriber at once, then each later one; a broadcast stream only later ones.
class NotificationTapStream {
public:
    using Listener = std::function<void(const QString&)>;

    /// Ends the subscription when destroyed or reset.
    class Subscription {
    public:
        Subscription() = default;
        Subscription(std::weak_ptr<std::map<std::uint64_t, Listener>> listeners, std::uint64_t id)
            : m_listeners(std::move(listeners)), m_id(id)
        {
        }
        Subscription(Subscription&& other) noexcept { *this = std::move(other); }
        Subscription& operator=(Subscription&& other) noexcept;
        ~Subscription() { cancel(); }
        void cancel();

    private:
        std::weak_ptr<std::map<std::uint64_t, Listener>> m_listeners;
        std::uint64_t m_id = 0;
    };

    explicit NotificationTapStream(bool replaysLatest) : m_replays(replaysLatest) {}

    [[nodiscard]] Subscription subscribe(Listener listener);
    void add(const QString& payload);
    std::optional<QString> latest() const { return m_latest; }

private:
    bool m_replays;
    std::optional<QString> m_latest;
    std::uint64_t m_nextId = 1;
    std::shared_ptr<std::map<std::uint64_t, Listener>> m_listeners =
        std::make_shared<std::map<std::uint64_t, Listener>>();
};

/// Every tapped payload; keeps the most recent one for later subscribers.
NotificationTapStream& selectNotificationSubject();
/// Every tapped payload, without replay.
NotificationTapStream& selectNotificationStream();

} // namespace ql
