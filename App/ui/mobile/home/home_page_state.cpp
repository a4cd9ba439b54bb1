/*
 * Runs the home page's background work and tells QML when a dialog is due. Completion of the QML
 * element starts the countdown reactions, the link and route listeners and then the push
 * registration, on which chat start-up, the country check, the tip and the inbox reload wait. The
 * coroutines may outlast the page, so they work through a local container pointer and test a
 * guarded pointer before using members again. A file-wide slot lets one page at a time hold the
 * safety tip; answering the tip or destroying the page frees it.
 */
#include "ui/mobile/home/home_page_state.h"

#include "core/device_management/device_management_providers.h"
#include "core/http_client/session_providers.h"
#include "core/location/ql_location.h"
#include "core/services/firebase_messaging_service.h"
#include "domain/entities/safety_switches.h"
#include "kernel/async/spawn.h"
#include "kernel/bidi_text.h"
#include "kernel/providers/screen_ref.h"
#include "kernel/qml_setup.h"
#include "platform/app_links/app_links.h"
#include "ql_localization/localization.h"
#include "ql_logging/log.h"
#include "ql_secure_messaging/state/ql_chat_state.h"
#include "router/app_router.h"
#include "router/navigation_state.h"
#include "router/router_providers.h"
#include "ui/mobile/alert/message_list.h"
#include "ui/mobile/home/countdown_reactions.h"
#include "ui/mobile/home/home_state.h"
#include "ui/mobile/login/login_provider.h"
#include "ui/mobile/safety/country_select.h"
#include "ui/mobile/safety/escortline_active.h"
#include "ui/mobile/safety/safety_navigation.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace ql::home {

namespace {

const QString kHomeTag = u"HomePage"_s;

/// A future provider's current value; a value still loading, or a failure, counts as false.
bool currentlyTrue(ProviderContainer& container, const FutureProvider<bool>& provider)
{
    try {
        const auto value = container.read(provider);
        // The check comes first because valueOrNull is dereferenced right after it.
        return value.hasValue() && *value.valueOrNull();
    } catch (...) {
        return false;
    }
}

} // namespace

QCoro::Task<std::optional<QString>> PositionCountryLookup::countryName()
{
    const auto facade = m_ref.read(location::qlLocationProvider);
    std::optional<maps::QLLocation> place;
    try {
        place = co_await facade->getLocation();
    } catch (...) {
        Log::w(u"CurrentCountryLookup"_s, u"Could not find the country of the current position"_s, std::current_exception());
        co_return std::nullopt;
    }
    if (!place)
        co_return std::nullopt;
    co_return place->country;
}

const Provider<std::shared_ptr<CurrentCountryLookup>>
    currentCountryLookupProvider("currentCountryLookupProvider", [](Ref& ref) -> std::shared_ptr<CurrentCountryLookup> {
        // The home page sees only the interface, so another lookup can stand behind this provider
        // without a change to the country check.
        return std::make_shared<PositionCountryLookup>(ref);
    });

QString emergencyLocationMessage(const L10n& texts, const QString& country)
{
    return texts.emergencyLocationConfirm() + u' ' + country + u".\n"_s + texts.correctTip();
}

QString safetyTipMessage(const L10n& texts, const QString& organizationName)
{
    return u"'"_s + isolated(organizationName) + u"' "_s + texts.safetySettingTip();
}

// The container is held as a pointer because it may be null here. The public steps test it, while
// the private ones rely on start() having done so.
HomePageState::HomePageState(QObject* parent) : QObject(parent), m_container(qmlProviderContainer()) {}

HomePageState::HomePageState(ProviderContainer& container, QObject* parent) : QObject(parent), m_container(&container) {}

namespace {
// The page whose safety tip waits to be answered: one tip at a time in the whole run.
HomePageState* gTipHolder = nullptr;
} // namespace

HomePageState::~HomePageState()
{
    // Clears the slot directly, because releaseTip() would also emit a signal from an object that
    // is being destroyed. A slot held by another page is left alone.
    if (gTipHolder == this)
        gTipHolder = nullptr;
    // Qt would cut these only in the QObject base destructor, after this class's members are gone.
    // Cutting them here keeps a late signal from reaching a half-destroyed page.
    for (const QMetaObject::Connection& connection : std::as_const(m_linkConnections))
        QObject::disconnect(connection);
    for (const QMetaObject::Connection& subscription : std::as_const(m_pushSubscriptions))
        QObject::disconnect(subscription);
}

