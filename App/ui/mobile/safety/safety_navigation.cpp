/*
 * Chooses the page that a tap on an SOS or journey button leads to and pushes it with a map of
 * extras. The choice rests on two shared notifiers, one for the SOS and one for the journey, which
 * are read afresh on every call. A running SOS takes precedence over a journey, and if it is
 * flagged silent, the tap ends without opening a page. The system SOS finds its button in the
 * organisation settings, sets the end of a running journey going and then takes the same road as
 * any other SOS.
 */
#include "ui/mobile/safety/safety_navigation.h"
#include "domain/entities/safety_switches.h"

#include "core/http_client/session_providers.h"
#include "kernel/async/spawn.h"
#include "kernel/providers/provider_container.h"
#include "ql_analytics/analytics_string_extensions.h"
#include "ql_local_storage/key_value_storage.h"
#include "ql_localization/localization.h"
#include "ql_ui_toolkit/toast.h"
#include "router/router_providers.h"
#include "ui/mobile/safety/escortline_active.h"
#include "ui/mobile/safety/safety_dialogs.h"
#include "ui/mobile/safety/safety_utils.h"
#include "ui/mobile/safety/sos_active.h"

#include <QVariantMap>

using namespace Qt::StringLiterals;

namespace ql::safety {

namespace {

const QString kSosRoute = u"/safety/sos"_s;
const QString kShowedExplanationKey = u"showedEscortlineExplanation"_s;

/// The journey's end on the server, then (whatever its outcome) the local stop and the toast.
QCoro::Task<void> endJourneyForSystemSos(Ref ref, qint64 escortlineId, rest::QLCustomButton button)
{
    // The platform service stops before the server is told, and the local state last, so the toast
    // appears only once all three steps are through.
    co_await stopEscortlinePlatformService(ref);
    const auto stop = ref.notifier(stopEscortlineNotifierProvider);
    co_await stop->stopEscortline(escortlineId, std::move(button));
    ref.notifier(escortlineActiveProvider)->stopEscortline(ref);
    ui::Toast::instance().show(Localization::current().escortlineNoLongerActive());
}

QCoro::Task<void> prefetchJourneyPosition(Ref ref)
{
    const auto create = ref.notifier(createEscortlineNotifierProvider);
    co_await create->requestCurrentPosition();
}

QVariantMap sosExtra(const std::optional<rest::QLCustomButton>& button, std::optional<qint64> escortlineId)
{
    QVariantMap extra;
    // Both keys are put in even without a value; an invalid QVariant then stands for "none".
    extra.insert(u"button"_s, button ? QVariant::fromValue(*button) : QVariant());
    extra.insert(u"escortlineId"_s, escortlineId ? QVariant::fromValue(*escortlineId) : QVariant());
    return extra;
}

} // namespace

std::optional<rest::QLCustomButton> systemSosButton(const std::optional<rest::QLOrganizationSettingsDto>& settings)
{
    const auto* account = firstAccountSafetySettings(settings);
    if (!account)
        return std::nullopt;
    // The type must match exactly, so "sos" is passed over. The button is returned as a copy and
    // does not depend on the lifetime of `settings`.
    for (const rest::QLCustomButton& button : account->customButtons)
        if (button.classic && button.type == u"SOS"_s)
            return button;
    return std::nullopt;
}

QCoro::Task<void> clickSOS(Ref ref, std::optional<rest::QLCustomButton> button, std::optional<qint64> escortlineId,
                           SosOrigin origin)
{
    const auto router = ref.read(router::appRouterProvider);
    const auto sos = ref.notifier(sosActiveProvider);
    if (sos->running()) {
        if (ref.notifier(escortlineActiveProvider)->silentSOS())
            co_return;
        // The running SOS replaces the caller's arguments. If an SOS for button A without a
        // journey is running and the call brings button B and journey 12, the page opens with A
        // and no journey id.
        button = sos->button();
        escortlineId = sos->escortlineId();
    }
    if (router->location() == kSosRoute) {
        // The page shows a failed panic: the SOS button tries again at once, as the page's Retry does.
        if (sos->failed() && !sos->running() && !sos->ready()) {
            co_await AnalyticsStringExtensions::logEvent(u"CreatePanic"_s);
            // Spawned rather than awaited, so the tap is finished while the SOS is still being
            // raised.
            spawn(sos->startSOS(escortlineId, std::move(button), origin));
        }
        co_return;
    }
    QVariantMap extra = sosExtra(button, escortlineId);
    if (origin == SosOrigin::unattended)
        extra.insert(u"unattended"_s, true);
    co_await router->push(kSosRoute, extra);
}

bool isSilentSos(Ref ref)
{
    const auto sos = ref.notifier(sosActiveProvider);
    // Both halves are needed: the silent flag belongs to the journey, and an SOS raised without a
    // journey id does not count as silent. Using the last id instead of `running()` keeps the
    // answer true after the SOS has ended.
    return sos->lastEscortlineId() && ref.notifier(escortlineActiveProvider)->silentSOS();
}

bool sosFailureToTell(Ref ref)
{
    const auto sos = ref.notifier(sosActiveProvider);
    // Requiring `lastButton` and a non-silent SOS matches the guard in `showSosState`, so whenever
    // this is true that method has something to show, unless its page is already open.
    return sos->failed() && !sos->running() && !sos->ready() && sos->lastButton() && !isSilentSos(ref);
}

QCoro::Task<void> showSosState(Ref ref)
{
    const auto sos = ref.notifier(sosActiveProvider);
    const auto router = ref.read(router::appRouterProvider);
    if (!sos->lastButton() || isSilentSos(ref) || router->location() == kSosRoute)
        co_return;
    QVariantMap extra = sosExtra(sos->lastButton(), sos->lastEscortlineId());
    extra.insert(u"showOnly"_s, true);
    co_await router->push(kSosRoute, extra);
}

QCoro::Task<void> clickSystemSOS(Ref ref)
{
    // The button is looked up before the journey is touched, so an organisation without one keeps
    // its journey running.
    const auto button = systemSosButton(ref.read(session::sessionManagerChangeNotifierProvider)->getOrgSettings());
    if (!button)
        co_return;
    const auto journey = ref.notifier(escortlineActiveProvider);
    if (journey->isRunning()) {
        // The server call needs both the id and the button; with either missing, only the local
        // state can be stopped. Both are copied into the spawned task, so later changes to the
        // notifier do not reach it.
        if (journey->escortlineId() && journey->button())
            spawn(endJourneyForSystemSos(ref, *journey->escortlineId(), *journey->button())); // not waited for
        else
            journey->stopEscortline(ref);
    }
    // No journey id is passed on, so the new SOS is not tied to the journey being ended.
    co_await clickSOS(ref, button);
}

std::optional<rest::QLAction> getShowContentAction(const rest::QLCustomButton& button)
{
    for (const rest::QLAction& action : button.actions)
        if (action.name == u"showContent"_s)
            return action;
    return std::nullopt;
}

QCoro::Task<void> openCustomContent(Ref ref, QString title, QString text, bool isCountryReport)
{
    const auto router = ref.read(router::appRouterProvider);
    QVariantMap extra;
    extra.insert(u"title"_s, title);
    extra.insert(u"rtfContent"_s, text);
    extra.insert(u"isCountryReport"_s, isCountryReport);
    co_await router->push(u"/safetyCustomContent"_s, extra);
}

QCoro::Task<void> gotoRunningEscortline(Ref ref)
{
    const auto journey = ref.notifier(escortlineActiveProvider);
    // The optionals are dereferenced below, so a journey that runs but still lacks its button or
    // id opens nothing.
    if (!journey->isRunning() || !journey->button() || !journey->escortlineId())
        co_return;
    const auto router = ref.read(router::appRouterProvider);
    QVariantMap extra;
    extra.insert(u"pin"_s, journey->pin());
    extra.insert(u"interval"_s, journey->interval());
    extra.insert(u"button"_s, QVariant::fromValue(*journey->button()));
    extra.insert(u"escortlineId"_s, *journey->escortlineId());
    co_await router->push(u"/safety/escortline_active"_s, extra);
}

QCoro::Task<void> clickEscortline(Ref ref, rest::QLCustomButton button)
{
    const auto router = ref.read(router::appRouterProvider);
    // This comes before the SOS and journey checks. `inform` returns no choice, so the settings
    // page follows however the dialog ended, even when no page hosts it.
    if (SafetyUtils::getDuressCode(ref).isEmpty()) {
        const L10n& texts = Localization::current();
        const QString title = texts.safety();
        const QString message = texts.setDuressCodePrompt();
        const auto dialogs = ref.read(safetyDialogsProvider);
        co_await dialogs->inform(title, message);
        co_await router->push(u"/safetySetting"_s);
        co_return;
    }
    const auto sos = ref.notifier(sosActiveProvider);
    const auto journey = ref.notifier(escortlineActiveProvider);
    if (sos->running()) {
        if (!journey->silentSOS())
            co_await router->push(kSosRoute, sosExtra(sos->button(), sos->escortlineId()));
        co_return;
    }
    if (journey->isRunning()) {
        co_await gotoRunningEscortline(ref);
        co_return;
    }
    const auto storage = ref.read(session::keyValueStorageProvider);
    QVariantMap extra;
    extra.insert(u"button"_s, QVariant::fromValue(button));
    if (storage->getBool(kShowedExplanationKey)) {
        co_await router->push(u"/safety/escortline_set_pin_code"_s, extra);
    } else {
        co_await router->push(u"/safety/escortline_explanation"_s, extra);
        // Written only after the push was awaited, so if the push throws, the explanation is due
        // again next time.
        co_await storage->putString(kShowedExplanationKey, true);
    }
    // Reached on both the explanation and the PIN road; spawned so that fetching the position does
    // not hold up the tap.
    spawn(prefetchJourneyPosition(ref));
}

} // namespace ql::safety
