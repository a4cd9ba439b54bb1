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

QCoro::Task<bool> travelGate(Ref ref)
{
    const auto settings = ref.watch(session::sessionOrgSettingsProvider);
    if (!settings || !settings->enableWayfenda)
        co_return false;
    try {
        const auto session = co_await ref.future(session::sessionManagerProvider);
        const QString accountId = travelIndividualAccountId(*session);
        const auto repository = ref.read(data::travel::travelItineraryRepositoryProvider);
        const auto answer = co_await repository->getTravelItinerariesCount(QString::fromLatin1(kTravelSourceSystem), accountId);
        co_return answer.data.count >= 1;
    } catch (...) {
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
