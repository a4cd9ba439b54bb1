/*
 * Runs the life of provider nodes: a node is made at its first lookup, built on demand, marked
 * stale when something it watches changes, and finally disposed. Staleness spreads to the watchers
 * at once, while rebuilds of nodes with listeners and the removal of unused AutoDispose nodes wait
 * in two queues. flush() empties both when the outermost Batch ends. Ref and Subscription are
 * handles that may outlive what they point to, so they check an alive flag or a weak token before
 * using the container.
 */
#include "kernel/providers/provider_container.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QMetaObject>

#include <algorithm>

namespace ql {

namespace {
Q_LOGGING_CATEGORY(lcProviders, "ql.providers")
} // namespace

using detail::Node;

namespace detail {

// The state must still be alive, because the container and node pointers are used without a check.
void notifyReplaced(RefState& state)
{
    state.container->valueReplaced(*state.node);
}

// Logs instead of throwing, so that one failing callback does not keep the others from running.
void reportCallbackFailure(const std::string& provider, const char* what, std::exception_ptr failure)
{
    qCWarning(lcProviders).noquote() << "A" << what << "of" << QString::fromStdString(provider)
                                     << "failed:" << QString::fromStdString(describe(failure));
}

} // namespace detail

// Gate for the Ref calls that need the container or node. A Ref without a state has no name to
// report, hence the "a provider" fallback.
detail::RefState& Ref::live() const
{
    if (!m_state || !m_state->alive)
        throw StateError("The ref of " + (m_state ? m_state->name : std::string("a provider"))
                         + " was used after the provider was disposed");
    return *m_state;
}

void Ref::invalidate(const ProviderBase& provider) const
{
    live().container->invalidate(provider);
}

// The hook belongs to the current build: disposeBuild runs it once, in order of registration, and
// drops it.
void Ref::onDispose(std::function<void()> hook) const
{
    live().node->disposeHooks.push_back(std::move(hook));
}

// Holds for the current build; disposeBuild clears the flag, so a rebuild has to ask again.
void Ref::keepAlive() const
{
    live().node->keptAlive = true;
}

bool Ref::exists(const ProviderBase& provider) const
{
    return live().container->exists(provider);
}

bool Ref::mounted() const
{
    return m_state && m_state->alive;
}

Subscription::Subscription(ProviderContainer* container, std::weak_ptr<void> token, detail::ProviderKey key, std::uint64_t id)
    : m_container(container), m_token(std::move(token)), m_key(std::move(key)), m_id(id)
{
}

// Emptying the source's token turns its close() into a no-op, so the listener is not removed
// through the old handle.
Subscription::Subscription(Subscription&& other) noexcept
    : m_container(other.m_container), m_token(std::exchange(other.m_token, {})), m_key(std::move(other.m_key)), m_id(other.m_id)
{
}

Subscription& Subscription::operator=(Subscription&& other) noexcept
{
    if (this != &other) {
        close();
        m_container = other.m_container;
        m_token = std::exchange(other.m_token, {});
        m_key = std::move(other.m_key);
        m_id = other.m_id;
    }
    return *this;
}

Subscription::~Subscription()
{
    close();
}

void Subscription::close()
{
    // Covers a closed or moved-from subscription and a destroyed container; m_container may dangle
    // in the last case, so it is not touched before this test.
    if (m_token.expired())
        return;
    m_token.reset();
    m_container->unlisten(m_key, m_id);
}

ProviderContainer::Batch::~Batch()
{
    if (--m_container.m_depth == 0)
        m_container.flush();
}

ProviderContainer::ProviderContainer(std::vector<Override> overrides)
{
    for (const Override& override : overrides) {
        if (!m_overrides.emplace(override.key(), override.definition()).second)
            throw ArgumentError(override.definition()->name + " is overridden twice", "overrides", override.definition()->name);
    }
}

ProviderContainer::~ProviderContainer()
{
    m_token.reset(); // subscriptions and pending checks become no-ops
    m_disposing = true;
    std::vector<Node*> built;
    for (const auto& entry : m_nodes) {
        if (entry.second->state == Node::State::Built)
            built.push_back(entry.second.get());
    }
    // Latest completed build first. If A reads B while building, B completes as 1 and A as 2, so A
    // is disposed while B is still intact.
    std::sort(built.begin(), built.end(), [](const Node* a, const Node* b) { return a->order > b->order; });
    for (Node* node : built)
        disposeBuild(*node);
    m_nodes.clear();
}

void ProviderContainer::invalidate(const ProviderBase& provider)
{
    Batch batch(*this);
    // A provider that was not looked up yet has no node and nothing to invalidate, so none is
    // created.
    Node* node = find(provider.key());
    if (!node)
        return;
    if (node->state == Node::State::Building)
        throw StateError(node->name + " cannot be invalidated while it is being built");
    markStale(*node);
}

bool ProviderContainer::exists(const ProviderBase& provider) const
{
    const Node* node = find(provider.key());
    return node && node->state == Node::State::Built;
}

Node& ProviderContainer::nodeFor(const ProviderBase& provider)
{
    if (m_disposing)
        throw StateError("The provider container is disposed: " + provider.name() + " cannot be read");
    auto it = m_nodes.find(provider.key());
    if (it != m_nodes.end())
        return *it->second;
    auto overridden = m_overrides.find(provider.key());
    // An override supplies the factory, name and lifetime, but the node stays under the original
    // key, so readers and watchers find it as before.
    const auto& definition = overridden != m_overrides.end() ? overridden->second : provider.definition();
    std::unique_ptr<Node> node = definition->makeNode();
    node->key = provider.key();
    node->name = definition->name;
    node->lifetime = definition->lifetime;
    return *m_nodes.emplace(provider.key(), std::move(node)).first->second;
}

Node* ProviderContainer::find(const detail::ProviderKey& key) const
{
    auto it = m_nodes.find(key);
    return it == m_nodes.end() ? nullptr : it->second.get();
}

void ProviderContainer::build(Node& node)
{
    if (node.state == Node::State::Built)
        return;
    if (node.state == Node::State::Building) {
        std::string path;
        // The stack is read from the first occurrence of the node: if a reads b and b reads a, the
        // message ends in "a -> b -> a".
        for (auto it = std::find(m_building.begin(), m_building.end(), &node); it != m_building.end(); ++it)
            path += (*it)->name + " -> ";
        throw StateError("Dependency cycle: " + path + node.name);
    }
    node.state = Node::State::Building;
    // Each build gets its own RefState, so a Ref kept from an earlier build stays dead after a
    // rebuild.
    node.ref = std::make_shared<detail::RefState>(detail::RefState {this, &node, node.name, true});
    m_building.push_back(&node);
    Ref ref(node.ref);
    node.build(ref, node.ref);
    m_building.pop_back();
    // Set before the listeners are told: a listener reading this provider would otherwise run into
    // the cycle error above.
    node.state = Node::State::Built;
    node.order = ++m_completed;
    node.tellListeners();
}

// Records the link on both sides, so that changes reach the watcher and disposal can undo the
// link. With repeated watches, one that wants value changes outweighs those with rebuildsOnly:
// true && false gives false.
void ProviderContainer::addWatch(Node& watcher, Node& watched, bool rebuildsOnly)
{
    if (&watcher == &watched)
        throw StateError(watcher.name + " cannot watch itself");
    watcher.dependencies.insert(&watched);
    auto [it, inserted] = watched.dependants.emplace(&watcher, rebuildsOnly);
    if (!inserted)
        it->second = it->second && rebuildsOnly;
}

void ProviderContainer::markStale(Node& node)
{
    if (node.state != Node::State::Built)
        return;
    node.state = Node::State::Unbuilt; // before the cascade, so that a watch loop ends here
    invalidateDependants(node, false);
    disposeBuild(node);
    // Nodes with listeners are rebuilt by flush(); others stay unbuilt until something builds them
    // again.
    if (node.hasListeners())
        m_pendingRebuilds.push_back(node.key);
    noteIfUnused(node);
}

void ProviderContainer::invalidateDependants(Node& node, bool valueChangeOnly)
{
    // Iterates over a copy, because disposing a watcher erases it from node.dependants during the
    // loop.
    const auto dependants = node.dependants; // each stale watcher removes itself
    for (const auto& [watcher, rebuildsOnly] : dependants) {
        if (!(valueChangeOnly && rebuildsOnly))
            markStale(*watcher);
    }
}

void ProviderContainer::disposeBuild(Node& node)
{
    node.state = Node::State::Unbuilt;
    if (node.ref) {
        // Cleared before the hooks run, so a hook that uses the old Ref gets a StateError instead
        // of reaching a build being torn down.
        node.ref->alive = false;
        node.ref.reset();
    }
    for (const auto& hook : std::exchange(node.disposeHooks, {})) {
        try {
            hook();
        } catch (...) {
            detail::reportCallbackFailure(node.name, "dispose hook", std::current_exception());
        }
    }
    node.detach();
    // Dropping these links may leave a watched AutoDispose node without users, so each one is
    // offered for removal.
    for (Node* watched : std::exchange(node.dependencies, {})) {
        watched->dependants.erase(&node);
        noteIfUnused(*watched);
    }
    node.keptAlive = false;
    node.release(node.hasListeners() && !m_disposing);
}

void ProviderContainer::noteIfUnused(Node& node)
{
    // Queues the key, not the node: the node may be in use again or gone by the time flush()
    // looks.
    if (node.lifetime == Lifetime::AutoDispose && !node.used() && !m_disposing)
        m_unused.push_back(node.key);
}

// For a node that nobody watches or listens to yet. The check is posted to the event loop, which
// gives the caller time to start using it; without an application object nothing is posted.
void ProviderContainer::checkUnusedLater(Node& node)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (node.lifetime != Lifetime::AutoDispose || node.used() || !app)
        return;
    QMetaObject::invokeMethod(
        app,
        [this, token = std::weak_ptr<int>(m_token), key = node.key] {
            if (token.expired())
                return;
            // The Batch is what makes flush() run for the key queued below.
            Batch batch(*this);
            m_unused.push_back(key);
        },
        Qt::QueuedConnection);
}