void HomePageState::start()
{
    if (m_started || !m_container)
        return;
    m_started = true;
    ProviderContainer& container = *m_container;
    // The reactions are created before the push registration, so a countdown is followed even
    // while that is still waiting.
    m_sosReaction = std::make_unique<SosCountdownReaction>(container);
    m_journeyReaction = std::make_unique<EscortlineCountdownReaction>(container);

    // Incoming device-registration links.
    const auto links = container.read(platform::appLinksProvider);
    const Ref ref = container.read(screenRefProvider);
    // The lambda uses only the captured ref, but giving the page as context ends the connection
    // with the page.
    m_linkConnections.append(connect(links.get(), &platform::AppLinks::linkReceived, this, [ref](const platform::AppLink& link) {
        Log::d(kHomeTag, u"_handleDeviceRegistration got uri: "_s + link.toString());
        if (!login::LoginProvider::isValidDeviceRegistrationUri(link))
            return;
        const auto router = ref.read(router::appRouterProvider);
        spawn(router->push(u"/device_registration"_s, QVariant::fromValue(link)));
    }));
    m_linkConnections.append(connect(links.get(), &platform::AppLinks::linkError, this, [](const QString& error) {
        Log::e(kHomeTag, u"_handleDeviceRegistration got err: "_s + error);
    }));

    // Runs before the registration so that onTop is already right when a tip is requested.
    followTopPage();
    // The tip is later judged by this copy, taken at start, whereas chat start-up reads the
    // provider again after the registration and so may see newer settings.
    const auto settings = container.read(sessionOrgSettingsProvider);
    spawn(registerForPush(settings));
}

void HomePageState::followTopPage()
{
    const auto router = m_container->read(router::appRouterProvider);
    ProviderContainer* container = m_container;
    const auto update = [this, container, router = router.get()] {
        // An alert shown in the communications tab (opened from a notification, or by itself) is above
        // the home page as well: the tip waits until the member leaves it.
        const bool alertShown =
            container->read(navigation::homeTabProvider) == 1 && container->read(navigation::messageIdProvider).has_value();
        // With "/home" as location, tab 1 and a message id set, this is false; the same id with
        // tab 0 gives true, since the alert is then not in view.
        const bool onTop = router->location() == u"/home"_s && !alertShown;
        if (onTop == m_onTop)
            return;
        m_onTop = onTop;
        Q_EMIT onTopChanged();
    };
    m_linkConnections.append(connect(router.get(), &router::AppRouter::locationChanged, this, update));
    m_shownAlert.push_back(container->listen(navigation::homeTabProvider, [update](const auto&, const auto&) { update(); }));
    m_shownAlert.push_back(container->listen(navigation::messageIdProvider, [update](const auto&, const auto&) { update(); }));
    // Covers what was already so before the listeners were attached. As m_onTop begins as true,
    // this first call signals only when the page is covered.
    update();
}

QCoro::Task<void> HomePageState::registerForPush(std::optional<rest::QLOrganizationSettingsDto> settings)
{
    // The page can be destroyed during either of the two waits below; this pointer then turns
    // null.
    QPointer<HomePageState> self(this);
    ProviderContainer* container = m_container;
    const auto service = co_await container->future(firebaseMessagingServiceProvider);
    QList<QMetaObject::Connection> subscriptions = co_await service->registerFirebaseNotification();
    if (!self) {
        // The destructor has already run and could not know of these subscriptions, so they have
        // to be cut here.
        for (const QMetaObject::Connection& subscription : std::as_const(subscriptions))
            QObject::disconnect(subscription);
        co_return;
    }
    m_pushSubscriptions.append(subscriptions);
    // Chat pushes reach this desktop only on the chats' push channels, which the chat start-up
    // subscribes: it runs once the push registration (which may register the chat device) is done.
    const auto current = container->read(sessionOrgSettingsProvider);
    const bool secureChat = current && current->enableSecureChat;
    sm::startChatForSignedInMember(*container, secureChat);
    // Spawned rather than awaited, so a slow position lookup holds back neither the tip nor the
    // inbox.
    spawn(checkEmergencyLocation());
    showSafetyTip(settings);
    // Goes through the local container pointer only, because the page may go while the inbox
    // loads.
    co_await container->notifier(alerts::messageListProvider)->refreshMessages();
}

