#include "startup/desktop_overrides.h"

#include "core/location/location_services.h"
#include "kernel/providers/provider_container.h"
#include "platform/app_links/app_links.h"
#include "ql_secure_messaging/routing/ql_secure_messaging_routes.h"
#include "ql_ui_toolkit/open_uri_handler.h"
#include "router/navigator_key.h"
#include "router/router_providers.h"
#include "startup/service_wiring.h"
#include "ui/desktop/desktop_manager.h"
#include "ui/mobile/alert/forms/message_form_requests.h"
#include "ui/mobile/alert/open_message_handler.h"
#include "ui/mobile/safety/escortline_active.h"
#include "ui/mobile/safety/sos_active.h"

using namespace Qt::StringLiterals;

namespace ql::app {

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
        alerts::openMessageProvider.overrideWith([](Ref& ref) -> std::shared_ptr<alerts::OpenMessageHandler> {
            return std::make_shared<alerts::DesktopOpenMessageHandler>(ref);
        }),
        alerts::messageFormOpenerProvider.overrideWithValue(std::make_shared<alerts::DialogMessageFormOpener>()),
        router::openUriProvider.overrideWithValue(uriHandler),
        location::locationTrackerProvider.overrideWith([](Ref& ref) -> std::shared_ptr<location::ILocationTracker> {
            return std::make_shared<location::DesktopLocationTracker>(ref);
        }),
        sm::qlRouterProvider.overrideWith([](Ref& ref) { return ref.watch(router::appRouterProvider); }),
        sm::qlAppNavKeyProvider.overrideWithValue(router::NavigationService::navigatorKey()),
        // The tray's Exit asks the SOS and journey states.
        desktop::safetyActivityProvider.overrideWith([](Ref& ref) {
            return desktop::SafetyActivity{[ref] { return ref.notifier(safety::sosActiveProvider)->running(); },
                                           [ref] { return ref.notifier(safety::escortlineActiveProvider)->isRunning(); }};
        }),
    };
    for (Override& wiring : serviceWiringOverrides())
        overrides.push_back(std::move(wiring));
    return overrides;
}

} // namespace ql::app
