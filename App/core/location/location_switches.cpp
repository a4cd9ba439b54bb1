/*
 * Works out whether background location is in use on this device. Two stored switches and a
 * movement sensitivity take their first value when built, the switches letting managed settings
 * take part, and their setters write to storage before they publish. The organisation's gates are
 * derived from the session settings, and each switch is joined with its own gate into one device
 * flag, on which the settings-error flag builds. The derived flags watch their inputs and so
 * recompute, while the switches read theirs once at construction. The installation id is cached
 * here as well, except after a failure.
 */
#include "core/location/location_switches.h"

#include "core/device_management/device_management_providers.h"
#include "core/http_client/session_providers.h"
#include "domain/entities/safety_settings_checks.h"
#include "kernel/async/spawn.h"
#include "kernel/providers/provider_container.h"
#include "platform/push/installation_push_client.h"
#include "ql_local_storage/key_value_storage.h"
#include "ql_logging/log.h"

using namespace Qt::StringLiterals;

namespace ql::location {

namespace {

QString boolText(bool value)
{
    return value ? u"true"_s : u"false"_s;
}

// Reads instead of watching, so a switch that is already built does not follow later changes of
// the managed values. Enforced with managed false gives false even when true is stored; not
// enforced, with managed true and nothing stored, gives true even when the default is false.
// Enforcement without a managed value falls through to storage.
bool switchValue(const Ref& ref, const QString& key, bool defaultValue)
{
    const bool enforced = ref.read(device_management::deviceManagementLocationTrackingEnforcedProvider);
    const std::optional<bool> managed = ref.read(device_management::deviceManagementLocationTrackingOnProvider);
    if (enforced && managed)
        return *managed;
    return ref.read(session::keyValueStorageProvider)->getBool(key, managed.value_or(defaultValue));
}

} // namespace

// The base class is initialised before the members, so switchValue still sees ref and key intact;
// they are moved into the members afterwards.
StoredLocationSwitch::StoredLocationSwitch(Ref ref, QString key, bool defaultValue,
                                           std::function<void(const Ref&)> invalidateSelf)
    : Notifier<bool>(switchValue(ref, key, defaultValue))
    , m_ref(std::move(ref))
    , m_key(std::move(key))
    , m_invalidateSelf(std::move(invalidateSelf))
{
}

QCoro::Task<void> StoredLocationSwitch::setEnabled(bool value)
{
    const auto storage = m_ref.read(session::keyValueStorageProvider);
    co_await storage->putString(m_key, value);
    // The switch may have been disposed during the write, and then there is no state left to
    // publish; the next build reads storage instead. If the write throws, this point is not
    // reached and the published value stays as it was.
    if (mounted())
        setState(value);
}

QCoro::Task<void> StoredLocationSwitch::logout()
{
    if (!mounted())
        co_return;
    // A copy held by the coroutine, so the ref passed to the callback does not depend on the
    // member of the notifier being invalidated.
    const Ref ref = m_ref;
    // Started before the invalidation, because the rebuilt switch reads the same key again.
    spawn(ref.read(session::keyValueStorageProvider)->remove(m_key));
    m_invalidateSelf(ref);
}

// The subclass names its own provider in the callback, since the shared base cannot know which
// provider holds it.
AutoCheckinEnabled::AutoCheckinEnabled(Ref ref)
    : StoredLocationSwitch(std::move(ref), kKey, false, [](const Ref& self) { self.invalidate(autoCheckinEnabledProvider); })
{
}

IncidentZoneEnabled::IncidentZoneEnabled(Ref ref)
    : StoredLocationSwitch(std::move(ref), kKey, true, [](const Ref& self) { self.invalidate(incidentZoneEnabledProvider); })
{
}

const NotifierProvider<AutoCheckinEnabled> autoCheckinEnabledProvider("autoCheckinEnabledProvider", [](Ref& ref) {
    return std::make_shared<AutoCheckinEnabled>(ref);
});

const NotifierProvider<IncidentZoneEnabled> incidentZoneEnabledProvider("incidentZoneEnabledProvider", [](Ref& ref) {
    return std::make_shared<IncidentZoneEnabled>(ref);
});

QString movementRequiredName(MovementRequired value)
{
    switch (value) {
    case MovementRequired::less:
        return u"less"_s;
    case MovementRequired::more:
        return u"more"_s;
    case MovementRequired::standard:
        break;
    }
    // The standard value breaks out of the switch to here, as would a number outside the enum.
    // Without a default label the compiler can warn when a new value is not handled.
    return u"standard"_s;
}

namespace {

// Looks the value up by comparing against movementRequiredName, so writing and reading share one
// spelling. The comparison is case-sensitive: "more" matches on the third try, while "More"
// matches nothing and gives standard. A new enum value must be added to this list too, or its
// stored name reads back as standard.
MovementRequired storedSensitivity(const Ref& ref)
{
    const QString name = ref.read(session::keyValueStorageProvider)->getString(LocationSensitivityNotifier::kKey, u"standard"_s);
    for (MovementRequired value : {MovementRequired::less, MovementRequired::standard, MovementRequired::more}) {
        if (movementRequiredName(value) == name)
            return value;
    }
    return MovementRequired::standard;
}

} // namespace

LocationSensitivityNotifier::LocationSensitivityNotifier(Ref ref)
    : Notifier<MovementRequired>(storedSensitivity(ref)), m_ref(std::move(ref))
{
}

QCoro::Task<void> LocationSensitivityNotifier::setSensitivity(MovementRequired value)
{
    const auto storage = m_ref.read(session::keyValueStorageProvider);
    co_await storage->putString(kKey, movementRequiredName(value));
    if (mounted())
        setState(value);
}

const NotifierProvider<LocationSensitivityNotifier>
    locationSensitivityNotifierProvider("locationSensitivityNotifierProvider",
                                        [](Ref& ref) { return std::make_shared<LocationSensitivityNotifier>(ref); });

const Provider<bool> organizationEnabledIncidentZoneProvider("organizationEnabledIncidentZoneProvider", [](Ref& ref) {
    const auto settings = ref.watch(session::sessionOrgSettingsProvider);
    // Without session settings the gate is closed; watching them opens it once they arrive.
    return settings && settings->enablePrivateIncidentZone;
});

const Provider<bool> organizationEnabledAutoCheckInProvider("organizationEnabledAutoCheckInProvider", [](Ref& ref) {
    const auto settings = ref.watch(session::sessionOrgSettingsProvider);
    if (!settings || !settings->organizationSafetySetting)
        return false;
    const auto& accounts = settings->organizationSafetySetting->accountSafetySettings;
    // An empty list of accounts gives false; one account with the button is enough.
    return std::any_of(accounts.cbegin(), accounts.cend(),
                       [](const rest::QLAccountSafetySettings& account) { return data::hasAutoCheckInButton(account); });
});

const Provider<bool> organizationEnabledBackgroundLocationSettingsProvider(
    "organizationEnabledBackgroundLocationSettingsProvider",
    [](Ref& ref) {
        // When the first gate is open the second is not evaluated, and so not watched in that
        // build. If the first closes, the rebuild evaluates the second.
        return ref.watch(organizationEnabledIncidentZoneProvider) || ref.watch(organizationEnabledAutoCheckInProvider);
    },
    Lifetime::AutoDispose);

const Provider<bool>
    isDeviceUsingBackgroundLocationFeatureProvider("isDeviceUsingBackgroundLocationFeatureProvider", [](Ref& ref) {
        // All four values are read into locals first, so each is watched and can be logged; inside
        // the final expression, short-circuiting could skip some. A switch counts only with its
        // own gate: incident zone on with its gate closed, plus check-in off with its gate open,
        // gives false.
        const bool incidentZone = ref.watch(incidentZoneEnabledProvider);
        const bool orgIncidentZone = ref.watch(organizationEnabledIncidentZoneProvider);
        const bool autoCheckIn = ref.watch(autoCheckinEnabledProvider);
        const bool orgAutoCheckIn = ref.watch(organizationEnabledAutoCheckInProvider);
        Log::d(u"BGL"_s, u"DeviceIZ="_s + boolText(incidentZone) + u";OrgIz="_s + boolText(orgIncidentZone));
        Log::d(u"BGL"_s, u"DeviceACI="_s + boolText(autoCheckIn) + u";OrgACI="_s + boolText(orgAutoCheckIn));
        return (incidentZone && orgIncidentZone) || (autoCheckIn && orgAutoCheckIn);
    });

const FutureProvider<bool> isLocationPermissionAlwaysAllowProvider(
    "isLocationPermissionAlwaysAllowProvider", [](Ref) -> QCoro::Task<bool> { co_return true; }, Lifetime::AutoDispose);

const FutureProvider<bool> isLocationPermissionNotAllowProvider(
    "isLocationPermissionNotAllowProvider", [](Ref) -> QCoro::Task<bool> { co_return false; }, Lifetime::AutoDispose);

const Provider<bool> locationSettingsHasErrorProvider(
    "locationSettingsHasErrorProvider",
    [](Ref& ref) {
        const bool featureEnabled = ref.watch(isDeviceUsingBackgroundLocationFeatureProvider);
        // The answer of isLocationPermissionAlwaysAllowProvider on a desktop.
        const bool alwaysAllow = true;
        const bool enabledByOrg = ref.watch(organizationEnabledBackgroundLocationSettingsProvider);
        Log::d(u"locationSettingsHasError?"_s, u"backgroundLocationFeatureEnabled="_s + boolText(featureEnabled)
                                                   + u";isLocationPermissionAlwaysAllow= "_s + boolText(alwaysAllow)
                                                   + u"; isEnabledByOrg="_s + boolText(enabledByOrg));
        return featureEnabled && !alwaysAllow && enabledByOrg;
    },
    Lifetime::AutoDispose);

const FutureProvider<QString> udIdProvider("udIdProvider", [](Ref ref) -> QCoro::Task<QString> {
    const auto push = ref.read(pushClientProvider);
    co_return co_await push->getInstallationId();
});

QCoro::Task<QString> readUdId(Ref ref)
{
    try {
        // Awaited inside the try, so that a failure of the push client arrives in the handler
        // below and not directly at the caller.
        co_return co_await ref.future(udIdProvider);
    } catch (...) {
        // Not kept for the run: the next read asks the push client again.
        if (ref.mounted())
            ref.invalidate(udIdProvider);
        // The failure still reaches the caller, which decides what a missing id means.
        throw;
    }
}

} // namespace ql::location
