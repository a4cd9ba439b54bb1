/*
 * Keeps the stack of pages and turns locations into pages. go() and push() await applyRedirects()
 * and then build the page with makeEntry() and resolve(); replace() skips the redirect. After each
 * stack change the observers are told first, then notify() emits the signals, so both see the
 * finished stack. Coroutines that use members after an await copy m_alive beforehand and check it
 * afterwards, since the router can be destroyed meanwhile.
 */
#include "router/app_router.h"

#include "kernel/async/spawn.h"
#include "kernel/errors.h"
#include "kernel/net/percent_encoding.h"
#include "kernel/qml_setup.h"

#include <algorithm>

namespace ql::router {

namespace {

PageSpec errorPage(const QString& message)
{
    return {QString::fromLatin1(kErrorPage), {{QStringLiteral("message"), message}}};
}

} // namespace

// Compares segment by segment, respecting case: "/chat/:id" against "/chat/42" gives id = 42,
// while "/chat/" fails because a parameter can't be empty. `parameters` is written only on a
// match, so resolve() can try route after route with the same map.
bool matchPattern(const QString& pattern, const QString& path, QVariantMap* parameters)
{
    const QStringList want = pattern.split(u'/');
    const QStringList have = path.split(u'/');
    if (want.size() != have.size())
        return false;
    QVariantMap found;
    for (qsizetype i = 0; i < want.size(); ++i) {
        if (want[i].startsWith(u':')) {
            if (have[i].isEmpty())
                return false;
            found.insert(want[i].mid(1), have[i]);
        } else if (want[i] != have[i]) {
            return false;
        }
    }
    if (parameters)
        *parameters = found;
    return true;
}

AppRouter::AppRouter(std::vector<Route> routes, QString initialLocation, QObject* parent)
    : QObject(parent), m_routes(std::move(routes)), m_initialLocation(std::move(initialLocation))
{
}

// Waiting coroutines hold their own shared pointer to this flag, so they can still read it once
// the router is gone.
AppRouter::~AppRouter()
{
    *m_alive = false;
}

void AppRouter::addObserver(RouterObserver* observer)
{
    m_observers.push_back(observer);
}

void AppRouter::removeObserver(RouterObserver* observer)
{
    std::erase(m_observers, observer);
}

// The first matching route wins, so "/chat/new" must stand before "/chat/:id" in the table. In
// "/a/b?x=1" the question mark is at 4, which gives the path "/a/b" and the query "x=1".
PageSpec AppRouter::resolve(const QString& location, const QVariant& extra, RouteState* stateOut) const
{
    RouteState state;
    state.location = location;
    state.extra = extra;
    const qsizetype question = location.indexOf(u'?');
    state.path = question < 0 ? location : location.left(question);
    if (question >= 0) {
        try {
            for (const auto& [name, value] : net::decodeQuery(location.mid(question + 1).toUtf8()))
                state.queryParameters.insert(name, value);
        } catch (const std::exception&) {
            // An unreadable query gives no parameters.
        }
    }
    PageSpec page = errorPage(QStringLiteral("Page not found: ") + state.path);
    for (const Route& route : m_routes) {
        if (!matchPattern(route.pattern, state.path, &state.pathParameters))
            continue;
        state.pattern = route.pattern;
        state.name = route.name;
        try {
            page = route.build(state);
        } catch (const std::exception& failure) {
            page = errorPage(QString::fromStdString(describe(std::current_exception())));
            Q_UNUSED(failure);
        }
        break;
    }
    if (stateOut)
        *stateOut = state;
    return page;
}

namespace {

// The id is left out because each entry gets a new one. The page is compared too, so an error page
// shown at this location does not pass for the real one.
bool sameDestination(const StackEntry& kept, const StackEntry& next)
{
    return kept.state.location == next.state.location && kept.page.page == next.page.page && kept.state.extra == next.state.extra;
}

} // namespace

StackEntry AppRouter::makeEntry(const QString& location, const QVariant& extra)
{
    StackEntry entry;
    entry.page = resolve(location, extra, &entry.state);
    // Ids are not reused, which lets pop() tell whether the page it asked is still on top. An
    // entry that go() discards leaves a gap.
    entry.id = m_nextId++;
    return entry;
}

// Gives the final location, or nothing when the router was destroyed during the wait. No answer,
// or the same location again, ends the chain.
QCoro::Task<std::optional<QString>> AppRouter::applyRedirects(QString location)
{
    if (!m_redirect)
        co_return location;
    auto alive = m_alive;
    for (int redirects = 0;; ++redirects) {
        std::optional<QString> next = co_await m_redirect(location);
        if (!*alive)
            co_return std::nullopt;
        if (!next || *next == location)
            co_return location;
        // With a limit of 5, rounds 0 to 4 follow their redirect; a sixth one arrives at round 5
        // and throws.
        if (redirects >= m_redirectLimit)
            throw StateError("Too many redirects (more than " + std::to_string(m_redirectLimit) + ")");
        location = *next;
    }
}

QCoro::Task<void> AppRouter::start()
{
    co_await go(m_initialLocation);
}

QCoro::Task<void> AppRouter::go(QString location, QVariant extra)
{
    auto alive = m_alive;
    StackEntry entry;
    try {
        auto target = co_await applyRedirects(location);
        if (!*alive)
            co_return;
        // The extra was meant for the asked location, so a redirected navigation drops it.
        entry = makeEntry(*target, *target == location ? extra : QVariant());
    } catch (const Error&) {
        if (!*alive)
            co_return;
        entry = makeEntry(location, extra);
        entry.page = errorPage(QString::fromStdString(describe(std::current_exception())));
    }
    // Going where the bottom page already is keeps that page (and what it started) and only takes the
    // pages above it away: the same page is never built twice for one stay.
    if (!m_stack.empty() && sameDestination(m_stack.front(), entry)) {
        // The may-pop hooks are not asked here. With A, B and C stacked, going to A reports C
        // popped onto B, then B onto A.
        while (m_stack.size() > 1) {
            StackEntry popped = std::move(m_stack.back());
            m_stack.pop_back();
            m_mayPop.erase(popped.id);
            // Looping over a copy lets an observer add or remove observers during the call.
            for (RouterObserver* observer : std::vector(m_observers))
                observer->didPop(popped, &m_stack.back());
            notify(Operation::Pop);
        }
        co_return;
    }
    replaceStack(std::move(entry));
}

void AppRouter::replaceStack(StackEntry entry)
{
    // `old` must live to the end of the function because previousTop points into it.
    std::vector<StackEntry> old = std::move(m_stack);
    m_stack.clear();
    m_mayPop.clear();
    m_stack.push_back(std::move(entry));
    const StackEntry* previousTop = old.empty() ? nullptr : &old.back();
    for (RouterObserver* observer : std::vector(m_observers))
        observer->didReplace(&m_stack.back(), previousTop);
    notify(Operation::Go);
}

QCoro::Task<void> AppRouter::push(QString location, QVariant extra)
{
    auto alive = m_alive;
    StackEntry entry;
    bool replaced = false;
    try {
        auto target = co_await applyRedirects(location);
        if (!*alive)
            co_return;
        // A redirected push lands where the redirect says, as a fresh stack.
        replaced = *target != location;
        entry = makeEntry(*target, replaced ? QVariant() : extra);
    } catch (const Error&) {
        if (!*alive)
            co_return;
        // `replaced` is still false when the redirect throws, so the error page is pushed and the
        // pages below it remain.
        entry = makeEntry(location, extra);
        entry.page = errorPage(QString::fromStdString(describe(std::current_exception())));
    }
    if (replaced) {
        replaceStack(std::move(entry));
        co_return;
    }
    m_stack.push_back(std::move(entry));
    const StackEntry* previous = m_stack.size() > 1 ? &m_stack[m_stack.size() - 2] : nullptr;
    for (RouterObserver* observer : std::vector(m_observers))
        observer->didPush(m_stack.back(), previous);
    notify(Operation::Push);
}

QCoro::Task<bool> AppRouter::pop()
{
    if (m_stack.size() < 2)
        co_return false;
    auto alive = m_alive;
    const std::uint64_t topId = m_stack.back().id;
    if (auto hook = m_mayPop.find(topId); hook != m_mayPop.end()) {
        // Copied because the page may replace or remove its hook during the wait, which would
        // destroy the function while its coroutine runs.
        auto ask = hook->second;
        const bool mayPop = co_await ask();
        // The answer counts only for the page that was asked; if another page is on top by now,
        // nothing is popped.
        if (!*alive || !mayPop || m_stack.empty() || m_stack.back().id != topId)
            co_return false;
    }
    StackEntry popped = std::move(m_stack.back());
    m_stack.pop_back();
    m_mayPop.erase(popped.id);
    for (RouterObserver* observer : std::vector(m_observers))
        observer->didPop(popped, &m_stack.back());
    notify(Operation::Pop);
    co_return true;
}

// A failing redirect leaves the current page as it is. A new target passes through go(), which
// evaluates the redirect again from there, and carries no extra.
QCoro::Task<void> AppRouter::refresh()
{
    if (m_stack.empty())
        co_return;
    auto alive = m_alive;
    const QString current = m_stack.back().state.location;
    std::optional<QString> target;
    try {
        target = co_await applyRedirects(current);
    } catch (const Error&) {
        co_return;
    }
    if (!*alive || !target || *target == current)
        co_return;
    co_await go(*target);
}

void AppRouter::replace(const QString& location, const QVariant& extra)
{
    StackEntry entry = makeEntry(location, extra);
    if (m_stack.empty()) {
        m_stack.push_back(std::move(entry));
        for (RouterObserver* observer : std::vector(m_observers))
            observer->didPush(m_stack.back(), nullptr);
        notify(Operation::Push);
        return;
    }
    // Moved out before its slot is overwritten, so observers can still read the old page.
    StackEntry old = std::move(m_stack.back());
    m_mayPop.erase(old.id);
    m_stack.back() = std::move(entry);
    for (RouterObserver* observer : std::vector(m_observers))
        observer->didReplace(&m_stack.back(), &old);
    notify(Operation::Replace);
}

// "/chat/:id" with id = 42 gives "/chat/42". An empty value counts as missing, as matchPattern()
// would refuse the empty segment.
QString AppRouter::namedLocation(const QString& name, const QVariantMap& pathParameters) const
{
    const auto route = std::find_if(m_routes.cbegin(), m_routes.cend(),
                                    [&name](const Route& candidate) { return !name.isEmpty() && candidate.name == name; });
    if (route == m_routes.cend())
        throw StateError("No route named \"" + name.toStdString() + "\"");
    QStringList segments = route->pattern.split(u'/');
    for (QString& segment : segments) {
        if (!segment.startsWith(u':'))
            continue;
        const QString key = segment.mid(1);
        const QString value = pathParameters.value(key).toString();
        if (value.isEmpty())
            throw StateError("Missing path parameter \"" + key.toStdString() + "\" of route \"" + name.toStdString() + "\"");
        segment = QString::fromLatin1(net::encodePathSegment(value));
    }
    return segments.join(u'/');
}

// An unknown name or missing parameter throws before push() starts, so the stack stays unchanged
// and the error reaches the awaiting caller.
QCoro::Task<void> AppRouter::pushNamed(QString name, QVariantMap pathParameters, QVariant extra)
{
    const QString location = namedLocation(name, pathParameters);
    co_await push(location, std::move(extra));
}

void AppRouter::replaceNamed(const QString& name, const QVariantMap& pathParameters, const QVariant& extra)
{
    replace(namedLocation(name, pathParameters), extra);
}

// Starts the task without waiting for it. go() takes its arguments by value, so they outlast the
// references passed here.
void AppRouter::goTo(const QString& location, const QVariant& extra)
{
    spawn(go(location, extra));
}

void AppRouter::pushTo(const QString& location, const QVariant& extra)
{
    spawn(push(location, extra));
}

void AppRouter::popPage()
{
    spawn(pop());
}

// Keyed by entry id, so the hook stays with its page when others are pushed above it. An empty
// hook removes the entry's hook.
void AppRouter::setMayPop(std::uint64_t entryId, std::function<QCoro::Task<bool>()> hook)
{
    if (hook)
        m_mayPop[entryId] = std::move(hook);
    else
        m_mayPop.erase(entryId);
}

QString AppRouter::location() const
{
    return m_stack.empty() ? QString() : m_stack.back().state.location;
}

QString AppRouter::topPage() const
{
    return m_stack.empty() ? QString() : m_stack.back().page.page;
}

QVariantMap AppRouter::topProperties() const
{
    return m_stack.empty() ? QVariantMap() : m_stack.back().page.properties;
}

void AppRouter::setInstance(AppRouter* instance)
{
    QmlSingletonInstance<AppRouter>::set(instance);
}

AppRouter* AppRouter::create(QQmlEngine*, QJSEngine*)
{
    return QmlSingletonInstance<AppRouter>::forQml();
}

// Call it only once the stack is final: slots read the new top page through location() and
// topPage().
void AppRouter::notify(Operation operation)
{
    emit locationChanged();
    emit stackChanged(operation);
}

} // namespace ql::router
