#pragma once

#include "kernel/providers/provider.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <vector>

namespace ql {

/// A listener registration; destroying it (or close()) unsubscribes. Harmless after the container went.
class Subscription {
public:
    Subscription() = default;
    Subscription(Subscription&& other) noexcept;
    Subscription& operator=(Subscription&& other) noexcept;
    ~Subscription();

    void close();
    bool active() const { return !m_token.expired(); }

private:
    friend class ProviderContainer;
    Subscription(ProviderContainer* container, std::weak_ptr<void> token, detail::ProviderKey key, std::uint64_t id);

    ProviderContainer* m_container = nullptr;
    std::weak_ptr<void> m_token;
    detail::ProviderKey m_key;
    std::uint64_t m_id = 0;
};

/// The one place where provider state lives (one UI thread, no locks).
///
/// - A provider is created on its first read. A watching provider is invalidated when what it watches
///   is invalidated or changes, and rebuilt lazily at its next read; a provider that has listeners is
///   rebuilt at once, so its listeners hear of the change.
/// - invalidate() runs the dispose hooks of the provider and of everything that watches it, once.
/// - An auto-dispose provider is destroyed when its last listener or watcher goes; one that was only
///   read is checked once the event loop runs again.
/// - A failure of a create function is held and rethrown on every read until the provider is
///   invalidated. Reading a provider while it is being built (a cycle) throws StateError.
/// - Lifetime: the container keeps each value until its build is disposed; readers get copies, so a
///   service held as std::shared_ptr lives on while a reader still holds it. Destroying the container
///   disposes every build in reverse order of completion (watchers before what they watch).
class ProviderContainer {
public:
    explicit ProviderContainer(std::vector<Override> overrides = {});
    ~ProviderContainer();
    ProviderContainer(const ProviderContainer&) = delete;
    ProviderContainer& operator=(const ProviderContainer&) = delete;

    template<typename P>
    typename P::Value read(const P& provider);

    /// Calls `listener(previous, next)` on each change of the provider's value; with `fireImmediately`
    /// also once now (previous empty). Listening keeps an auto-dispose provider alive. A rebuild that
    /// fails is not a change: the failure is held and rethrown by read().
    template<typename P>
    Subscription listen(const P& provider, typename detail::TypedNode<typename P::Value>::Listener listener,
                        bool fireImmediately = false);

    /// The result of a future provider once it is loaded; its held failure is rethrown.
    template<typename T>
    QCoro::Task<T> future(const FutureProvider<T>& provider);

    template<typename N>
    std::shared_ptr<N> notifier(const NotifierProvider<N>& provider);

    void invalidate(const ProviderBase& provider);

    /// Invalidates the provider and reads it again.
    template<typename P>
    typename P::Value refresh(const P& provider)
    {
        invalidate(provider);
        return read(provider);
    }

    /// Whether the provider has a current build in this container.
    bool exists(const ProviderBase& provider) const;

private:
    friend class Ref;
    friend class Subscription;
    friend void detail::notifyReplaced(detail::RefState& state);

    /// Defers the graph's follow-up work (eager rebuilds, auto-disposal) to the end of the outermost
    /// operation, so that no node is destroyed while a caller still works on it.
    class Batch {
    public:
        explicit Batch(ProviderContainer& container) : m_container(container) { ++m_container.m_depth; }
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        ProviderContainer& m_container;
    };

    template<typename V>
    static detail::TypedNode<V>& typed(detail::Node& node)
    {
        return static_cast<detail::TypedNode<V>&>(node);
    }

    detail::Node& nodeFor(const ProviderBase& provider);
    detail::Node* find(const detail::ProviderKey& key) const;
    void build(detail::Node& node);
    void addWatch(detail::Node& watcher, detail::Node& watched, bool rebuildsOnly);
    void markStale(detail::Node& node);
    void invalidateDependants(detail::Node& node, bool valueChangeOnly);
    void disposeBuild(detail::Node& node);
    void noteIfUnused(detail::Node& node);
    void checkUnusedLater(detail::Node& node);
    void valueReplaced(detail::Node& node);
    void unlisten(const detail::ProviderKey& key, std::uint64_t id);
    std::uint64_t nextListenerId();
    void flush();

