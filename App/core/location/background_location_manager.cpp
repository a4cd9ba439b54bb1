/*
 * Brings the location tracker in line with the device's feature switch, one run at a time. Calls
 * that arrive during a run leave only two flags behind, which the running call works off before it
 * returns.
 */
#include "core/location/background_location_manager.h"

#include "core/location/location_switches.h"
#include "core/location/location_tracker.h"
#include "kernel/providers/provider_container.h"
#include "ql_logging/log.h"

using namespace Qt::StringLiterals;

namespace ql::location {

QCoro::Task<void> BackgroundLocationManager::configure(bool restartTracking)
{
    if (m_configuring) {
        m_pending = true;
        // Requests merge: if configure(true) and then configure(false) arrive during a run, one
        // further run follows, with restart true.
        m_pendingRestart = m_pendingRestart || restartTracking;
        co_return;
    }
    m_configuring = true;
    std::exception_ptr failure;
    try {
        co_await configureOnce(restartTracking);
    } catch (...) {
        // Held back so that remembered calls still run and the flag is released before the caller
        // gets the failure.
        failure = std::current_exception();
    }
    while (m_pending) {
        const bool restart = m_pendingRestart;
        // Cleared before the await, so that a call arriving during this run sets them again and
        // gets a run of its own.
        m_pending = m_pendingRestart = false;
        try {
            co_await configureOnce(restart);
        } catch (...) {
            // The caller of the remembered call has already returned.
            Log::e(u"BGL"_s, u"Failed to configure background location"_s, std::current_exception());
        }
    }
    m_configuring = false;
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<void> BackgroundLocationManager::configureOnce(bool restartTracking)
{
    // Set to true again only after the tracker has started, so a failure leaves it false.
    m_started = false;
    const auto tracker = m_ref.read(locationTrackerProvider);
    if (m_ref.read(isDeviceUsingBackgroundLocationFeatureProvider)) {
        Log::i(u"BGL"_s, u"device is using a background location feature, so Start BG Location;"_s);
        if (restartTracking)
            co_await tracker->stopTracking();
        co_await tracker->startBackgroundLocation();
        m_started = true;
    } else {
        co_await tracker->stopTracking();
    }
}

const Provider<std::shared_ptr<BackgroundLocationManager>>
    backgroundLocationManagerProvider("backgroundLocationManagerProvider",
                                      [](Ref& ref) { return std::make_shared<BackgroundLocationManager>(ref); });

} // namespace ql::location
