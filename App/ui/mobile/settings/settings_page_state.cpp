/*
 * Keeps the settings list in step with the session: changes in the followed providers lead to
 * recompute(), which rebuilds the rows and the account name together and emits one signal for both
 * properties. The change handlers carry no data of their own, so the providers stay the single
 * source and the members are a copy for QML. A tap comes back as a row key, is looked up in the
 * rows held at that moment, and its route is pushed by a coroutine that runs apart from the page.
 */
#include "ui/mobile/settings/settings_page_state.h"

#include "core/http_client/session_providers.h"
#include "core/location/location_switches.h"
#include "domain/entities/safety_switches.h"
#include "kernel/async/spawn.h"
#include "kernel/qml_setup.h"
#include "ql_analytics/analytics_string_extensions.h"
#include "ql_logging/log.h"
#include "router/router_providers.h"

using namespace Qt::StringLiterals;

namespace ql::settings {

namespace {

const QString kSettingsTag = u"SettingsPage"_s;

// The router and the route come by value because the coroutine can outlive the call to open(), and
// a later recompute() replaces the rows the route was copied from. With logLocationTap set, the
// push waits until the event call has finished.
QCoro::Task<void> openRoute(std::shared_ptr<router::AppRouter> router, QString route, bool logLocationTap)
{
    if (logLocationTap)
        co_await AnalyticsStringExtensions::logEvent(u"TappedLocationSettings"_s);
    co_await router->push(std::move(route));
}

} // namespace

SettingsPageState::SettingsPageState(QObject* parent) : QObject(parent), m_container(qmlProviderContainer())
{
    follow();
}

SettingsPageState::SettingsPageState(ProviderContainer& container, QObject* parent) : QObject(parent), m_container(&container)
{
    follow();
}

void SettingsPageState::follow()
{
    // m_rows then keeps its initial settingsRows({}), which is the six rows without location and
    // safety.
    if (!m_container) {
        Log::w(kSettingsTag, u"No provider container: the settings list shows its fixed rows"_s);
        return;
    }
    const auto changed = [this](const auto&, const auto&) { recompute(); };
    try {
        m_subscriptions.push_back(m_container->listen(session::sessionOrgSettingsProvider, changed));
        m_subscriptions.push_back(m_container->listen(session::sessionManagerChangeNotifierProvider, changed));
        m_subscriptions.push_back(m_container->listen(location::organizationEnabledBackgroundLocationSettingsProvider, changed));
        m_subscriptions.push_back(m_container->listen(safety::showDuressCodeProvider, changed));
        m_subscriptions.push_back(m_container->listen(safety::showCurrentCountryProvider, changed));
    } catch (...) {
        // Subscriptions made before the throw stay in m_subscriptions, and recompute() below still
        // fills the page once.
        Log::e(kSettingsTag, u"Cannot follow the session"_s, std::current_exception());
    }
    recompute();
}

void SettingsPageState::recompute()
{
    // A throw while the conditions are read leaves the old rows and name in place; one while the
    // account is read leaves new rows beside the old name. The signal goes out in either case.
    try {
        const auto settings = m_container->read(session::sessionOrgSettingsProvider);
        SettingsConditions conditions;
        conditions.backgroundLocationOffered = m_container->read(location::organizationEnabledBackgroundLocationSettingsProvider);
        conditions.safetySettingsShown = showsSafetySettings(settings, m_container->read(safety::showDuressCodeProvider),
                                                             m_container->read(safety::showCurrentCountryProvider));
        m_rows = settingsRows(conditions);
        const auto& account = m_container->read(session::sessionManagerChangeNotifierProvider)->currentAccount();
        m_accountName = account ? account->fullName() : QString();
    } catch (...) {
        Log::e(kSettingsTag, u"Cannot read the settings list's state"_s, std::current_exception());
    }
    Q_EMIT changed();
}

QVariantList SettingsPageState::rows() const
{
    QVariantList list;
    for (const SettingsRow& row : m_rows)
        list.append(QVariantMap {{u"key"_s, row.key},
                                 {u"titleKey"_s, row.titleKey},
                                 {u"route"_s, row.route},
                                 {u"icon"_s, row.icon},
                                 {u"objectName"_s, row.objectName}});
    return list;
}

QString SettingsPageState::themeTextKey(const QString& modeName) const
{
    // The namespace is spelled out because the member of the same name hides the free function
    // here.
    return settings::themeTextKey(ui::themeModeFromName(modeName));
}

void SettingsPageState::open(const QString& key)
{
    if (!m_container)
        return;
    // A key without a row, such as "safety" after that row has gone, opens nothing.
    for (const SettingsRow& row : std::as_const(m_rows)) {
        if (row.key == key) {
            spawn(openRoute(m_container->read(router::appRouterProvider), row.route, key == u"location"_s));
            return;
        }
    }
}

} // namespace ql::settings
