#include "startup/desktop_overrides.h"

#include "core/error_handling/exception_handler.h"
#include "core/http_client/session_providers.h"
#include "core/location/location_services.h"
#include "data/repositories/exception_sign_out.h"
#include "kernel/async/spawn.h"
#include "kernel/providers/provider_container.h"
#include "platform/app_links/app_links.h"
#include "ql_logging/log.h"
#include "ql_rest_api/http/ql_interceptor.h"
#include "ql_secure_messaging/ql_secure_messaging.h"
#include "ql_secure_messaging/routing/ql_secure_messaging_channel.h"
#include "ql_secure_messaging/routing/ql_secure_messaging_routes.h"
#include "ql_secure_messaging/state/ql_content_state.h"
#include "ql_secure_messaging/view/ql_conversation_sheet.h"
#include "ql_ui_toolkit/open_uri_handler.h"
#include "router/navigator_key.h"
#include "router/router_providers.h"
#include "startup/service_wiring.h"
#include "ui/desktop/desktop_manager.h"
#include "ui/mobile/alert/forms/message_form_requests.h"

using namespace Qt::StringLiterals;

namespace ql::app {

namespace {

// Where the exception handler's sign-out ends: the route, and, when nobody is signed in any more, the
// clean-up every road that ends a session shares.
QCoro::Task<void> leaveAfterExceptionSignOut(Ref ref, QString route)
{
    if (!ref.read(session::sessionManagerChangeNotifierProvider)->isLoggedIn()) {
        co_await router::leaveEndedSession(ref);
        co_return;
    }
    co_await ref.read(router::appRouterProvider)->go(route);
}

// The server refused the token refresh: the session ends as for a session-ending answer, by the same sign-out
// and the same clean-up. A sign-out that could not take the account away still leaves the member at
// organisation-code entry (the logged-out flag), as a refused refresh always did.
QCoro::Task<void> endRefusedSession(Ref ref)
{
    try {
        co_await ref.read(exceptionHandlerProvider)->endSession();
    } catch (...) {
        Log::e(QString::fromLatin1(ExceptionHandler::kTag), u"The refused session could not be signed out"_s,
               std::current_exception());
    }
    const auto interceptor = ref.read(rest::qlInterceptorProvider);
    if (interceptor->isSessionRefused())
        interceptor->loggedOutNotifier().setValue(true);
}

} // namespace

QStringList urlSchemes(AppFlavor flavor)
{
    return platform::appLinkSchemes(flavor);
}

std::vector<Override> configureDesktopPlatformOverrides(AppFlavor flavor, UrlSchemeRegistrar& registrar)
{
    for (const QString& scheme : urlSchemes(flavor))
        registrar.registerScheme(scheme);
    const auto uriHandler = std::make_shared<ui::DesktopOpenUriHandler>();
    std::vector<Override> overrides {
        alerts::messageFormOpenerProvider.overrideWithValue(std::make_shared<alerts::DialogMessageFormOpener>()),
        router::openUriProvider.overrideWithValue(uriHandler),
        location::locationTrackerProvider.overrideWith([](Ref& ref) -> std::shared_ptr<location::ILocationTracker> {
            return std::make_shared<location::DesktopLocationTracker>(ref);
        }),
        exceptionSignOutProvider.overrideWith([](Ref& ref) -> std::shared_ptr<ExceptionSignOut> {
            return std::make_shared<data::SessionExceptionSignOut>(
                ref, [ref](QString route) { spawn(leaveAfterExceptionSignOut(ref, std::move(route))); });
        }),
        rest::sessionRefusedProvider.overrideWith(
            [](Ref& ref) -> rest::SessionRefused { return [ref](QString) { spawn(endRefusedSession(ref)); }; }),
        sm::qlRouterProvider.overrideWith([](Ref& ref) { return ref.watch(router::appRouterProvider); }),
        sm::qlAppNavKeyProvider.overrideWithValue(router::NavigationService::navigatorKey()),
        // The conversation screen shows the failed-message sheet.
        sm::qlFailedMessagePresenterProvider.overrideWithValue(sm::makeFailedMessageSheetPresenter()),
        sm::qlNativeChatChannelInstallerProvider.overrideWithValue(sm::secureMessagingChannelInstaller()),
    };
    for (Override& wiring : serviceWiringOverrides())
        overrides.push_back(std::move(wiring));
    return overrides;
}

} // namespace ql::app
