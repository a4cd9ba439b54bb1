#pragma once

// Internals of the provider container: one type-erased node per provider and container, with typed
// subclasses that hold the value and the listeners.

#include "kernel/providers/async_value.h"
#include "kernel/providers/ref.h"

#include <concepts>
#include <coroutine>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <variant>
#include <vector>

namespace ql {

/// Whether a provider's state is kept for the container's life or destroyed when nothing listens to
/// or watches it any more.
enum class Lifetime { KeepAlive, AutoDispose };

namespace detail {

/// The argument of a family member, ordered by value.
class ArgBase {
public:
    virtual ~ArgBase() = default;
    /// `other` always holds the same type (members of one family).
    virtual bool less(const ArgBase& other) const = 0;
};

template<typename Arg>
class ArgHolder final : public ArgBase {
public:
    explicit ArgHolder(Arg value) : value(std::move(value)) {}
    bool less(const ArgBase& other) const override { return value < static_cast<const ArgHolder&>(other).value; }
    Arg value;
};

/// Identity of a provider: its declaration, plus the argument for a family member.
struct ProviderKey {
    const void* origin = nullptr;
    std::shared_ptr<const ArgBase> arg;

    friend bool operator<(const ProviderKey& a, const ProviderKey& b)
    {
        if (a.origin != b.origin)
            return std::less<const void*>()(a.origin, b.origin);
        if (!a.arg || !b.arg)
            return !a.arg && b.arg;
        return a.arg->less(*b.arg);
    }
};

/// One provider's state in one container. Its value belongs to the current build; listeners belong to
/// the node and survive rebuilds; `dependants` are the builds that watch it.
class Node {
public:
    enum class State { Unbuilt, Building, Built };

    virtual ~Node() = default;
    /// Runs the create function; a failure is held, never thrown.
    virtual void build(Ref& ref, const std::shared_ptr<RefState>& state) = 0;
    /// Drops the value; keeps it as the previous one for listeners when asked.
    virtual void release(bool keepPrevious) = 0;
    /// Tells listeners about the move from the previous value to the current one.
    virtual void tellListeners() = 0;
    virtual bool hasListeners() const = 0;
    virtual void removeListener(std::uint64_t id) = 0;
    /// Cuts the build's objects loose from the node (a notifier stops reporting to it).
    virtual void detach() {}

    bool used() const { return hasListeners() || !dependants.empty(); }

    ProviderKey key;
    std::string name;
    Lifetime lifetime = Lifetime::KeepAlive;
    State state = State::Unbuilt;
    std::uint64_t order = 0; // when the current build completed
    bool keptAlive = false;
    std::shared_ptr<RefState> ref;
    std::vector<std::function<void()>> disposeHooks;
    std::set<Node*> dependencies;
    std::map<Node*, bool> dependants; // watcher -> follows rebuilds only, not value changes
};

/// Invalidates the dependants of a node whose value was replaced, then tells its listeners.
void notifyReplaced(RefState& state);
/// Logs a failure that a listener or dispose hook threw (they must not break the graph).
void reportCallbackFailure(const std::string& provider, const char* what, std::exception_ptr failure);

template<typename V>
bool differs(const V& a, const V& b)
{
    if constexpr (std::equality_comparable<V>)
        return !(a == b);
    else
        return true;
}

template<typename V>
class TypedNode : public Node {
public:
    using Listener = std::function<void(const std::optional<V>& previous, const V& next)>;

    const V& get() const
    {
        if (failure)
            std::rethrow_exception(failure);
        return *value;
    }

    void release(bool keepPrevious) override
    {
        previous = keepPrevious ? std::move(value) : std::nullopt;
        value.reset();
        failure = nullptr;
    }

    /// Sets a new value on the current build; false when it equals the old one.
    bool replace(V next)
    {
        if (value && !differs(*value, next))
            return false;
        previous = std::move(value);
        value = std::move(next);
        return true;
    }

    void tellListeners() override
    {
        std::optional<V> before = std::exchange(previous, std::nullopt);
        if (listeners.empty() || !value || (before && !differs(*before, *value)))
            return;
        const V after = *value; // a listener may replace the value again
        std::vector<std::uint64_t> ids;
        for (const auto& entry : listeners)
            ids.push_back(entry.first);
        for (std::uint64_t id : ids) {
            auto it = listeners.find(id);
            if (it == listeners.end())
                continue;
            Listener listener = it->second;
            try {
                listener(before, after);
            } catch (...) {
                reportCallbackFailure(name, "listener", std::current_exception());
            }
        }
    }

