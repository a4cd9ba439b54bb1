#include "ui/mobile/home/countdown_reactions.h"

#include "core/services/local_notification_service.h"
#include "kernel/async/spawn.h"
#include "kernel/clock_provider.h"
#include "kernel/providers/screen_ref.h"
#include "platform/window_manager/window_manager.h"
#include "ql_analytics/analytics_string_extensions.h"
#include "ql_local_storage/app_lifecycle_state.h"
#include "ql_localization/localization.h"
#include "ql_logging/log.h"
#include "router/router_providers.h"
#include "ui/mobile/safety/escortline_active.h"
#include "ui/mobile/safety/safety_navigation.h"
#include "ui/mobile/safety/sos_active.h"

#include <chrono>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace ql::home {

namespace {

const QString kSosTag = u"sosListen"_s;
const QString kJourneyTag = u"escortlineActiveNotifier"_s;
const QString kSosRoute = u"/safety/sos"_s;
const QString kJourneyRoute = u"/safety/escortline_active"_s;
constexpr auto kDelay = 500ms;
/// The SOS page stays at least as long as the short countdown of an SOS without video.
constexpr std::chrono::seconds kSosShownAtLeast {safety::SosActive::kPlainCountdown};
/// Pops after the first while the running-journey page is still on top.
constexpr int kMorePops = 10;

QCoro::Task<void> popIfShown(Ref ref, QString location)
{
    const auto router = ref.read(router::appRouterProvider);
    if (router->location() == location)
        co_await router->pop();
}

QCoro::Task<void> afterDelay(Ref ref)
{
    Clock* clock = ref.read(clockProvider);
    co_await clock->sleep(kDelay);
}

/// Whether the member is away from the window: the app is paused, or its main window is not in front
/// (hidden in the tray, minimised or on another workspace; Qt on Linux reports each only as
/// "inactive", never as paused).
bool awayFromWindow(Ref ref)
{
    if (lastLifecycleState() == AppLifecycleState::paused)
        return true;
    try {
        return !ref.read(platform::windowManagerProvider)->isInFront();
    } catch (const std::exception&) {
        return false; // no main window installed
    }
}

/// Closes the SOS page of an SOS the member raised by hand once they can have seen it: never while the
/// window is away (it shows the SOS when it comes back), and not before the SOS has been shown for
/// `kSosShownAtLeast`. The page of an SOS raised without the member's press stays until they leave it.
QCoro::Task<void> closeSosPageOnceSeen(Ref ref, std::optional<qint64> shownSinceMs, std::shared_ptr<bool> alive)
{
    Clock* clock = ref.read(clockProvider);
    if (shownSinceMs) {
        const qint64 left =
            *shownSinceMs + qint64(std::chrono::milliseconds(kSosShownAtLeast).count()) - clock->nowMsSinceEpoch();
        if (left > 0)
            co_await clock->sleep(std::chrono::milliseconds(left));
    }
    if (!*alive)
        co_return;
    if (!ref.notifier(safety::sosActiveProvider)->byHand()) {
        Log::d(kSosTag, u"The member did not raise this SOS by hand, the SOS page stays"_s);
        co_return;
    }
    if (awayFromWindow(ref)) {
        Log::d(kSosTag, u"The window is away, the SOS page stays"_s);
        co_return;
    }
    co_await popIfShown(ref, kSosRoute);
}

QCoro::Task<void> sosAt119(Ref ref, std::optional<qint64> shownSinceMs, std::shared_ptr<bool> alive)
{
    co_await closeSosPageOnceSeen(ref, shownSinceMs, alive);
    co_await afterDelay(ref);
    if (!*alive)
        co_return;
    const std::optional<rest::QLCustomButton> button = ref.notifier(safety::sosActiveProvider)->button();
    if (!button) {
        Log::w(kSosTag, u"No custom button, SOS may have failed to start"_s);
        co_return;
    }
    const std::optional<rest::QLAction> action = safety::getShowContentAction(*button);
    if (!action)
        co_return;
    co_await AnalyticsStringExtensions::logEvent(u"ShowCustomSOSContent"_s);
    co_await safety::openCustomContent(ref, button->name.value_or(QString()), action->text.value_or(QString()), false);
}

QCoro::Task<void> stopSosSoon(Ref ref, std::shared_ptr<bool> alive)
{
    co_await afterDelay(ref);
    if (*alive)
        ref.notifier(safety::sosActiveProvider)->stopSOS();
}

/// Tells the member of an SOS that was raised or failed out of their sight: a failure always gets its
/// page (it stays until the member acts), and a notification goes out while the window is away or
/// another page is shown. An SOS the member did not raise by hand (a journey that ran out, a panic
/// accepted after its failure was shown) gets its page and the notification whatever the window's
/// state: the window being in front says nothing of whether anyone looks at it. A silent SOS shows
/// nothing.
QCoro::Task<void> tellSos(Ref ref, bool failed)
{
    if (safety::isSilentSos(ref))
        co_return;
    const bool byHand = ref.notifier(safety::sosActiveProvider)->byHand();
    const bool away = awayFromWindow(ref);
    const bool onPage = ref.read(router::appRouterProvider)->location() == kSosRoute;
    if (failed || !byHand)
        co_await safety::showSosState(ref);
    if (byHand && !away && (onPage || failed))
        co_return;
    const L10n& texts = Localization::current();
    const QString title = texts.sos();
    const bool unconfirmed = failed && ref.notifier(safety::sosActiveProvider)->unconfirmed();
    const QString body = unconfirmed ? texts.sosAlarmUnconfirmed()
                         : failed    ? texts.sosAlarmFailed()
                                     : texts.escortlineSOSActive();
    Log::d(kSosTag, failed ? u"The SOS failed out of sight, notifying"_s : u"The SOS runs out of sight, notifying"_s);
    const auto notifications = co_await ref.future(localNotificationsServiceProvider);
    notifications->showNotificationForSos(title, body);
}

QCoro::Task<void> endPanic(Ref ref)
{
    const auto sos = ref.notifier(safety::sosActiveProvider);
    co_await ref.notifier(safety::changePanicStateNotifierProvider)
        ->changePanic(sos->panicId(), u"STOP"_s, std::nullopt, sos->archiveId());
}

QCoro::Task<void> journeyAt45(Ref ref)
{
    // Desktops report no vibrator.
    if (awayFromWindow(ref)) {
        const L10n& texts = Localization::current();
        const QString title = texts.escortlineCheckInNotificationTitle();
        const QString body = texts.escortlineCheckInNotificationBody();
        const auto notifications = co_await ref.future(localNotificationsServiceProvider);
        co_await notifications->showNotificationForSafety(title, body);
        co_return;
    }
    if (ref.read(router::appRouterProvider)->location() != kJourneyRoute)
        co_await safety::gotoRunningEscortline(ref);
}

QCoro::Task<void> journeyRanOut(Ref ref)
{
    const auto journey = ref.notifier(safety::escortlineActiveProvider);
    const std::optional<qint64> journeyId = journey->escortlineId();
    const std::optional<rest::QLCustomButton> button = journey->button();
    const bool silent = journey->silentSOS();

    co_await AnalyticsStringExtensions::logEvent(u"EscortlineEnd"_s);
    const auto router = ref.read(router::appRouterProvider);
    if (router->location() == kJourneyRoute) {
        co_await router->pop();
        for (int i = 0; i < kMorePops && router->location() == kJourneyRoute; ++i)
            co_await router->pop();
    }
    // Also with the window away: the SOS page is there when it comes back. Only a silent SOS has none.
    // A time that ran out is nothing the member did: that SOS is told and its page stays.
    const safety::SosOrigin origin = journey->sosByHand() ? safety::SosOrigin::byHand : safety::SosOrigin::unattended;
    if (silent)
        spawn(ref.notifier(safety::sosActiveProvider)->startSOS(journeyId, button, origin)); // raised, not awaited
    else
        co_await safety::clickSOS(ref, button, journeyId, origin);
    journey->stopEscortline(ref);
}

} // namespace

