/*
 * Fills the hooks that the services and safety features call with functions acting on the router,
 * the window, the inbox and the session. Most of them take a `Ref` and look up what they need when
 * called, so making the list of overrides opens and builds nothing. A background push takes a path
 * of its own: the package name decides the overrides, a new container is made from them, and the
 * message goes to the chat handler read from that container.
 */
#include "startup/service_wiring.h"

#include "core/http_client/session_services.h"
#include "core/providers/app_providers.h"
#include "core/services/firebase_messaging_service.h"
#include "core/services/service_hooks.h"
#include "kernel/providers/provider_container.h"
#include "platform/push/installation_push_client.h"
#include "ql_secure_messaging/routing/ql_secure_messaging_routes.h"
#include "router/navigation_state.h"
#include "router/navigator_key.h"
#include "router/router_providers.h"
#include "startup/desktop_overrides.h"
#include "startup/open_message_handler.h"
#include "startup/session_wiring.h"
#include "ui/desktop/desktop_manager.h"
#include "ui/mobile/alert/message_list.h"
#include "ui/mobile/home/home_notifier.h"
#include "ui/mobile/safety/escortline_active.h"
#include "ui/mobile/safety/running_journey.h"
#include "ui/mobile/safety/safety_navigation.h"
#include "ui/mobile/safety/sos_active.h"

using namespace Qt::StringLiterals;

