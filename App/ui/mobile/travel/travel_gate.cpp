/*
 * Decides whether the member gets the travel feature, by combining the organisation's switch with
 * a count of the member's itineraries. The work is split in two: a small input provider reduces
 * the session to the switch and the account id, and the gate watches that input and asks for the
 * count. Because the input only changes when one of those two values does, other session changes
 * do not repeat the request. Errors end in false, so watchers never see a failed gate from the
 * count.
 */
#include "ui/mobile/travel/travel_gate.h"

#include "core/http_client/session_manager.h"
#include "core/http_client/session_providers.h"
#include "domain/repositories/travel_itinerary_repository.h"
#include "kernel/errors.h"
#include "kernel/providers/provider_container.h"
#include "ql_logging/log.h"
#include "ui/mobile/travel/travel_rules.h"

using namespace Qt::StringLiterals;

namespace ql::travel {

namespace {

// Absent settings count as a switch that is off.
TravelGateInput inputOf(const std::optional<rest::QLOrganizationSettingsDto>& settings, const session::SessionManager& session)
{
    return TravelGateInput {settings && settings->enableWayfenda, travelIndividualAccountId(session)};
}

/// Follows the session's settings and account, and changes its state (which rebuilds the gate) only when
/// the switch or the account id changed: storing the same settings again asks for no new count.
class TravelGateInputNotifier final : public Notifier<TravelGateInput> {
public:
    explicit TravelGateInputNotifier(TravelGateInput input) : Notifier(std::move(input)) {}
    void follow(TravelGateInput input)
    {
        // Without this test every session change would rebuild the gate. Going from {true, "A"} to
        // {true, "A"} does nothing; going to {true, "B"} sets the state and leads to a new count.
        if (!(input == state()))
            setState(std::move(input));
    }
};

const NotifierProvider<TravelGateInputNotifier> travelGateInputProvider(
    "travelGateInputProvider",
    [](Ref& ref) {
        // The first input is read directly, since the listener below only brings later changes.
        auto notifier = std::make_shared<TravelGateInputNotifier>(
            inputOf(ref.read(session::sessionOrgSettingsProvider), *ref.read(session::sessionManagerChangeNotifierProvider)));
        // The session's settings are rebuilt at every change of the session (its account among them).
        ref.listen(session::sessionOrgSettingsProvider,
                   [weak = std::weak_ptr<TravelGateInputNotifier>(notifier),
                    ref](const auto&, const std::optional<rest::QLOrganizationSettingsDto>& next) {
                       // The listener holds the notifier weakly so that it does not keep it alive.
                       // Both the notifier and the ref must still be mounted before the state is
                       // touched.
                       const auto held = weak.lock();
                       if (held && held->mounted() && ref.mounted())
                           held->follow(inputOf(next, *ref.read(session::sessionManagerChangeNotifierProvider)));
                   });
        return notifier;
    },
    Lifetime::AutoDispose);

QCoro::Task<bool> travelGate(Ref ref)
{
    // Watched before the early return, so that a gate that is off is still rebuilt when the switch
    // is turned on.
    const TravelGateInput input = ref.watch(travelGateInputProvider);
    if (!input.switchOn)
        co_return false;
    try {
        const auto session = co_await ref.future(session::sessionManagerProvider);
        // The id for the request comes from the awaited session. The one in `input` serves to
        // trigger the rebuild.
        const QString accountId = travelIndividualAccountId(*session);
        const auto repository = ref.read(data::travel::travelItineraryRepositoryProvider);
        const auto answer = co_await repository->getTravelItinerariesCount(QString::fromLatin1(kTravelSourceSystem), accountId);
        // A count of 0 gives false, 1 or more gives true.
        co_return answer.data.count >= 1;
    } catch (...) {
        // Reached by a failing session as well as by a failing count, since both are awaited
        // inside the try block.
        const std::exception_ptr failure = std::current_exception();
        Log::w(u"TravelProvider"_s,
               u"Error while fetching travel itineraries count: "_s + QString::fromStdString(describe(failure)));
        co_return false;
    }
}

} // namespace

const FutureProvider<bool> organizationEnabledWayfendaProvider("organizationEnabledWayfendaProvider", travelGate,
                                                               Lifetime::AutoDispose);

QString travelIndividualAccountId(const session::SessionManager& session)
{
    const auto& account = session.currentAccount();
    if (!account || !account->authorization)
        return {};
    return account->authorization->individualAccountId;
}

} // namespace ql::travel
