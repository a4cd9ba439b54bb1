/*
 * Builds the app's router as a provider and the services that lean on it: the cached current
 * location, the URL opener, the emergency check and the clean-up after a session. The REST
 * library's logged-out flag drives the redirect: a change of the flag refreshes the router, whose
 * redirect then reads the flag. The redirect and leaveEndedSession() share the same three
 * coroutines for resetting switches and configuring location.
 */
#include "router/router_providers.h"

#include "core/location/location_services.h"
#include "core/services/service_hooks.h"
#include "kernel/async/spawn.h"
#include "kernel/providers/provider_container.h"
#include "ql_rest_api/http/ql_interceptor.h"
#include "ql_secure_messaging/routing/ql_secure_messaging_routes.h"
#include "ql_ui_toolkit/open_uri_handler.h"
#include "router/route_table.h"

namespace ql::router {

namespace {

// Takes `ref` by value, as the other coroutines here do: the copy lives in the coroutine frame and
// stays valid after a suspension.
QCoro::Task<void> logoutIncidentZone(Ref ref)
{
    co_await ref.notifier(location::incidentZoneEnabledProvider)->logout();
}

QCoro::Task<void> logoutAutoCheckIn(Ref ref)
{
    co_await ref.notifier(location::autoCheckinEnabledProvider)->logout();
}

QCoro::Task<void> configureBackgroundLocation(Ref ref)
{
    const auto manager = ref.read(location::backgroundLocationManagerProvider);
    co_await manager->configure();
}

std::shared_ptr<AppRouter> createRouter(Ref& ref)
{
    std::vector<std::shared_ptr<RouterObserver>> observers = ref.read(screenObserversProvider);
    observers.push_back(std::make_shared<CurrentRouteObserver>(ref));
    // The observers go with the router.
    std::shared_ptr<AppRouter> router(new AppRouter(appRoutes(*ref.read(sm::qlSecureMessagingRoutesProvider))),
                                      [observers](AppRouter* made) { delete made; });
    // The router gets bare pointers. The deleter's copy of the vector owns the observers, so they
    // outlive the router's destructor.
    for (const auto& observer : observers)
        router->addObserver(observer.get());

    const std::shared_ptr<rest::QLInterceptor> interceptor = ref.read(rest::qlInterceptorProvider);
    LoggedOutSteps steps;
    // The steps run at a later redirect, long after this function has returned, so each captures
    // its own copy of `ref`.
    steps.logoutIncidentZone = [ref] { return logoutIncidentZone(ref); };
    steps.logoutAutoCheckIn = [ref] { return logoutAutoCheckIn(ref); };
    steps.configureBackgroundLocation = [ref] { return configureBackgroundLocation(ref); };
    router->setRedirect(loggedOutRedirect([interceptor] { return interceptor->loggedOutNotifier().value(); },
                                          [interceptor] { interceptor->loggedOutNotifier().setValue(false); }, std::move(steps)));
    // The connection captures a bare pointer, since a shared one would let the router's own
    // connection keep it alive. As the context object, the router ends the connection when it is
    // destroyed.
    AppRouter* raw = router.get();
    QObject::connect(&interceptor->loggedOutNotifier(), &rest::QLLoggedOutNotifier::valueChanged, raw,
                     [raw] { spawn(raw->refresh()); });
    return router;
}

} // namespace

const Provider<std::vector<std::shared_ptr<RouterObserver>>> screenObserversProvider("screenObserversProvider", [](Ref&) {
    return std::vector<std::shared_ptr<RouterObserver>>();
});

const Provider<std::shared_ptr<AppRouter>> appRouterProvider("appRouterProvider", &createRouter);

// read() does not subscribe to the router, so the value stays cached until CurrentRouteObserver
// invalidates it.
const Provider<QString> currentRouteProvider("currentRouteProvider",
                                             [](Ref& ref) { return ref.read(appRouterProvider)->location(); });

const Provider<std::shared_ptr<ui::BaseOpenUriHandler>>
    openUriProvider("openUriProvider", [](Ref& ref) -> std::shared_ptr<ui::BaseOpenUriHandler> {
        const std::shared_ptr<AppRouter> router = ref.read(appRouterProvider);
        return std::make_shared<ui::OpenUriHandler>([router](const QString& location) { spawn(router->push(location)); });
    });

bool emergencyWindowInFront(const Ref& ref)
{
    // A prefix test on the router's live location: "/emergency/42" counts, whatever the message
    // id.
    return ref.read(appRouterProvider)->location().startsWith(QStringLiteral("/emergency"));
}

QCoro::Task<void> leaveEndedSession(Ref ref)
{
    co_await ref.read(appRouterProvider)->go(QStringLiteral("/companyCode"));
    co_await logoutIncidentZone(ref);
    co_await logoutAutoCheckIn(ref);
    ref.read(services::forgetSignedOutMemberProvider)(ref);
    co_await configureBackgroundLocation(ref);
}

void CurrentRouteObserver::changed()
{
    // Holders of the shared pointer, such as the URL opener, can keep the router and this observer
    // alive after `m_ref` is unmounted; a page change then invalidates nothing.
    if (m_ref.mounted())
        m_ref.invalidate(currentRouteProvider);
}

} // namespace ql::router
