/*
 * Sends a single position to the safety repository. The work lives in one coroutine that serves
 * both the provider family and the direct call, so both apply the same checks: a usable position
 * first, then the switch and the organisation's gate, and last the identity that is put into the
 * record.
 */
#include "core/location/report_location_provider.h"

#include "core/http_client/session_providers.h"
#include "core/location/location_switches.h"
#include "domain/repositories/safety_repository.h"
#include "kernel/providers/provider_container.h"
#include "ql_logging/log.h"
#include "ql_rest_api/ql_interceptor_cache.h"

using namespace Qt::StringLiterals;

namespace ql::location {

namespace {

QCoro::Task<void> report(Ref ref, std::optional<maps::QLLatLng> position)
{
    // Both coordinates must be zero to be dropped: (0, 12.5) lies on the equator and is still
    // reported.
    if (!position || (position->latitude() == 0 && position->longitude() == 0))
        co_return;
    if (!ref.read(incidentZoneEnabledProvider) || !ref.read(organizationEnabledIncidentZoneProvider))
        co_return;
    try {
        ReportLocationRequestModel record;
        // The one wait before the send. The account and settings are read after it, so the record
        // carries the identity current at that moment; a failure here skips the send and is logged
        // below.
        record.udId = co_await readUdId(ref);
        const rest::QLAccount account = ref.read(rest::qlInterceptorCacheProvider)->currentAccount();
        record.deviceId = account.authorization ? account.authorization->individualAccountId : QString();
        record.contactId = account.me ? account.me->contactId : QString();
        const auto settings = ref.read(session::sessionOrgSettingsProvider);
        record.organizationId = settings ? QString::number(settings->organizationId) : QString();
        record.deviceLocation = {position->latitude(), position->longitude()};
        const auto repository = ref.read(data::safety::safetyRepositoryProvider);
        co_await repository->reportLocationToGx(record);
    } catch (...) {
        Log::e(u"BGL"_s, u"reportLocationProvider"_s, std::current_exception());
    }
}

} // namespace

const FutureProviderFamily<void, std::optional<maps::QLLatLng>> reportLocationProvider("reportLocationProvider", &report,
                                                                                       Lifetime::AutoDispose);

QCoro::Task<void> reportLocation(Ref ref, std::optional<maps::QLLatLng> position)
{
    // The provider's own work, awaited directly: an auto-disposed member that only one caller reads
    // could be disposed while its report is under way.
    co_await report(std::move(ref), std::move(position));
}

} // namespace ql::location
