#pragma once

// The app's one router and its current location, as providers.

#include "kernel/providers/provider.h"
#include "router/app_router.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <vector>

namespace ql::ui {
class BaseOpenUriHandler;
}

namespace ql::router {

/// The router's extra observers, told before `CurrentRouteObserver` (the screen-view observer); none
/// by default. They must live as long as the router.
extern const Provider<std::vector<std::shared_ptr<RouterObserver>>> screenObserversProvider;

/// The app's router: the route table with the chat routes at its end, the logged-out redirect
/// (evaluated anew whenever the REST library's logged-out flag changes), the screen observers and then
/// `CurrentRouteObserver`. Created on its first read, never rebuilt.
extern const Provider<std::shared_ptr<AppRouter>> appRouterProvider;

/// The router's current location (path with query), kept until the next change of the page stack.
extern const Provider<QString> currentRouteProvider;

/// The app's URL opener: by default it pushes the web-page route through the app's router; the desktop
/// start-up replaces it with the desktop opener.
extern const Provider<std::shared_ptr<ui::BaseOpenUriHandler>> openUriProvider;

/// Where every road that ends a session leaves the app once nobody is signed in (the account page's Logout, a
/// session-ending answer, a refused token refresh), so the next sign-in starts whole: "/companyCode"; the
/// incident-zone and automatic check-in switches reset; what the features keep of the member forgotten (the
/// wiring's hook: the inbox, the home page's properties, waiting threats, the alert opened in the inbox);
/// then background location configured again, which stops the tracker. The features forget only once their
/// pages are gone, so nothing shown reloads for a member who left.
QCoro::Task<void> leaveEndedSession(Ref ref);

/// Whether the emergency window of an imminent threat is the router's page in front.
bool emergencyWindowInFront(const Ref& ref);

/// Invalidates `currentRouteProvider` after every push, pop, removal or replacement.
class CurrentRouteObserver final : public RouterObserver {
public:
    explicit CurrentRouteObserver(Ref ref) : m_ref(std::move(ref)) {}
    void didPush(const StackEntry&, const StackEntry*) override { changed(); }
    void didPop(const StackEntry&, const StackEntry*) override { changed(); }
    void didReplace(const StackEntry*, const StackEntry*) override { changed(); }
    void didRemove(const StackEntry&, const StackEntry*) override { changed(); }

private:
    void changed();
    Ref m_ref;
};

} // namespace ql::router
