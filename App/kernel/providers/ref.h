#pragma once

#include <functional>
#include <memory>
#include <string>

#include <qcoro/qcorotask.h>

namespace ql {

class ProviderBase;
class ProviderContainer;
template<typename T>
class FutureProvider;
template<typename N>
class NotifierProvider;

namespace detail {
class Node;

/// What a Ref points at: one build of one provider. `alive` goes false when that build is disposed.
struct RefState {
    ProviderContainer* container = nullptr;
    Node* node = nullptr;
    std::string name;
    bool alive = true;
};
} // namespace detail

/// The handle a provider's create function gets: it reads and watches other providers and registers
/// dispose hooks for this build. It is a small copyable handle; coroutines take it by value. Used
/// after its build was disposed it throws StateError.
class Ref {
public:
    /// The current value of `provider`, without depending on it.
    template<typename P>
    typename P::Value read(const P& provider) const;

    /// The current value of `provider`; when it is invalidated or changes, this provider is
    /// invalidated too and rebuilt at its next read.
    template<typename P>
    typename P::Value watch(const P& provider) const;

    /// Calls `listener(previous, next)` on each change of `provider` until this build is disposed.
    template<typename P, typename Listener>
    void listen(const P& provider, Listener listener) const;

    /// The result of a future provider, without depending on it.
    template<typename T>
    QCoro::Task<T> future(const FutureProvider<T>& provider) const;

    /// The result of a future provider; this provider is rebuilt when that one is rebuilt (not when it
    /// merely finishes loading).
    template<typename T>
    QCoro::Task<T> watchFuture(const FutureProvider<T>& provider) const;

    /// The notifier behind a notifier provider (read, no dependency).
    template<typename N>
    std::shared_ptr<N> notifier(const NotifierProvider<N>& provider) const;

    void invalidate(const ProviderBase& provider) const;
    /// Whether `provider` has a current build (reading it would not build it).
    bool exists(const ProviderBase& provider) const;
    /// Runs `hook` once when this build is disposed (invalidated, auto-disposed or container gone).
    void onDispose(std::function<void()> hook) const;
    /// Keeps an auto-dispose provider alive without listeners until it is invalidated.
    void keepAlive() const;
    /// False once this build has been disposed.
    bool mounted() const;

private:
    friend class ProviderContainer;
    explicit Ref(std::shared_ptr<detail::RefState> state) : m_state(std::move(state)) {}
    detail::RefState& live() const;

    std::shared_ptr<detail::RefState> m_state;
};

} // namespace ql