QCoro::Task<void> HomePageState::checkEmergencyLocation()
{
    QPointer<HomePageState> self(this);
    ProviderContainer* container = m_container;
    const auto managed =
        container->read(device_management::deviceManagementProvider)->getStringValue(u"safetyConnectionCountry"_s);
    // A country set by device management ends the check before the position is looked up.
    if (managed && !managed->isEmpty())
        co_return;
    const auto stored = container->read(session::sessionManagerChangeNotifierProvider)->getEmergencyCountry();
    // A provider that is still loading counts as false here, so the check is skipped for this
    // start, not postponed.
    if (!currentlyTrue(*container, safety::showCurrentCountryProvider))
        co_return;
    const auto lookup = container->read(currentCountryLookupProvider);
    const std::optional<QString> country = co_await lookup->countryName();
    if (!self || !country || country->isEmpty())
        co_return;
    // With no country stored there is nothing to contradict, so the one found is selected without
    // asking.
    if (!stored) {
        co_await container->notifier(safety::selectEmergencyCountryProvider)->selectCountry(*country);
        co_return;
    }
    // Either spelling counts as a match: with "Germany" and "Deutschland" stored, both end the
    // check quietly, while "France" makes the page ask.
    if (*country == stored->name || *country == stored->native)
        co_return;
    Q_EMIT emergencyLocationConfirmationRequested(*country);
}

void HomePageState::showSafetyTip(const std::optional<rest::QLOrganizationSettingsDto>& settings)
{
    // Each level is tested before the next is read, so missing settings or a missing safety
    // section simply mean no tip.
    if (!settings || !settings->organizationSafetySetting || !settings->organizationSafetySetting->enableSafetyFeature)
        return;
    ProviderContainer& container = *m_container;
    const auto session = container.read(session::sessionManagerChangeNotifierProvider);
    // A code alone is not enough: with a code set but the onboarding unfinished, the tip is still
    // due.
    const bool duress = currentlyTrue(container, safety::showDuressCodeProvider)
                        && (session->getDuressCode().isEmpty() || !session->hasCompletedSafetyFeatureOnboarding());
    // The country check spawned just before may still be running; a country it has yet to store
    // does not count here.
    const bool country =
        currentlyTrue(container, safety::showCurrentCountryProvider) && !session->getEmergencyCountry().has_value();
    if (!duress && !country)
        return;
    // One tip at a time: a tip another page holds is not stacked with a second one.
    if (gTipHolder && gTipHolder != this)
        return;
    // The slot stays taken until the tip is answered or the page is destroyed. A tip that another
    // page wants meanwhile is dropped, not queued.
    gTipHolder = this;
    // State is set before both signals, so a handler that reads tipPending or tipOrganization
    // finds the new values.
    m_tipPending = true;
    m_tipOrganization = settings->organizationName;
    Q_EMIT tipChanged();
    Q_EMIT safetyTipRequested(settings->organizationName);
}

void HomePageState::releaseTip()
{
    if (gTipHolder == this)
        gTipHolder = nullptr;
    // Without a pending tip nothing changes, so no signal is sent.
    if (!m_tipPending)
        return;
    m_tipPending = false;
    Q_EMIT tipChanged();
}

void HomePageState::afterFirstFrame()
{
    if (m_firstFrameSeen || !m_container)
        return;
    m_firstFrameSeen = true;
    const Ref ref = m_container->read(screenRefProvider);
    spawn(m_container->notifier(safety::escortlineActiveProvider)->initFromLocalInfo(ref));
}

void HomePageState::confirmEmergencyCountry(const QString& country)
{
    // Makes the same call as the check does when no country is stored, so a confirmed country and
    // one taken unasked are selected alike.
    if (m_container)
        spawn(m_container->notifier(safety::selectEmergencyCountryProvider)->selectCountry(country));
}

void HomePageState::openSafetySettings()
{
    // Released before the route is pushed, so the tip no longer counts as pending when the
    // settings open, and it is answered even without a container.
    releaseTip();
    if (m_container)
        spawn(m_container->read(router::appRouterProvider)->push(u"/safetySetting"_s));
}

QString HomePageState::emergencyLocationText(const QString& country) const
{
    return emergencyLocationMessage(Localization::current(), country);
}

QString HomePageState::safetyTipText(const QString& organizationName) const
{
    return safetyTipMessage(Localization::current(), organizationName);
}

} // namespace ql::home
