#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace ql::router {

/// What a route's builder gets: the location, its path parameters, query and the navigating code's extra.
struct RouteState {
    QString location;
    QString path;
    QString pattern;
    /// The matched route's name; empty for a route without one.
    QString name;
    QVariantMap pathParameters;
    QVariantMap queryParameters;
    QVariant extra;
};

/// What the screen shows for a route: a page component (a qrc address) and its properties.
struct PageSpec {
    QString page;
    QVariantMap properties;
};

/// A path pattern (":name" segments are parameters), the builder of its page and an optional name.
struct Route {
    QString pattern;
    std::function<PageSpec(const RouteState&)> build;
    QString name = {};
};

/// One page on the stack.
struct StackEntry {
    RouteState state;
    PageSpec page;
    std::uint64_t id = 0;
};

/// Told of every change of the page stack (in the order observers were added).
class RouterObserver {
public:
    virtual ~RouterObserver() = default;
    virtual void didPush(const StackEntry& entry, const StackEntry* previous) = 0;
    virtual void didPop(const StackEntry& entry, const StackEntry* previous) = 0;
    virtual void didReplace(const StackEntry* newEntry, const StackEntry* oldEntry) = 0;
    virtual void didRemove(const StackEntry& entry, const StackEntry* previous) = 0;
};

/// Where a navigation should go instead (none: stay with the asked location).
using Redirect = std::function<QCoro::Task<std::optional<QString>>(QString location)>;

/// The page of a location no route matches, and of a route whose page failed to build.
inline constexpr auto kErrorPage = "qrc:/qt/qml/Quillorane/UiToolkit/ReleaseErrorWidget.qml";

/// One router for the whole run. Routes match top-level in table order; navigation is go (replace the
/// stack; going where the bottom page already is keeps that page and pops the ones above it), push, pop
/// and refresh (redirect evaluated anew). At most `redirectLimit` redirects in a row:
/// the next one shows the error page. A page may refuse a pop through its may-pop hook.
class AppRouter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString location READ location NOTIFY locationChanged)
    Q_PROPERTY(int depth READ depth NOTIFY locationChanged)
public:
    enum Operation { Go, Push, Pop, Replace };
    Q_ENUM(Operation)

    AppRouter(std::vector<Route> routes, QString initialLocation = QStringLiteral("/"), QObject* parent = nullptr);
    ~AppRouter() override;

    void setRedirect(Redirect redirect) { m_redirect = std::move(redirect); }
    /// Observers are not owned; remove them before they go.
    void addObserver(RouterObserver* observer);
    void removeObserver(RouterObserver* observer);

    /// Resolves a location against the table (no redirect): the page or the error page.
    PageSpec resolve(const QString& location, const QVariant& extra, RouteState* stateOut = nullptr) const;

    /// Shows the initial location (redirect applied).
    QCoro::Task<void> start();
    QCoro::Task<void> go(QString location, QVariant extra = {});
    QCoro::Task<void> push(QString location, QVariant extra = {});
    /// Pops the top page unless it is the only one or its may-pop hook refuses; true when popped.
    QCoro::Task<bool> pop();
    /// Evaluates the redirect for the current location anew.
    QCoro::Task<void> refresh();
    /// Replaces the top page by the page of `location` (no redirect; on an empty stack it is pushed).
    void replace(const QString& location, const QVariant& extra = {});
    /// Whether a pop could take the top page away (more than one page stacked).
    bool canPop() const { return m_stack.size() > 1; }

    /// The location of the route named `name` with `pathParameters` put in for its ":name" segments,
    /// each percent-encoded as one path segment. StateError for an unknown name or a missing parameter.
    QString namedLocation(const QString& name, const QVariantMap& pathParameters) const;
    /// Pushes the route named `name` (its location as `namedLocation` makes it) with `extra`.
    QCoro::Task<void> pushNamed(QString name, QVariantMap pathParameters, QVariant extra = {});
    /// Replaces the top page by the route named `name`.
    void replaceNamed(const QString& name, const QVariantMap& pathParameters, const QVariant& extra = {});

    Q_INVOKABLE void goTo(const QString& location, const QVariant& extra = {});
    Q_INVOKABLE void pushTo(const QString& location, const QVariant& extra = {});
    Q_INVOKABLE void popPage();

    /// The top page's hook asked before it is popped (it answers whether it may go).
    void setMayPop(std::uint64_t entryId, std::function<QCoro::Task<bool>()> hook);

    QString location() const;
    int depth() const { return static_cast<int>(m_stack.size()); }
    const std::vector<StackEntry>& stack() const { return m_stack; }
    const StackEntry* top() const { return m_stack.empty() ? nullptr : &m_stack.back(); }

    /// The router QML sees (owned by C++).
    static void setInstance(AppRouter* instance);
    static AppRouter* create(QQmlEngine*, QJSEngine*);

    /// The top page for the QML stack view.
    Q_INVOKABLE QString topPage() const;
    Q_INVOKABLE QVariantMap topProperties() const;

signals:
    void locationChanged();
    /// The stack changed by `operation`; the QML stack view follows.
    void stackChanged(ql::router::AppRouter::Operation operation);

private:
    QCoro::Task<std::optional<QString>> applyRedirects(QString location);
    StackEntry makeEntry(const QString& location, const QVariant& extra);
    /// Replaces the whole stack by `entry` (go, and a redirected push).
    void replaceStack(StackEntry entry);
    void notify(Operation operation);

    std::vector<Route> m_routes;
    QString m_initialLocation;
    Redirect m_redirect;
    int m_redirectLimit = 5;
    std::vector<RouterObserver*> m_observers;
    std::vector<StackEntry> m_stack;
    std::map<std::uint64_t, std::function<QCoro::Task<bool>()>> m_mayPop;
    std::uint64_t m_nextId = 1;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

/// Splits "/a/b?x=1" into path and decoded query; matches `pattern` against a path, filling parameters.
bool matchPattern(const QString& pattern, const QString& path, QVariantMap* parameters);

} // namespace ql::router
