#pragma once

#include "kernel/providers/provider_node.h"

#include <memory>
#include <string>

namespace ql {

namespace detail {
/// How to make a provider's node: what a declaration or an override contributes.
struct Definition {
    std::string name;
    Lifetime lifetime;
    std::function<std::unique_ptr<Node>()> makeNode;
};

template<typename N>
class NotifierNode;
} // namespace detail

/// A replacement for one provider, given when a container is created.
class Override {
public:
    Override(detail::ProviderKey key, std::shared_ptr<const detail::Definition> definition)
        : m_key(std::move(key)), m_definition(std::move(definition))
    {
    }
    const detail::ProviderKey& key() const { return m_key; }
    const std::shared_ptr<const detail::Definition>& definition() const { return m_definition; }

private:
    detail::ProviderKey m_key;
    std::shared_ptr<const detail::Definition> m_definition;
};

/// What every provider shares: a diagnostic name, a lifetime and an identity. Providers are small
/// copyable keys, declared once (`inline const`), and hold no state: the state lives in a container.
class ProviderBase {
public:
    const std::string& name() const { return m_definition->name; }
    Lifetime lifetime() const { return m_definition->lifetime; }
    const detail::ProviderKey& key() const { return m_key; }
    const std::shared_ptr<const detail::Definition>& definition() const { return m_definition; }

protected:
    using MakeNode = std::function<std::unique_ptr<detail::Node>()>;

    ProviderBase(std::string name, Lifetime lifetime, MakeNode makeNode, detail::ProviderKey key)
        : m_definition(
            std::make_shared<const detail::Definition>(detail::Definition {std::move(name), lifetime, std::move(makeNode)}))
        , m_key(std::move(key))
    {
        if (!m_key.origin)
            m_key.origin = m_definition.get();
    }

    Override overrideWithNode(MakeNode makeNode) const
    {
        return Override(m_key,
                        std::make_shared<const detail::Definition>(detail::Definition {name(), lifetime(), std::move(makeNode)}));
    }

private:
    std::shared_ptr<const detail::Definition> m_definition;
    detail::ProviderKey m_key;
};

/// A value built on first read: `T` itself, or a std::shared_ptr<Service> for services. Readers get a
/// copy of what the container holds.
template<typename T>
class Provider : public ProviderBase {
public:
    using Value = T;
    using Create = std::function<T(Ref&)>;
    template<typename Arg>
    using FamilyCreate = std::function<T(Ref&, const Arg&)>;

    /// `key` is for families only.
    Provider(std::string name, Create create, Lifetime lifetime = Lifetime::KeepAlive, detail::ProviderKey key = {})
        : ProviderBase(std::move(name), lifetime, nodes(std::move(create)), std::move(key))
    {
    }

    Override overrideWith(Create create) const { return overrideWithNode(nodes(std::move(create))); }
    Override overrideWithValue(T value) const
    {
        return overrideWith([value](Ref&) { return value; });
    }

    template<typename Arg>
    static Create bind(FamilyCreate<Arg> create, Arg arg)
    {
        return [create = std::move(create), arg = std::move(arg)](Ref& ref) { return create(ref, arg); };
    }

private:
    static MakeNode nodes(Create create)
    {
        return [create = std::move(create)]() -> std::unique_ptr<detail::Node> {
            return std::make_unique<detail::ValueNode<T>>(create);
        };
    }
};

/// An asynchronous value: creating it starts a coroutine; its value is an AsyncValue (loading, data or
/// error). A failure is held until the provider is invalidated; nothing re-runs it before that.
/// The create function takes its Ref by value, as every coroutine takes its parameters.
template<typename T>
class FutureProvider : public ProviderBase {
public:
    using Result = T;
    using Value = AsyncValue<detail::Stored<T>>;
    using Create = std::function<QCoro::Task<T>(Ref)>;
    template<typename Arg>
    using FamilyCreate = std::function<QCoro::Task<T>(Ref, Arg)>;

    FutureProvider(std::string name, Create create, Lifetime lifetime = Lifetime::KeepAlive, detail::ProviderKey key = {})
        : ProviderBase(std::move(name), lifetime, nodes(std::move(create)), std::move(key))
    {
    }

    Override overrideWith(Create create) const { return overrideWithNode(nodes(std::move(create))); }
    /// Already loaded with `value`.
    Override overrideWithValue(detail::Stored<T> value) const
    {
        return overrideWith([value](Ref) { return ready(value); });
    }

    template<typename Arg>
    static Create bind(FamilyCreate<Arg> create, Arg arg)
    {
        return [create = std::move(create), arg = std::move(arg)](Ref ref) { return create(std::move(ref), arg); };
    }

private:
    static QCoro::Task<T> ready(detail::Stored<T> value)
    {
        if constexpr (std::is_void_v<T>)
            co_return;
        else
            co_return value;
    }

    static MakeNode nodes(Create create)
    {
        auto shared = std::make_shared<const Create>(std::move(create));
        return [shared]() -> std::unique_ptr<detail::Node> { return std::make_unique<detail::FutureNode<T>>(shared); };
    }
};

/// A state that can be replaced: subclasses change it with setState(), and the provider's listeners
/// and watchers are told. After its provider was disposed, setState() throws StateError.
template<typename T>
class Notifier {
public:
    using State = T;

