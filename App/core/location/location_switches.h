#pragma once

// The member's two location switches, the organisation's gates, the combined flag, the movement
// sensitivity, the desktop's permission answers and the device's udId.

#include "kernel/providers/provider.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace ql::location {

/// A location switch kept as a Boolean under its key in the session's key-value storage. Its value:
/// the managed "locationTrackingOn" when "locationTrackingOn.Enforced" is true and the value is set;
/// else the stored Boolean; else (nothing stored, or no Boolean) the managed value, else its default.
/// The managed values are read once per build.
class StoredLocationSwitch : public Notifier<bool> {
public:
    /// Stores `value`, then publishes it.
    QCoro::Task<void> setEnabled(bool value);
    /// Starts deleting the stored value without waiting for it, then invalidates the switch, so that its
    /// next read builds it again from the managed value or the default.
    QCoro::Task<void> logout();
    const QString& key() const { return m_key; }

protected:
    StoredLocationSwitch(Ref ref, QString key, bool defaultValue, std::function<void(const Ref&)> invalidateSelf);

private:
    Ref m_ref;
    QString m_key;
    std::function<void(const Ref&)> m_invalidateSelf;
};

class AutoCheckinEnabled final : public StoredLocationSwitch {
public:
    static inline const QString kKey = QStringLiteral("safety_auto_checkin_enabled");
    explicit AutoCheckinEnabled(Ref ref);
};

class IncidentZoneEnabled final : public StoredLocationSwitch {
public:
    static inline const QString kKey = QStringLiteral("privateIncidentZoneEnabled");
    explicit IncidentZoneEnabled(Ref ref);
};

/// Automatic check-in: off by default.
extern const NotifierProvider<AutoCheckinEnabled> autoCheckinEnabledProvider;
/// The private incident zone: on by default.
extern const NotifierProvider<IncidentZoneEnabled> incidentZoneEnabledProvider;

/// How far the device must move before its position is reported again.
enum class MovementRequired { less, standard, more };
/// "less", "standard", "more".
QString movementRequiredName(MovementRequired value);

/// The movement sensitivity, stored under "locationSensitivity" as the bare value name ("standard" when
/// nothing is stored; a text that names no value also reads as standard).
class LocationSensitivityNotifier final : public Notifier<MovementRequired> {
public:
    static inline const QString kKey = QStringLiteral("locationSensitivity");
    explicit LocationSensitivityNotifier(Ref ref);
    /// Stores the value's name, then publishes it.
    QCoro::Task<void> setSensitivity(MovementRequired value);

private:
    Ref m_ref;
};

extern const NotifierProvider<LocationSensitivityNotifier> locationSensitivityNotifierProvider;

/// The session's organisation settings enable the private incident zone.
extern const Provider<bool> organizationEnabledIncidentZoneProvider;
/// One of the organisation's account safety settings has an automatic check-in button.
extern const Provider<bool> organizationEnabledAutoCheckInProvider;
/// Either gate; disposed when nobody listens.
extern const Provider<bool> organizationEnabledBackgroundLocationSettingsProvider;
/// (incident zone and its gate) or (automatic check-in and its gate); logs both pairs under "BGL".
extern const Provider<bool> isDeviceUsingBackgroundLocationFeatureProvider;

/// On a desktop the location permission is always allowed.
extern const FutureProvider<bool> isLocationPermissionAlwaysAllowProvider;
extern const FutureProvider<bool> isLocationPermissionNotAllowProvider;
/// Whether the location settings need the member's attention (never on a desktop, where the permission
/// is always allowed, so it is computed without waiting); disposed when nobody listens.
extern const Provider<bool> locationSettingsHasErrorProvider;

/// This installation's identifier from the push client; kept for the run once read.
extern const FutureProvider<QString> udIdProvider;
/// The udId; a failure is not kept, so the next read asks again.
QCoro::Task<QString> readUdId(Ref ref);

} // namespace ql::location
