#pragma once

#include "core/location/location_switches.h"
#include "core/location/location_tracker.h"
#include "core/location/server_properties.h"
#include "kernel/async/single_flight.h"
#include "ql_maps/ql_lat_lng.h"

#include <QDateTime>
#include <QMap>

#include <memory>
#include <optional>

namespace ql::location {

/// A reported position and when it was reported.
struct TimedLocation {
    double latitude = 0;
    double longitude = 0;
    QDateTime time;
    bool operator==(const TimedLocation&) const = default;
};

/// Great-circle distance in metres by the haversine formula on a sphere of radius 6,378,137 m.
double haversineDistance(double lat1, double lon1, double lat2, double lon2);

/// The desktop's tracker. While polling it asks for the position every "DesktopLocationTracker.
/// PollingDurationSeconds" (300 s) of the injected clock and reports it when it is the first since the
/// start, moved further than the sensitivity's distance, or unreported for more than
/// "DesktopLocationTracker.MaxIntervalSeconds" (3600 s). A tick while a poll is under way is skipped.
class DesktopLocationTracker final : public ILocationTracker {
public:
    static inline const QString kPollingKey = QStringLiteral("DesktopLocationTracker.PollingDurationSeconds");
    static inline const QString kMaxIntervalKey = QStringLiteral("DesktopLocationTracker.MaxIntervalSeconds");

    explicit DesktopLocationTracker(Ref ref);
    ~DesktopLocationTracker() override;

    QCoro::Task<void> startBackgroundLocation() override;
    QCoro::Task<void> stopTracking() override;
    QCoro::Task<void> updateConfig(bool applyConfig = true) override;
    QCoro::Task<void> onAppResume() override;

    /// One report of `position` in the mode of the loaded properties.
    QCoro::Task<void> sendLocation(maps::QLLatLng position);

    bool isPolling() const { return m_polling; }
    const std::optional<TimedLocation>& lastReported() const { return m_last; }
    /// Completes when the poll under way (if any) has ended.
    QCoro::Task<void> pollDone();

private:
    struct Timer;

    QCoro::Task<void> start();
    QCoro::Task<void> poll();
    static QCoro::Task<void> tick(std::shared_ptr<Timer> timer, std::chrono::milliseconds interval);

    Ref m_ref;
    QMap<MovementRequired, double> m_distances;
    std::shared_ptr<const BGServerProperties> m_properties;
    std::optional<TimedLocation> m_last;
    std::shared_ptr<Timer> m_timer;
    bool m_polling = false;
    SingleFlight<void> m_start;
    SingleFlight<void> m_poll;
};

} // namespace ql::location