    explicit Notifier(T initial) : m_state(std::move(initial)) {}
    virtual ~Notifier() = default;
    Notifier(const Notifier&) = delete;
    Notifier& operator=(const Notifier&) = delete;

    const T& state() const { return m_state; }
    bool mounted() const { return !m_disposed; }

protected:
    void setState(T next)
    {
        if (m_disposed)
            throw StateError("A notifier was used after its provider was disposed");
        m_state = std::move(next);
        if (m_report)
            m_report(m_state);
    }

private:
    template<typename N>
    friend class detail::NotifierNode;

    T m_state;
    std::function<void(const T&)> m_report;
    bool m_disposed = false;
};

namespace detail {
template<typename N>
class NotifierNode final : public TypedNode<typename N::State> {
public:
    using Create = std::function<std::shared_ptr<N>(Ref&)>;

    explicit NotifierNode(Create create) : m_create(std::move(create)) {}

    void build(Ref& ref, const std::shared_ptr<RefState>& state) override
    {
        try {
            std::shared_ptr<N> made = m_create(ref);
            if (!made)
                throw NullError(this->name + " created no notifier");
            made->m_report = [this, weak = std::weak_ptr<RefState>(state)](const typename N::State& next) {
                auto live = weak.lock();
                if (live && live->alive && this->replace(next))
                    notifyReplaced(*live);
            };
            this->value = made->state();
            notifier = std::move(made);
        } catch (...) {
            this->failure = std::current_exception();
        }
    }

    void detach() override
    {
        if (!notifier)
            return;
        notifier->m_report = nullptr;
        notifier->m_disposed = true;
        notifier.reset();
    }

    std::shared_ptr<N> notifier;

private:
    Create m_create;
};
} // namespace detail

/// A provider whose value is the state of a Notifier subclass `N`; `container.notifier(p)` gives the
/// notifier, whose methods change the state.
template<typename N>
class NotifierProvider : public ProviderBase {
public:
    using Value = typename N::State;
    using Create = std::function<std::shared_ptr<N>(Ref&)>;
    template<typename Arg>
    using FamilyCreate = std::function<std::shared_ptr<N>(Ref&, const Arg&)>;

    NotifierProvider(std::string name, Create create, Lifetime lifetime = Lifetime::KeepAlive, detail::ProviderKey key = {})
        : ProviderBase(std::move(name), lifetime, nodes(std::move(create)), std::move(key))
    {
    }

    Override overrideWith(Create create) const { return overrideWithNode(nodes(std::move(create))); }

    template<typename Arg>
    static Create bind(FamilyCreate<Arg> create, Arg arg)
    {
        return [create = std::move(create), arg = std::move(arg)](Ref& ref) { return create(ref, arg); };
    }

private:
    static MakeNode nodes(Create create)
    {
        return [create = std::move(create)]() -> std::unique_ptr<detail::Node> {
            return std::make_unique<detail::NotifierNode<N>>(create);
        };
    }
};

/// A plain replaceable value: anyone holding the controller may set it.
template<typename T>
class StateController : public Notifier<T> {
public:
    using Notifier<T>::Notifier;
    using Notifier<T>::setState;

    template<typename F>
    void update(F change)
    {
        setState(change(this->state()));
    }
};

template<typename T>
class StateProvider : public NotifierProvider<StateController<T>> {
public:
    using Initial = std::function<T(Ref&)>;

    StateProvider(std::string name, Initial initial, Lifetime lifetime = Lifetime::KeepAlive)
        : NotifierProvider<StateController<T>>(std::move(name), controller(std::move(initial)), lifetime)
    {
    }

    /// Starts with `initial` instead.
    Override overrideWithValue(T initial) const
    {
        return this->overrideWith(controller([initial](Ref&) { return initial; }));
    }

private:
    static typename NotifierProvider<StateController<T>>::Create controller(Initial initial)
    {
        return [initial = std::move(initial)](Ref& ref) { return std::make_shared<StateController<T>>(initial(ref)); };
    }
};

/// Providers of one kind keyed by an argument: `family(arg)` is the member for `arg`. Members with equal
/// arguments are the same provider; `Arg` needs operator<.
template<typename P, typename Arg>
class Family {
public:
    using Create = typename P::template FamilyCreate<Arg>;

    Family(std::string name, Create create, Lifetime lifetime = Lifetime::KeepAlive)
        : m_shared(std::make_shared<const Shared>(Shared {std::move(name), std::move(create), lifetime}))
    {
    }

    P operator()(Arg arg) const
    {
        detail::ProviderKey key {m_shared.get(), std::make_shared<const detail::ArgHolder<Arg>>(arg)};
        return P(m_shared->name, P::template bind<Arg>(m_shared->create, std::move(arg)), m_shared->lifetime, std::move(key));
    }

    const std::string& name() const { return m_shared->name; }

private:
    struct Shared {
        std::string name;
        Create create;
        Lifetime lifetime;
    };
    std::shared_ptr<const Shared> m_shared;
};

template<typename T, typename Arg>
using ProviderFamily = Family<Provider<T>, Arg>;
template<typename T, typename Arg>
using FutureProviderFamily = Family<FutureProvider<T>, Arg>;
template<typename N, typename Arg>
using NotifierProviderFamily = Family<NotifierProvider<N>, Arg>;

} // namespace ql
