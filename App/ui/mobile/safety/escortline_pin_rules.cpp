#include "ui/mobile/safety/escortline_pin_rules.h"

#include "kernel/async/spawn.h"
#include "kernel/providers/provider_container.h"
#include "ql_localization/localization.h"
#include "ql_ui_toolkit/toast.h"
#include "router/router_providers.h"
#include "ui/mobile/safety/escortline_active.h"
#include "ui/mobile/safety/safety_actions.h"

using namespace Qt::StringLiterals;

namespace ql::safety {

namespace {

constexpr int kJourneyPinLength = 4;

QCoro::Task<void> sendJourneyCheckIn(Ref ref, rest::QLCustomButton button, qint64 escortlineId)
{
    std::function<void()> nothing;
    co_await checkIn(ref, std::move(button), escortlineId, std::move(nothing), true);
}

QCoro::Task<void> closeJourneyPage(Ref ref)
{
    const auto router = ref.read(router::appRouterProvider);
    if (router->location() == u"/safety/escortline_active"_s)
        co_await router->pop();
}

QCoro::Task<void> exitAndClose(Ref ref, JourneyPageValues journey)
{
    // Awaited into a local: GCC 12 mishandles an awaited condition.
    const bool ended = co_await exitJourney(ref, std::move(journey));
    if (ended)
        co_await closeJourneyPage(ref);
}

} // namespace

QCoro::Task<bool> exitJourney(Ref ref, JourneyPageValues journey)
{
    const auto stop = ref.notifier(stopEscortlineNotifierProvider);
    const qint64 journeyId = journey.escortlineId;
    rest::QLCustomButton button = journey.button;
    const auto answer = co_await stop->stopEscortline(journeyId, std::move(button));
    if (!answer)
        co_return false; // the journey keeps running; the failure was shown
    ref.notifier(escortlineActiveProvider)->stopEscortline(ref);
    co_return true;
}

void journeyCheckIn(Ref ref, const JourneyPageValues& journey)
{
    spawn(sendJourneyCheckIn(ref, journey.button, journey.escortlineId));
    spawn(ref.notifier(escortlineActiveProvider)
              ->startTimer(ref, journey.pin, journey.intervalSeconds, journey.escortlineId, journey.button));
}

PinEntryOutcome applyJourneyPin(Ref ref, const JourneyPageValues& journey, const QString& duressCode, const QString& code,
                                bool exitMode)
{
    if (!journey.pin.isEmpty() && code == journey.pin) {
        if (exitMode) {
            spawn(exitAndClose(ref, journey));
            return PinEntryOutcome::exit;
        }
        journeyCheckIn(ref, journey);
        return PinEntryOutcome::checkIn;
    }
    if (code.size() != kJourneyPinLength)
        return PinEntryOutcome::incomplete;
    const auto notifier = ref.notifier(escortlineActiveProvider);
    if (!duressCode.isEmpty() && code == duressCode) {
        notifier->raiseJourneySOS(ref, true);
        return PinEntryOutcome::duress;
    }
    const int left = notifier->pinCodeError(ref);
    if (left > 0) {
        ui::Toast::instance().show(Localization::current().attemptsRemainingTip(left));
        return PinEntryOutcome::wrong;
    }
    notifier->raiseJourneySOS(ref, false);
    return PinEntryOutcome::sos;
}

} // namespace ql::safety