void ProviderContainer::valueReplaced(Node& node)
{
    Batch batch(*this);
    // Watchers go stale before the listeners are called, so a listener that reads one of them does
    // not get a result based on the old value.
    invalidateDependants(node, true);
    node.tellListeners();
}

void ProviderContainer::unlisten(const detail::ProviderKey& key, std::uint64_t id)
{
    Batch batch(*this);
    if (Node* node = find(key)) {
        node->removeListener(id);
        noteIfUnused(*node);
    }
}

std::uint64_t ProviderContainer::nextListenerId()
{
    return ++m_nextListener;
}

void ProviderContainer::flush()
{
    if (m_flushing || m_disposing)
        return;
    m_flushing = true;
    // Keeps batches that end inside the loop from bringing the depth to zero; what they queue is
    // picked up by this same loop.
    ++m_depth;
    while (!m_pendingRebuilds.empty() || !m_unused.empty()) {
        // Rebuilds go first, since a rebuilt node may watch an AutoDispose node again and so save
        // it from removal.
        if (!m_pendingRebuilds.empty()) {
            const detail::ProviderKey key = m_pendingRebuilds.front();
            m_pendingRebuilds.pop_front();
            Node* node = find(key);
            // The key may have been queued twice, or the node built or left by its listeners
            // since, so its state is checked again.
            if (node && node->state == Node::State::Unbuilt && node->hasListeners()) {
                try {
                    build(*node);
                } catch (...) {
                    detail::reportCallbackFailure(node->name, "rebuild", std::current_exception());
                }
            }
            continue;
        }
        const detail::ProviderKey key = m_unused.front();
        m_unused.pop_front();
        auto it = m_nodes.find(key);
        if (it == m_nodes.end())
            continue;
        Node& node = *it->second;
        if (node.lifetime != Lifetime::AutoDispose || node.used() || node.keptAlive || node.state == Node::State::Building)
            continue;
        if (node.state == Node::State::Built)
            disposeBuild(node); // may leave what it watched unused in turn
        m_nodes.erase(it);
    }
    --m_depth;
    m_flushing = false;
}

} // namespace ql
