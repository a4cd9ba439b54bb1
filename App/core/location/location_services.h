#pragma once

// The app's location services as the start-up, the router and the shell reach them. The desktop
// tracker and the background location manager do nothing yet; the two switches keep their stored values.

#include "kernel/providers/provider.h"

#include <QMap>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

namespace ql::location {

/// How the app tracks the device's location.
class ILocationTracker {
public:
    virtual ~ILocationTracker() = default;
    /// Called on every return to the foreground while an account is signed in.
    virtual QCoro::Task<void> onAppResume() = 0;
};

/// Sensitivity of the movement threshold, and its distance in metres.
enum class LocationSensitivity { less, standard, more };

/// The desktop tracker: construction only prepares its table of movement distances.
class DesktopLocationTracker final : public ILocationTracker {
public:
    explicit DesktopLocationTracker(Ref ref);
    QCoro::Task<void> onAppResume() override;
    int distanceFor(LocationSensitivity sensitivity) const { return m_distances.value(sensitivity); }

private:
    Ref m_ref;
    QMap<LocationSensitivity, int> m_distances;
};

/// The app's tracker; the desktop start-up replaces it with a `DesktopLocationTracker`. Never rebuilt.
extern const Provider<std::shared_ptr<ILocationTracker>> locationTrackerProvider;

/// Starts or stops the tracker for the switches as they are.
class BackgroundLocationManager {
public:
    explicit BackgroundLocationManager(Ref ref) : m_ref(std::move(ref)) {}
    QCoro::Task<void> configure(bool restartTracking = false);

private:
    Ref m_ref;
};

extern const Provider<std::shared_ptr<BackgroundLocationManager>> backgroundLocationManagerProvider;

/// A location switch kept as a Boolean under its key in the session's key-value storage.
class StoredLocationSwitch : public Notifier<bool> {
public:
    StoredLocationSwitch(Ref ref, QString key);
    /// Deletes the stored switch and computes it anew.
    QCoro::Task<void> logout();
    /// Stores the switch and makes it the state.
    QCoro::Task<void> setEnabled(bool value);
    const QString& key() const { return m_key; }

private:
    bool readStored() const;

    Ref m_ref;
    QString m_key;
};

class AutoCheckinEnabled final : public StoredLocationSwitch {
public:
    static inline const QString kKey = QStringLiteral("safety_auto_checkin_enabled");
    explicit AutoCheckinEnabled(Ref ref) : StoredLocationSwitch(std::move(ref), kKey) {}
};

class IncidentZoneEnabled final : public StoredLocationSwitch {
public:
    static inline const QString kKey = QStringLiteral("privateIncidentZoneEnabled");
    explicit IncidentZoneEnabled(Ref ref) : StoredLocationSwitch(std::move(ref), kKey) {}
};

extern const NotifierProvider<AutoCheckinEnabled> autoCheckinEnabledProvider;
extern const NotifierProvider<IncidentZoneEnabled> incidentZoneEnabledProvider;

/// True when any account safety setting of the session's organisation settings carries an automatic
/// check-in button; rebuilt on every notification of the session.
extern const Provider<bool> organizationEnabledAutoCheckInProvider;

/// Whether the location settings need the member's attention; computed anew when invalidated.
extern const Provider<bool> locationSettingsHasErrorProvider;

/// The maps package's set-up.
class LocationUtils {
public:
    /// Gives the maps package its service key and HTTP client (nothing to do in this build).
    static void initialize();
};

} // namespace ql::location