namespace ql::app {

namespace {

QCoro::Task<void> openAlertInInbox(Ref ref, QString messageId, services::AlertOpening opening)
{
    OpenOptions options;
    options.highPriority = opening.highPriority;
    options.imminentThreat = opening.imminentThreat;
    options.incidentId = opening.incidentId;
    // The shared pointer stays in the coroutine's frame, so the opener lives until `open` has
    // finished, even if its provider is rebuilt meanwhile.
    const std::shared_ptr<OpenMessageHandler> opener = ref.read(openMessageProvider);
    co_await opener->open(std::move(messageId), options);
}

QCoro::Task<void> showCommunicationsTab(Ref ref)
{
    // The inbox list, not the alert that happens to be selected.
    ref.notifier(navigation::alertReturnProvider)->setState(std::nullopt);
    ref.notifier(navigation::messageIdProvider)->setState(std::nullopt);
    // The tab and the cleared selection are set before the first await, so they already hold when
    // "/home" comes to the front.
    ref.notifier(navigation::homeTabProvider)->setState(1);
    // The alert opener's way home: the window first (a tap while it is hidden in the tray or minimised
    // shows it), out of an emergency window.
    co_await showHome(ref);
}

QCoro::Task<void> showRunningJourney(Ref ref)
{
    // The window first, as for the other taps: a tap while it is hidden in the tray or minimised shows it.
    co_await bringWindowForward(ref);
    co_await safety::showRunningEscortline(ref);
}

QCoro::Task<void> showSos(Ref ref)
{
    // A silent SOS shows nothing, not even the window.
    if (safety::isSilentSos(ref))
        co_return;
    co_await bringWindowForward(ref);
    co_await safety::showSosState(ref);
}

// Runs without awaiting, so the resets below are made in one go and no other event-loop work sees
// half of them.
void forgetSignedOutMember(Ref ref)
{
    ref.notifier(alerts::messageListProvider)->logout();
    // Dropped, never built here: a home page's first load would start for nobody.
    ref.invalidate(home::homeNotifierProvider);
    // What the alert openings remember goes too: threats waiting their turn, the alert last
    // opened, the one a threat's window replaced and the failed SOS. Left in place, they could
    // bring one member's alerts up for the next.
    ref.notifier(navigation::waitingThreatsProvider)->setState({});
    ref.notifier(navigation::openedInInboxProvider)->setState(std::nullopt);
    ref.notifier(navigation::replacedAlertProvider)->setState(std::nullopt);
    ref.notifier(navigation::sosFailureWaitingProvider)->setState(false);
}

void showWindow(Ref ref)
{
    ref.read(desktop::desktopManagerProvider)->show();
}

QCoro::Task<void> resetWindowSize(Ref ref)
{
    co_await ref.read(desktop::desktopManagerProvider)->resetWindowSize();
}

QCoro::Task<void> addAlertToMessageList(Ref ref, QString messageId)
{
    const auto list = ref.notifier(alerts::messageListProvider);
    co_await list->addMessageToList(std::move(messageId));
}

/// The session's push service: the app's push service, once it is ready.
class MessagingServicePush final : public session::SessionPush {
public:
    explicit MessagingServicePush(Ref ref) : m_ref(std::move(ref)) {}
    QCoro::Task<void> unregisterNotifications() override
    {
        // Waits for the service if it is still being built. If building it failed, the exception
        // leaves here and nothing is unregistered.
        auto service = co_await m_ref.future(firebaseMessagingServiceProvider);
        co_await service->unregisterNotifications();
    }

private:
    Ref m_ref;
};

std::shared_ptr<session::SessionPush> buildSessionPush(Ref& ref)
{
    return std::make_shared<MessagingServicePush>(ref);
}

} // namespace

// The list is built anew on each call, and the session's overrides are appended last. A hook added
// to the services needs its entry here to reach the functions above.
std::vector<Override> serviceWiringOverrides()
{
    std::vector<Override> overrides {
        services::openAlertProvider.overrideWithValue(&openAlertInInbox),
        services::showInboxTabProvider.overrideWithValue(&showCommunicationsTab),
        services::addAlertToInboxProvider.overrideWithValue(&addAlertToMessageList),
        services::backgroundPushHandlerProvider.overrideWithValue(&firebaseMessagingBackgroundHandler),
        services::forgetSignedOutMemberProvider.overrideWithValue(&forgetSignedOutMember),
        services::pageMountedProvider.overrideWithValue([] { return router::NavigationService::navigatorKey()->mounted(); }),
        services::showWindowProvider.overrideWithValue(&showWindow),
        services::resetWindowSizeProvider.overrideWithValue(&resetWindowSize),
        safety::openRunningEscortlineProvider.overrideWithValue(&showRunningJourney),
        safety::openSosPageProvider.overrideWithValue(&showSos),
        // The tray's Exit and the account page's sign-out ask the SOS and journey states.
        services::safetyActivityProvider.overrideWith([](Ref& ref) {
            // Both functions keep a copy of the `Ref` and ask the notifiers on each call, so the
            // answer is the state at the time of the question, not at the time this value was
            // built.
            return services::SafetyActivity {[ref] { return ref.notifier(safety::sosActiveProvider)->running(); },
                                             [ref] { return ref.notifier(safety::escortlineActiveProvider)->isRunning(); }};
        }),
        session::sessionPushProvider.overrideWith(&buildSessionPush),
    };
    // The vector returned by the call lives until the loop ends, so its elements can be moved out
    // instead of copied.
    for (Override& wired : sessionWiringOverrides())
        overrides.push_back(std::move(wired));
    return overrides;
}

QCoro::Task<std::vector<Override>> backgroundPushOverrides()
{
    // A container without overrides, used only to read the package's details: the real overrides
    // cannot be made before the flavour is known.
    ProviderContainer packageScope;
    const PackageInfo package = co_await packageScope.future(packageInfoProvider);
    // The match is case-sensitive and may be anywhere in the name: "app.dev" gives the development
    // flavour, "app.Dev" and "app" give production.
    const AppFlavor flavor = package.packageName.contains(u"dev"_s) ? AppFlavor::dev : AppFlavor::prod;
    DesktopUrlSchemeRegistrar registrar;
    co_return configureDesktopPlatformOverrides(flavor, registrar);
}

QCoro::Task<void> handleBackgroundMessage(std::vector<Override> overrides, RemoteMessage message)
{
    // Owned by this coroutine: the container and its providers last until the handler has finished
    // with the message, and go when the coroutine ends, also when it ends by an exception.
    auto container = std::make_unique<ProviderContainer>(std::move(overrides));
    // Comes before the handler is read, so the handler finds a push client that is ready.
    co_await container->read(pushClientProvider)->initializeApp();
    const auto handler = container->read(sm::qlSecureMessagingPushNotificationHandler);
    co_await handler->handleFirebaseMessage(u"onBackgroundMessage"_s, std::move(message));
}

// Works out the overrides afresh for each push. A failure in either step reaches whoever awaits
// the task.
QCoro::Task<void> firebaseMessagingBackgroundHandler(RemoteMessage message)
{
    co_await handleBackgroundMessage(co_await backgroundPushOverrides(), std::move(message));
}

} // namespace ql::app
