/*
 * Polls the position on desktop and reports it by one of two routes, chosen by the type of the
 * loaded server properties: a record to the location-batch service, or an automatic check-in with
 * an optional secondary report. Starting loads the properties, reports the first position and
 * spawns a loop that sleeps and then launches a poll. The poll compares the position with the last
 * successful report to decide whether to send. Loop and tracker share a small timer object, whose
 * active flag is how the loop is told to end.
 */
#include "core/location/desktop_location_tracker.h"

#include "core/http_client/report_location_remote_data_source.h"
#include "core/http_client/session_providers.h"
#include "core/location/auto_check_in_request.h"
#include "core/location/ql_location.h"
#include "core/location/report_location_provider.h"
#include "domain/repositories/safety_repository.h"
#include "kernel/async/spawn.h"
#include "kernel/clock_provider.h"
#include "kernel/errors.h"
#include "kernel/providers/provider_container.h"
#include "ql_local_storage/key_value_storage.h"
#include "ql_logging/log.h"
#include "ql_rest_api/ql_interceptor_cache.h"

#include <cmath>
#include <numbers>

using namespace Qt::StringLiterals;

namespace ql::location {

namespace {
QString failureText(const std::exception_ptr& failure)
{
    return QString::fromStdString(describe(failure));
}
} // namespace

// Takes degrees. One degree of latitude on the same meridian gives 6378137 * pi / 180, about
// 111,319 m. A NaN coordinate makes the result NaN.
double haversineDistance(double lat1, double lon1, double lat2, double lon2)
{
    constexpr double kEarthRadius = 6378137.0;
    const auto radians = [](double degrees) { return degrees * std::numbers::pi / 180.0; };
    const double dLat = radians(lat2 - lat1);
    const double dLon = radians(lon2 - lon1);
    const double a = std::sin(dLat / 2) * std::sin(dLat / 2)
                     + std::cos(radians(lat1)) * std::cos(radians(lat2)) * std::sin(dLon / 2) * std::sin(dLon / 2);
    return 2 * kEarthRadius * std::atan2(std::sqrt(a), std::sqrt(1 - a));
}

/// One polling timer: a loop of sleeps on the injected clock; cancelled by clearing `active`.
struct DesktopLocationTracker::Timer {
    // Not owning: the loop may read it only after finding active still true, since the tracker
    // clears that flag when it is destroyed.
    DesktopLocationTracker* owner = nullptr;
    Clock* clock = nullptr;
    bool active = true;
};

// The distances are in metres, one for each sensitivity.
DesktopLocationTracker::DesktopLocationTracker(Ref ref)
    : m_ref(std::move(ref))
    , m_distances {{MovementRequired::less, 10.0}, {MovementRequired::standard, 100.0}, {MovementRequired::more, 200.0}}
{
}

// The sleeping loop holds the timer too and can outlive the tracker; the cleared flag makes it
// return on waking, before it touches owner.
DesktopLocationTracker::~DesktopLocationTracker()
{
    if (m_timer)
        m_timer->active = false;
}

// Does nothing while polling, so a caller that wants the properties and interval read afresh must
// call stopTracking first.
QCoro::Task<void> DesktopLocationTracker::startBackgroundLocation()
{
    if (m_polling)
        co_return;
    // Overlapping starts share one run, so they leave one timer.
    SingleFlight<void>::Start start = [this] { return this->start(); };
    co_await m_start.run(std::move(start));
}

// The properties are loaded first because sendLocation picks its route by them. A missing position
// only skips the first report; polling starts all the same. If loading the properties fails, no
// timer is made and m_polling stays as it was.
QCoro::Task<void> DesktopLocationTracker::start()
{
    co_await updateConfig();
    const auto facade = m_ref.read(qlLocationProvider);
    const std::optional<maps::QLLatLng> position = co_await facade->requestCurrentLatLong();
    if (position)
        co_await sendLocation(*position);
    const qint64 seconds = m_ref.read(session::keyValueStorageProvider)->getInt(kPollingKey, 300);
    if (m_timer)
        m_timer->active = false;
    m_timer = std::make_shared<Timer>(Timer {this, m_ref.read(clockProvider), true});
    m_polling = true;
    spawn(tick(m_timer, std::chrono::seconds(seconds)));
}

// Static, with its own share of the timer, so the loop does not depend on the tracker while it
// sleeps. With a 300 s interval and a poll that lasts 400 s, the wake at 300 s starts it, the one
// at 600 s is skipped and the one at 900 s starts the next.
QCoro::Task<void> DesktopLocationTracker::tick(std::shared_ptr<Timer> timer, std::chrono::milliseconds interval)
{
    while (timer->active) {
        co_await timer->clock->sleep(interval);
        if (!timer->active)
            co_return;
        DesktopLocationTracker* owner = timer->owner;
        // A poll still under way (a slow report) takes this tick: two would report the same move twice.
        if (owner->m_poll.isRunning())
            continue;
        SingleFlight<void>::Start poll = [owner] { return owner->poll(); };
        spawn(owner->m_poll.run(std::move(poll)));
    }
}

QCoro::Task<void> DesktopLocationTracker::pollDone()
{
    if (!m_poll.isRunning())
        co_return;
    // Joins the run already under way, as overlapping runs share one; the empty function only
    // fills the parameter.
    SingleFlight<void>::Start none = []() -> QCoro::Task<void> { co_return; };
    co_await m_poll.run(std::move(none));
}

QCoro::Task<void> DesktopLocationTracker::poll()
{
    // Nobody is reported for who has signed out: without a signed-in account the tracker stops, and
    // properties loaded for an account that is no longer current are loaded again for the current one.
    const rest::QLAccount account = m_ref.read(rest::qlInterceptorCacheProvider)->currentAccount();
    if (!account.authorization) {
        log(u"No account is signed in: stopping background location"_s);
        co_await stopTracking();
        co_return;
    }
    // Only the batch properties carry an account id, so only they can be found to belong to
    // another account.
    const auto* batch = dynamic_cast<const BatchLocationServerProperties*>(m_properties.get());
    if (batch && batch->deviceId != account.authorization->individualAccountId)
        co_await updateConfig();
    const auto facade = m_ref.read(qlLocationProvider);
    const std::optional<maps::QLLatLng> position = co_await facade->requestCurrentLatLong();
    if (!position)
        co_return;
    if (!m_last) {
        co_await sendLocation(*position);
        co_return;
    }
    const QDateTime now = m_ref.read(clockProvider)->now();
    const qint64 maxSeconds = m_ref.read(session::keyValueStorageProvider)->getInt(kMaxIntervalKey, 3600);
    // Strictly greater: with 3600 s and a last report at 10:00:00, a poll at exactly 11:00:00
    // still goes by distance, while one a millisecond later reports even without movement.
    if (m_last->time.msecsTo(now) > maxSeconds * 1000) {
        co_await sendLocation(*position);
        co_return;
    }
    const double distance = haversineDistance(m_last->latitude, m_last->longitude, position->latitude(), position->longitude());
    // A move of 0.001 degrees of latitude, about 111 m, is reported at standard (100 m) but not at
    // more (200 m).
    const double required = m_distances.value(m_ref.read(locationSensitivityNotifierProvider));
    if (distance > required) // false for NaN
        co_await sendLocation(*position);
}

QCoro::Task<void> DesktopLocationTracker::sendLocation(maps::QLLatLng position)
{
    log(u"Sending background location update"_s);
    // Reads the clock when called, after the report has gone through, so the time is that of
    // completion.
    const auto stamped = [this, position] {
        return TimedLocation {position.latitude(), position.longitude(), m_ref.read(clockProvider)->now()};
    };
    try {
        if (const auto* batch = dynamic_cast<const BatchLocationServerProperties*>(m_properties.get())) {
            // (0, 0) stands for an unknown position: never reported to the location-batch service.
            if (position.latitude() == 0 && position.longitude() == 0)
                co_return;
            ReportLocationRequestModel record;
            record.deviceId = batch->deviceId;
            record.contactId = batch->contactId;
            record.udId = batch->udId;
            record.organizationId = batch->organizationId;
            record.deviceLocation = {position.latitude(), position.longitude()};
            try {
                const auto source = m_ref.read(reportLocationRemoteDataSourceProvider);
                QList<ReportLocationRequestModel> records {record};
                co_await source->reportLocationToGx(std::move(records));
            } catch (...) {
                // Not counted as reported: the next tick tries again by the usual rules.
                Log::e(u"BGL"_s, u"Failed reporting location to Gx "_s + failureText(std::current_exception()),
                       std::current_exception());
                co_return;
            }
            m_last = stamped();
            co_return;
        }
        const auto repository = m_ref.read(data::safety::safetyRepositoryProvider);
        co_await repository->checkIns(toAutoCheckInRequest(position));
        if (m_ref.read(incidentZoneEnabledProvider) && m_ref.read(organizationEnabledIncidentZoneProvider)) {
            // Has its own handler because the check-in has already succeeded: a failure here must
            // not keep m_last from being set, or the next poll could send that check-in again.
            try {
                co_await reportLocation(m_ref, position);
            } catch (...) {
                Log::e(u"BGL"_s, u"Secondary location (Gx) Server call failure "_s + failureText(std::current_exception()),
                       std::current_exception());
            }
        }
        m_last = stamped();
    } catch (...) {
        // The failure ends here, so starting and polling carry on. m_last keeps its old value, and
        // the next poll judges by the last report that succeeded.
        logError(u"Failed to send background location"_s, std::current_exception());
    }
}

QCoro::Task<void> DesktopLocationTracker::stopTracking()
{
    // The flag must be cleared before the reset, which drops only this reference and not the
    // loop's. A poll already under way is not interrupted; poll() itself calls this when nobody is
    // signed in.
    if (m_timer)
        m_timer->active = false;
    m_timer.reset();
    m_polling = false;
    co_return;
}

QCoro::Task<void> DesktopLocationTracker::updateConfig(bool applyConfig)
{
    Q_UNUSED(applyConfig);
    // Dropping the cached result first makes the next line load anew. If that load fails,
    // m_properties keeps the earlier set.
    m_ref.invalidate(loadServerPropertiesProvider);
    m_properties = co_await m_ref.future(loadServerPropertiesProvider);
}

QCoro::Task<void> DesktopLocationTracker::onAppResume()
{
    co_return;
}

} // namespace ql::location