SosCountdownReaction::SosCountdownReaction(ProviderContainer& container) : m_container(container)
{
    m_subscription = container.listen(safety::sosActiveProvider,
                                      [this](const std::optional<int>& previous, const int& next) { onChange(previous, next); });
}

SosCountdownReaction::~SosCountdownReaction()
{
    *m_alive = false;
}

void SosCountdownReaction::onChange(std::optional<int> previous, int next)
{
    if (next % 30 == 0)
        Log::d(kSosTag,
               u"prevCount="_s + (previous ? QString::number(*previous) : u"null"_s) + u", newCount="_s + QString::number(next));
    const Ref ref = m_container.read(screenRefProvider);
    if (next > 0 && (!previous || *previous <= 0)) {
        // A countdown starts: the SOS shows as raised from now.
        m_shownSinceMs = ref.read(clockProvider)->nowMsSinceEpoch();
        if (m_container.notifier(safety::sosActiveProvider)->accepted())
            spawn(tellSos(ref, false));
    }
    if (next == 119) {
        spawn(sosAt119(ref, m_shownSinceMs, m_alive));
    } else if (next == 0) {
        Log::d(kSosTag, u"new count = 0, stop SOS and end session"_s);
        spawn(closeSosPageOnceSeen(ref, m_shownSinceMs, m_alive));
        spawn(stopSosSoon(ref, m_alive));
    } else if (next == safety::SosActive::kPanicFailed) {
        spawn(tellSos(ref, true));
    } else if (next == safety::SosActive::kVideoLoggedOut) {
        Log::d(kSosTag, u"openTok Logged out, make api end panic call"_s);
        spawn(endPanic(ref));
    }
}

EscortlineCountdownReaction::EscortlineCountdownReaction(ProviderContainer& container) : m_container(container)
{
    m_subscription = container.listen(safety::escortlineActiveProvider,
                                      [this](const std::optional<int>& previous, const int& next) { onChange(previous, next); });
}

EscortlineCountdownReaction::~EscortlineCountdownReaction()
{
    *m_alive = false;
}

void EscortlineCountdownReaction::onChange(std::optional<int> previous, int next)
{
    if (next % 30 == 0)
        Log::d(kJourneyTag,
               u"listen oldCount "_s + QString::number(previous.value_or(0)) + u"   newCount  "_s + QString::number(next));
    const Ref ref = m_container.read(screenRefProvider);
    if (next == 45) {
        Log::d(kJourneyTag, u"45 second mark, vibrate"_s);
        spawn(journeyAt45(ref));
    } else if (next == 0 && m_container.notifier(safety::escortlineActiveProvider)->escortlineId()) {
        spawn(journeyRanOut(ref));
    }
}

} // namespace ql::home
