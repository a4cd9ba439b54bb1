#include "core/location/location_services.h"

#include "core/http_client/session_providers.h"
#include "domain/entities/safety_settings_checks.h"
#include "kernel/providers/provider_container.h"
#include "ql_local_storage/key_value_storage.h"

#include <algorithm>

namespace ql::location {

DesktopLocationTracker::DesktopLocationTracker(Ref ref)
    : m_ref(std::move(ref))
    , m_distances{{LocationSensitivity::less, 10}, {LocationSensitivity::standard, 100}, {LocationSensitivity::more, 200}}
{
}

QCoro::Task<void> DesktopLocationTracker::onAppResume()
{
    co_return;
}

const Provider<std::shared_ptr<ILocationTracker>> locationTrackerProvider(
    "locationTrackerProvider",
    [](Ref& ref) -> std::shared_ptr<ILocationTracker> { return std::make_shared<DesktopLocationTracker>(ref); });

QCoro::Task<void> BackgroundLocationManager::configure(bool restartTracking)
{
    // The desktop tracker neither starts nor stops anything yet.
    Q_UNUSED(restartTracking);
    co_return;
}

const Provider<std::shared_ptr<BackgroundLocationManager>> backgroundLocationManagerProvider(
    "backgroundLocationManagerProvider", [](Ref& ref) { return std::make_shared<BackgroundLocationManager>(ref); });

StoredLocationSwitch::StoredLocationSwitch(Ref ref, QString key)
    : Notifier<bool>(false), m_ref(std::move(ref)), m_key(std::move(key))
{
    setState(readStored());
}

bool StoredLocationSwitch::readStored() const
{
    return m_ref.read(session::keyValueStorageProvider)->getBool(m_key, false);
}

QCoro::Task<void> StoredLocationSwitch::logout()
{
    const auto storage = m_ref.read(session::keyValueStorageProvider);
    co_await storage->remove(m_key);
    if (mounted())
        setState(readStored());
}

QCoro::Task<void> StoredLocationSwitch::setEnabled(bool value)
{
    const auto storage = m_ref.read(session::keyValueStorageProvider);
    co_await storage->putString(m_key, value);
    if (mounted())
        setState(value);
}

const NotifierProvider<AutoCheckinEnabled> autoCheckinEnabledProvider(
    "autoCheckinEnabledProvider", [](Ref& ref) { return std::make_shared<AutoCheckinEnabled>(ref); });

const NotifierProvider<IncidentZoneEnabled> incidentZoneEnabledProvider(
    "incidentZoneEnabledProvider", [](Ref& ref) { return std::make_shared<IncidentZoneEnabled>(ref); });

const Provider<bool> organizationEnabledAutoCheckInProvider("organizationEnabledAutoCheckInProvider", [](Ref& ref) {
    const auto settings = ref.watch(session::sessionManagerChangeNotifierProvider)->getOrgSettings();
    if (!settings || !settings->organizationSafetySetting)
        return false;
    const auto& accounts = settings->organizationSafetySetting->accountSafetySettings;
    return std::any_of(accounts.cbegin(), accounts.cend(), data::hasAutoCheckInButton);
});

const Provider<bool> locationSettingsHasErrorProvider("locationSettingsHasErrorProvider", [](Ref&) { return false; },
                                                      Lifetime::AutoDispose);

void LocationUtils::initialize() {}

} // namespace ql::location
