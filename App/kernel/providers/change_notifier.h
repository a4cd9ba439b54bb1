#pragma once

#include "kernel/providers/provider.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace ql {

/// An object that tells its listeners "something changed" without carrying a new value: every
/// notifyListeners() calls them synchronously in registration order.
class ChangeNotifier {
public:
    using ListenerId = std::uint64_t;

    ChangeNotifier() = default;
    virtual ~ChangeNotifier() = default;
    ChangeNotifier(const ChangeNotifier&) = delete;
    ChangeNotifier& operator=(const ChangeNotifier&) = delete;

    ListenerId addListener(std::function<void()> listener)
    {
        const ListenerId id = ++m_nextId;
        m_listeners.emplace(id, std::move(listener));
        return id;
    }
    void removeListener(ListenerId id) { m_listeners.erase(id); }
    bool hasListeners() const { return !m_listeners.empty(); }

    /// Calls every listener registered now; one removed by an earlier listener is skipped.
    void notifyListeners()
    {
        std::vector<ListenerId> ids;
        ids.reserve(m_listeners.size());
        for (const auto& entry : m_listeners)
            ids.push_back(entry.first);
        for (ListenerId id : ids) {
            auto it = m_listeners.find(id);
            if (it == m_listeners.end())
                continue;
            auto listener = it->second; // may remove itself
            listener();
        }
    }

private:
    std::map<ListenerId, std::function<void()>> m_listeners; // ids grow: map order = registration order
    ListenerId m_nextId = 0;
};

namespace detail {
template<typename N>
class ChangeNotifierNode final : public TypedNode<std::shared_ptr<N>> {
public:
    using Create = std::function<std::shared_ptr<N>(Ref&)>;

    explicit ChangeNotifierNode(Create create) : m_create(std::move(create)) {}

    void build(Ref& ref, const std::shared_ptr<RefState>& state) override
    {
        try {
            std::shared_ptr<N> made = m_create(ref);
            if (!made)
                throw NullError(this->name + " created no change notifier");
            m_id = made->addListener([this, weak = std::weak_ptr<RefState>(state)] {
                auto live = weak.lock();
                if (!live || !live->alive)
                    return;
                m_notified = true;
                notifyReplaced(*live);
            });
            m_notifier = made;
            this->value = std::move(made);
        } catch (...) {
            this->failure = std::current_exception();
        }
    }

    /// After a notification the value is the same object: tell the listeners anyway.
    void tellListeners() override
    {
        if (!std::exchange(m_notified, false)) {
            TypedNode<std::shared_ptr<N>>::tellListeners();
            return;
        }
        this->previous.reset();
        if (!this->value)
            return;
        const std::shared_ptr<N> current = *this->value;
        std::vector<std::uint64_t> ids;
        for (const auto& entry : this->listeners)
            ids.push_back(entry.first);
        for (std::uint64_t id : ids) {
            auto it = this->listeners.find(id);
            if (it == this->listeners.end())
                continue;
            auto listener = it->second;
            try {
                listener(current, current);
            } catch (...) {
                reportCallbackFailure(this->name, "listener", std::current_exception());
            }
        }
    }

    void detach() override
    {
        if (auto notifier = m_notifier.lock())
            notifier->removeListener(m_id);
        m_notifier.reset();
    }

private:
    Create m_create;
    std::weak_ptr<N> m_notifier;
    ChangeNotifier::ListenerId m_id = 0;
    bool m_notified = false;
};
} // namespace detail

/// A provider whose value is a long-lived `ChangeNotifier` subclass `N` (held by shared pointer).
/// Every notifyListeners() of that object counts as a change although the object stays the same:
/// providers that watch it are invalidated and rebuilt, and its listeners are called.
template<typename N>
class ChangeNotifierProvider : public ProviderBase {
public:
    using Value = std::shared_ptr<N>;
    using Create = std::function<std::shared_ptr<N>(Ref&)>;

    ChangeNotifierProvider(std::string name, Create create, Lifetime lifetime = Lifetime::KeepAlive)
        : ProviderBase(std::move(name), lifetime, nodes(std::move(create)), {})
    {
    }

    Override overrideWith(Create create) const { return overrideWithNode(nodes(std::move(create))); }

private:
    static MakeNode nodes(Create create)
    {
        return [create = std::move(create)]() -> std::unique_ptr<detail::Node> {
            return std::make_unique<detail::ChangeNotifierNode<N>>(create);
        };
    }
};

} // namespace ql
