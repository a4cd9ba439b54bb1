/*
 * Fetches what the home tiles need from three services and publishes it as one asynchronous state.
 * The first load starts when the provider is built for a signed-in member and also writes the
 * organisation settings to the session; later refreshes only publish. While a refresh runs, the
 * old values stay visible with a flag set, and they come back if it fails. Since work is suspended
 * across network calls, the coroutines hold the notifier alive and check that it is still mounted
 * before they touch its state.
 */
#include "ui/mobile/home/home_notifier.h"

#include "core/error_handling/exception_handler.h"
#include "core/http_client/session_providers.h"
#include "core/location/location_services.h"
#include "kernel/async/spawn.h"
#include "kernel/providers/provider_container.h"
#include "ql_secure_messaging/ql_secure_messaging.h"
#include "ui/mobile/alert/service_providers.h"
#include "ui/mobile/home/home_state.h"
#include "ui/mobile/travel/travel_gate.h"

namespace ql::home {

namespace {

// Waits with a weak pointer, so this wrapper does not itself keep the notifier alive. A result
// that arrives after the notifier has gone or was unmounted is dropped.
QCoro::Task<void> loadInto(std::weak_ptr<HomeNotifier> weak, QCoro::Task<std::optional<HomeIconProperties>> load)
{
    std::optional<HomeIconProperties> loaded = co_await std::move(load);
    auto self = weak.lock();
    if (self && self->mounted())
        self->publish(std::move(loaded));
}

} // namespace

HomeNotifier::HomeNotifier(Ref ref) : Notifier(HomeState::loading()), m_ref(std::move(ref)) {}

void HomeNotifier::start()
{
    spawn(loadInto(weak_from_this(), loadOrgSetting()));
}

const HomeIconProperties* HomeNotifier::properties() const
{
    const std::optional<HomeIconProperties>* held = state().valueOrNull();
    // Two layers have to be filled: the asynchronous value must hold something, and the optional
    // inside it must hold properties. The pointer reaches into the state, so callers copy what
    // they need before they publish or await.
    return held && *held ? &**held : nullptr;
}

void HomeNotifier::updateHomeIconProperties(HomeIconProperties properties)
{
    publish(std::move(properties));
}

void HomeNotifier::publish(std::optional<HomeIconProperties> properties)
{
    if (mounted())
        setState(HomeState::data(std::move(properties)));
}

QCoro::Task<std::optional<HomeIconProperties>> HomeNotifier::loadOrgSetting()
{
    const auto self = shared_from_this();
    const Ref ref = m_ref;
    std::exception_ptr failure;
    try {
        const auto locationManager = ref.read(location::backgroundLocationManagerProvider);
        co_await locationManager->configure();
        // A refresh may have published while the location manager was being configured. Its values
        // are then returned as they are, without a second fetch or a write to the session.
        if (const HomeIconProperties* held = properties())
            co_return *held;
        HomeIconProperties fetched = co_await fetchNewProperties();
        const auto session = ref.read(session::sessionManagerChangeNotifierProvider);
        co_await session->setOrgSettings(fetched.orgSettings);
        // Invalidated only after the store has finished; earlier, the provider could read the old
        // settings again.
        if (ref.mounted())
            ref.invalidate(sessionOrgSettingsProvider);
        co_return fetched;
    } catch (...) {
        // C++ forbids co_await inside a catch block, so the exception is carried out of it and
        // handled below.
        failure = std::current_exception();
    }
    if (ref.mounted()) {
        const auto handler = ref.read(exceptionHandlerProvider);
        co_await handler->handle(failure);
    }
    co_return std::nullopt;
}

QCoro::Task<void> HomeNotifier::updateProperties()
{
    const auto self = shared_from_this();
    std::optional<HomeIconProperties> previous;
    if (const HomeIconProperties* held = properties())
        previous = *held;
    try {
        HomeIconProperties fetched = co_await fetchNewProperties();
        updateHomeIconProperties(std::move(fetched));
    } catch (...) {
        // The previous values come back rather than staying hidden behind the refresh; the failure
        // still reaches the caller.
        if (previous) {
            // The copy can already be marked refreshing when two refreshes overlap, because the
            // second one copies what the first has published. Without the reset the tiles could
            // stay in that state.
            previous->refreshing = false;
            updateHomeIconProperties(std::move(*previous));
        }
        throw;
    }
}

void HomeNotifier::logout()
{
    if (m_ref.mounted())
        m_ref.invalidate(homeNotifierProvider);
}

QCoro::Task<HomeIconProperties> HomeNotifier::fetchNewProperties()
{
    const auto self = shared_from_this();
    // During the first load nothing is held, so the state stays loading instead of showing empty
    // properties as refreshing.
    if (const HomeIconProperties* held = properties()) {
        HomeIconProperties refreshing = *held;
        refreshing.refreshing = true;
        updateHomeIconProperties(std::move(refreshing));
    }
    // Started together (tasks run at once), then awaited one by one.
    QCoro::Task<rest::QLOrganizationSettingsDto> settings = fetchOrgSettings();
    QCoro::Task<bool> travel = fetchTravelSettings();
    QCoro::Task<bool> reports = fetchReportSettings();
    // A new object has its refreshing flag false, so publishing it also ends the refresh. If one
    // of the fetches throws, no partly filled object is returned.
    HomeIconProperties next;
    next.orgSettings = co_await std::move(settings);
    next.travelEnabled = co_await std::move(travel);
    next.reportsEnabled = co_await std::move(reports);
    co_return next;
}

QCoro::Task<rest::QLOrganizationSettingsDto> HomeNotifier::fetchOrgSettings()
{
    const auto facade = m_ref.read(sm::qlSecureMessagingProvider);
    co_return co_await facade->getOrgSettings();
}

QCoro::Task<bool> HomeNotifier::fetchTravelSettings()
{
    const Ref ref = m_ref;
    co_return co_await ref.future(travel::organizationEnabledWayfendaProvider);
}

QCoro::Task<bool> HomeNotifier::fetchReportSettings()
{
    const auto providers = m_ref.read(alerts::serviceProvidersProvider);
    const QList<data::ServiceProviderModel> found = co_await providers->getServiceProviders();
    // One service provider is enough to enable reports; an empty list disables them.
    co_return !found.isEmpty();
}

const NotifierProvider<HomeNotifier> homeNotifierProvider(
    "homeNotifierProvider",
    [](Ref& ref) {
        auto notifier = std::make_shared<HomeNotifier>(ref);
        // Built again for a page that is still going away after a sign-out: nothing to load for nobody, and
        // nothing kept for the next sign-in, whose page builds its own.
        if (!ref.read(session::sessionManagerChangeNotifierProvider)->isLoggedIn())
            return notifier;
        // Kept alive before the load starts, so leaving the page meanwhile does not throw the load
        // away.
        ref.keepAlive();
        notifier->start();
        return notifier;
    },
    Lifetime::AutoDispose);

} // namespace ql::home
