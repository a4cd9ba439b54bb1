#pragma once

#include "kernel/providers/async_value.h"
#include "kernel/providers/provider.h"
#include "ql_rest_api/models/responses/ql_organization_settings_dto.h"

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace ql::home {

/// What the home tab's tiles depend on: the organisation settings and the two feature flags.
/// `refreshing` is true while a refresh runs and the values are the previous ones.
struct HomeIconProperties {
    rest::QLOrganizationSettingsDto orgSettings;
    bool travelEnabled = false;
    bool reportsEnabled = false;
    bool refreshing = false;

    friend bool operator==(const HomeIconProperties&, const HomeIconProperties&) = default;
};

/// Loading until the first load ends; then the properties, or none after a failed first load.
using HomeState = AsyncValue<std::optional<HomeIconProperties>>;

/// Loads the home tab's properties once per sign-in (storing the organisation settings in the session)
/// and refreshes them on every return to the foreground.
class HomeNotifier : public Notifier<HomeState>, public std::enable_shared_from_this<HomeNotifier> {
public:
    explicit HomeNotifier(Ref ref);

    /// Starts the first load (called once, by the provider).
    void start();

    /// The first load: configures background location, fetches the properties, stores the settings in
    /// the session and has every screen re-read them. A failure goes to the exception handler and
    /// gives none.
    QCoro::Task<std::optional<HomeIconProperties>> loadOrgSetting();

    /// Fetches fresh properties and publishes them; never writes the session. On failure the previous
    /// properties come back (not refreshing) and the failure is passed on.
    QCoro::Task<void> updateProperties();

    /// Drops this notifier, so that the next sign-in loads anew.
    void logout();

    /// Marks the held properties refreshing, then runs the three fetches together.
    QCoro::Task<HomeIconProperties> fetchNewProperties();
    QCoro::Task<rest::QLOrganizationSettingsDto> fetchOrgSettings();
    QCoro::Task<bool> fetchTravelSettings();
    QCoro::Task<bool> fetchReportSettings();
    void updateHomeIconProperties(HomeIconProperties properties);

    /// The held properties, or null.
    const HomeIconProperties* properties() const;

    /// Publishes the properties, or none (a failed first load).
    void publish(std::optional<HomeIconProperties> properties);

private:
    Ref m_ref;
};

/// Disposed when nothing watches it, except that once built for a signed-in member it keeps itself alive until
/// invalidated. Built with nobody signed in it loads nothing (its state stays loading).
extern const NotifierProvider<HomeNotifier> homeNotifierProvider;

} // namespace ql::home
