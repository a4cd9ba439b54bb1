/*
 * Chooses the address and identity the background tracker reports with. The session is awaited
 * first, then the two switches pick the mode, and the result is an object whose type tells the
 * tracker which mode applies. The switches are read, not watched, so a later change needs a fresh
 * load.
 */
#include "core/location/server_properties.h"

#include "core/http_client/api_manager.h"
#include "core/http_client/session_providers.h"
#include "core/location/location_switches.h"
#include "kernel/providers/provider_container.h"
#include "ql_logging/log.h"
#include "ql_rest_api/ql_interceptor_cache.h"

using namespace Qt::StringLiterals;

namespace ql::location {

namespace {

QCoro::Task<std::shared_ptr<const BGServerProperties>> loadServerProperties(Ref ref)
{
    // The switches, addresses and account come from the session, which may still be loading.
    co_await ref.future(session::sessionManagerProvider);
    // True just for incident zone on and check-in off. Both on, or both off, gives check-in mode.
    const bool izOnly = ref.read(incidentZoneEnabledProvider) && !ref.read(autoCheckinEnabledProvider);
    // Read before the mode is acted on, so a failing id fails the load in check-in mode too,
    // although only the batch properties carry it.
    const QString udId = co_await readUdId(ref);
    const auto api = ref.read(apiManagerProvider);
    const QString locationsUrl =
        izOnly ? api->getMobileGeocodingApiUrl() + u"/locations/batch"_s : api->getMobileApiUrl() + u"/contacts/checkins"_s;
    Log::d(u"BGL"_s, u"izOnly="_s + (izOnly ? u"true"_s : u"false"_s) + u"; locationsUrl = "_s + locationsUrl);
    if (!izOnly)
        co_return std::make_shared<const CheckInServerProperties>(locationsUrl);

    const rest::QLAccount account = ref.read(rest::qlInterceptorCacheProvider)->currentAccount();
    const QString deviceId = account.authorization ? account.authorization->individualAccountId : QString();
    const QString contactId = account.me ? account.me->contactId : QString();
    const auto settings = ref.read(session::sessionOrgSettingsProvider);
    const QString organizationId = settings ? QString::number(settings->organizationId) : QString();
    co_return std::make_shared<const BatchLocationServerProperties>(locationsUrl, udId, deviceId, contactId, organizationId);
}

} // namespace

const FutureProvider<std::shared_ptr<const BGServerProperties>>
    loadServerPropertiesProvider("loadServerPropertiesProvider", &loadServerProperties, Lifetime::AutoDispose);

} // namespace ql::location