    bool hasListeners() const override { return !listeners.empty(); }
    void removeListener(std::uint64_t id) override { listeners.erase(id); }

    std::optional<V> value;
    std::optional<V> previous;
    std::exception_ptr failure;
    std::map<std::uint64_t, Listener> listeners;
};

template<typename T>
class ValueNode final : public TypedNode<T> {
public:
    explicit ValueNode(std::function<T(Ref&)> create) : m_create(std::move(create)) {}
    void build(Ref& ref, const std::shared_ptr<RefState>&) override
    {
        try {
            this->value = m_create(ref);
        } catch (...) {
            this->failure = std::current_exception();
        }
    }

private:
    std::function<T(Ref&)> m_create;
};

/// What a future provider of T holds: T itself, or an empty marker for a future of nothing.
template<typename T>
using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

/// The outcome of one run of a future provider, shared by the run and everybody awaiting it.
template<typename S>
class FutureCell {
public:
    struct Awaiter {
        FutureCell& cell;
        bool await_ready() const noexcept { return cell.settled(); }
        void await_suspend(std::coroutine_handle<> waiter) { cell.m_waiters.push_back(waiter); }
        void await_resume() const noexcept {}
    };

    bool settled() const { return m_value.has_value() || m_error; }
    const std::optional<S>& result() const { return m_value; }
    std::exception_ptr error() const { return m_error; }
    AsyncValue<S> current() const
    {
        if (m_error)
            return AsyncValue<S>::error(m_error);
        return m_value ? AsyncValue<S>::data(*m_value) : AsyncValue<S>::loading();
    }
    Awaiter wait() { return Awaiter {*this}; }

    void settle(std::optional<S> value, std::exception_ptr error)
    {
        m_value = std::move(value);
        m_error = std::move(error);
        if (auto settledHook = std::exchange(onSettled, nullptr))
            settledHook();
        for (std::coroutine_handle<> waiter : std::exchange(m_waiters, {}))
            waiter.resume();
    }

    std::function<void()> onSettled;

private:
    std::optional<S> m_value;
    std::exception_ptr m_error;
    std::vector<std::coroutine_handle<>> m_waiters;
};

// The create function is held by shared pointer for the whole run: a capturing lambda coroutine reads
// its captures from the closure, which must outlive the node when the node is disposed mid-run.
template<typename T>
QCoro::Task<void> runFuture(std::shared_ptr<const std::function<QCoro::Task<T>(Ref)>> create, Ref ref,
                            std::shared_ptr<FutureCell<Stored<T>>> cell)
{
    std::optional<Stored<T>> value;
    std::exception_ptr failure;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await (*create)(ref);
            value.emplace();
        } else {
            value.emplace(co_await (*create)(ref));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    cell->settle(std::move(value), failure);
}

template<typename T>
QCoro::Task<T> awaitCell(std::shared_ptr<FutureCell<Stored<T>>> cell)
{
    co_await cell->wait();
    if (cell->error())
        std::rethrow_exception(cell->error());
    if constexpr (!std::is_void_v<T>)
        co_return *cell->result();
}

template<typename T>
class FutureNode final : public TypedNode<AsyncValue<Stored<T>>> {
public:
    using Create = std::function<QCoro::Task<T>(Ref)>;
    using S = Stored<T>;

    explicit FutureNode(std::shared_ptr<const Create> create) : m_create(std::move(create)) {}

    void build(Ref& ref, const std::shared_ptr<RefState>& state) override
    {
        auto run = std::make_shared<FutureCell<S>>();
        cell = run;
        runFuture<T>(m_create, ref, run);
        if (run->settled()) {
            this->value = run->current();
            return;
        }
        this->value = AsyncValue<S>::loading();
        // A run whose build was disposed still settles its own cell (its awaiters get the result),
        // but no longer touches the node.
        run->onSettled = [this, weak = std::weak_ptr<RefState>(state), raw = run.get()] {
            auto live = weak.lock();
            if (live && live->alive && this->replace(raw->current()))
                notifyReplaced(*live);
        };
    }

    std::shared_ptr<FutureCell<S>> cell;

private:
    std::shared_ptr<const Create> m_create;
};

} // namespace detail
} // namespace ql