    template<typename T>
    std::shared_ptr<detail::FutureCell<detail::Stored<T>>> cellOf(const FutureProvider<T>& provider, detail::Node* watcher);

    std::map<detail::ProviderKey, std::shared_ptr<const detail::Definition>> m_overrides;
    std::map<detail::ProviderKey, std::unique_ptr<detail::Node>> m_nodes;
    std::vector<detail::Node*> m_building;
    std::deque<detail::ProviderKey> m_pendingRebuilds;
    std::deque<detail::ProviderKey> m_unused;
    std::shared_ptr<int> m_token = std::make_shared<int>(0);
    std::uint64_t m_completed = 0;
    std::uint64_t m_nextListener = 0;
    int m_depth = 0;
    bool m_flushing = false;
    bool m_disposing = false;
};

template<typename P>
typename P::Value ProviderContainer::read(const P& provider)
{
    Batch batch(*this);
    detail::Node& node = nodeFor(provider);
    build(node);
    checkUnusedLater(node);
    return typed<typename P::Value>(node).get();
}

template<typename P>
Subscription ProviderContainer::listen(const P& provider, typename detail::TypedNode<typename P::Value>::Listener listener,
                                       bool fireImmediately)
{
    Batch batch(*this);
    detail::Node& node = nodeFor(provider);
    build(node);
    auto& typedNode = typed<typename P::Value>(node);
    const std::uint64_t id = nextListenerId();
    typedNode.listeners.emplace(id, listener);
    Subscription subscription(this, m_token, node.key, id); // unsubscribes if the first call throws
    if (fireImmediately && typedNode.value)
        listener(std::nullopt, *typedNode.value);
    return subscription;
}

template<typename T>
std::shared_ptr<detail::FutureCell<detail::Stored<T>>> ProviderContainer::cellOf(const FutureProvider<T>& provider,
                                                                                 detail::Node* watcher)
{
    Batch batch(*this);
    detail::Node& node = nodeFor(provider);
    build(node);
    if (watcher)
        addWatch(*watcher, node, true);
    else
        checkUnusedLater(node);
    return static_cast<detail::FutureNode<T>&>(node).cell;
}

template<typename T>
QCoro::Task<T> ProviderContainer::future(const FutureProvider<T>& provider)
{
    return detail::awaitCell<T>(cellOf(provider, nullptr));
}

template<typename N>
std::shared_ptr<N> ProviderContainer::notifier(const NotifierProvider<N>& provider)
{
    Batch batch(*this);
    detail::Node& node = nodeFor(provider);
    build(node);
    checkUnusedLater(node);
    auto& notifierNode = static_cast<detail::NotifierNode<N>&>(node);
    notifierNode.get(); // rethrows a held failure
    return notifierNode.notifier;
}

template<typename P>
typename P::Value Ref::read(const P& provider) const
{
    return live().container->read(provider);
}

template<typename P>
typename P::Value Ref::watch(const P& provider) const
{
    detail::RefState& self = live();
    ProviderContainer& container = *self.container;
    ProviderContainer::Batch batch(container);
    detail::Node& node = container.nodeFor(provider);
    container.build(node);
    container.addWatch(*self.node, node, false);
    return ProviderContainer::typed<typename P::Value>(node).get();
}

template<typename P, typename Listener>
void Ref::listen(const P& provider, Listener listener) const
{
    auto subscription = std::make_shared<Subscription>(live().container->listen(provider, std::move(listener)));
    onDispose([subscription] { subscription->close(); });
}

template<typename T>
QCoro::Task<T> Ref::future(const FutureProvider<T>& provider) const
{
    return live().container->future(provider);
}

template<typename T>
QCoro::Task<T> Ref::watchFuture(const FutureProvider<T>& provider) const
{
    detail::RefState& self = live();
    return detail::awaitCell<T>(self.container->cellOf(provider, self.node));
}

template<typename N>
std::shared_ptr<N> Ref::notifier(const NotifierProvider<N>& provider) const
{
    return live().container->notifier(provider);
}

} // namespace ql
