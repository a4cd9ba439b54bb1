#include "ui/mobile/safety/escortline_pin_rules.h"

#include "kernel/async/spawn.h"
#include "kernel/clock_provider.h"
#include "kernel/providers/provider_container.h"
#include "ql_localization/localization.h"
#include "ql_logging/log.h"
#include "ql_ui_toolkit/toast.h"
#include "router/router_providers.h"
#include "ui/mobile/safety/escortline_active.h"
#include "ui/mobile/safety/safety_actions.h"

using namespace Qt::StringLiterals;

namespace ql::safety {

namespace {

constexpr int kJourneyPinLength = 4;
constexpr auto kCheckInAgainAfter = std::chrono::seconds(10);
const QString kJourneyCheckInTag = u"escortlineCheckIn"_s;

/// The journey check-ins made in this run: a check-in sent again stops once a newer one was made.
quint64& journeyCheckIns()
{
    static quint64 made = 0;
    return made;
}

/// The journey's check-in. One that got no answer (a time-out, no connection) may not have reached the
/// server while the ring already runs afresh: the member is told that it has not reached the
/// organisation and will be sent again (a toast, and on the running-journey page until it is settled),
/// and it is sent again until the server answers, the journey ends or a newer check-in takes over; a
/// check-in that goes through after that shows `checkInSuccess`.
QCoro::Task<void> sendJourneyCheckIn(Ref ref, rest::QLCustomButton button, qint64 escortlineId)
{
    const quint64 mine = ++journeyCheckIns();
    const auto journey = ref.notifier(escortlineActiveProvider);
    const auto unanswered = ref.notifier(journeyCheckInUnansweredProvider);
    // A newer check-in is the member acting: what an older one said no longer holds.
    unanswered->setState(false);
    bool told = false;
    while (true) {
        std::function<void()> nothing;
        const CheckInOutcome outcome = co_await checkIn(ref, button, escortlineId, std::move(nothing), true);
        if (journeyCheckIns() != mine)
            co_return; // a newer check-in owns what is shown
        if (outcome != CheckInOutcome::unanswered) {
            unanswered->setState(false);
            if (told && outcome == CheckInOutcome::sent)
                ui::Toast::instance().show(Localization::current().checkInSuccess(), ui::ToastType::Status);
            co_return;
        }
        if (!told)
            ui::Toast::instance().show(Localization::current().escortlineCheckInNotSent(), ui::ToastType::Error);
        told = true;
        unanswered->setState(true);
        co_await ref.read(clockProvider)->sleep(kCheckInAgainAfter);
        if (journeyCheckIns() != mine)
            co_return;
        if (!journey->isRunning() || journey->escortlineId() != escortlineId) {
            unanswered->setState(false);
            co_return;
        }
        Log::i(kJourneyCheckInTag, u"The journey's check-in got no answer: sending it again"_s);
    }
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
