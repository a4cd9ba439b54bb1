/*
 * Sets up a home page run on top of the session fixture. HomeRun starts a session whose container
 * uses a router owned by the test, so a test can move through the app's routes and read the
 * resulting stack. Construction only starts the session; signIn, setOrgSettings and showStack then
 * bring it to the state a test needs. The free helpers build the settings to store.
 */
#pragma once

// A signed-in run for the home page: the session over real boxes (tests/session/session_fixture.h), the
// app's route table in a router of the test's own, and helpers to sign in and store organisation
// settings.

#include "../rest_api/account_fixtures.h"
#include "../session/session_fixture.h"
#include "kernel/providers/screen_ref.h"
#include "router/route_table.h"
#include "router/router_providers.h"

#include <QCoreApplication>

namespace ql::test {

inline rest::QLCustomButton button(const QString& name, const QString& type, bool classic)
{
    rest::QLCustomButton made;
    made.name = name;
    made.type = type;
    made.classic = classic;
    return made;
}

/// Settings with the safety feature on or off and one account safety setting with `useSos` and `buttons`.
inline rest::QLOrganizationSettingsDto safetySettings(bool enabled, bool useSos, QList<rest::QLCustomButton> buttons = {})
{
    rest::QLOrganizationSettingsDto settings;
    settings.organizationId = 7;
    settings.organizationName = QStringLiteral("Harbour Trust");
    rest::QLOrganizationSafetySettings safety;
    safety.enableSafetyFeature = enabled;
    rest::QLAccountSafetySettings account;
    account.useSos = useSos;
    account.customButtons = std::move(buttons);
    safety.accountSafetySettings.append(account);
    settings.organizationSafetySetting = safety;
    return settings;
}

struct HomeRun {
    explicit HomeRun(std::vector<Override> extra = {}, nlohmann::ordered_json managed = nlohmann::ordered_json::object())
    {
        // Set before SessionHome is made, because Qt derives its default settings and application
        // data locations from these names.
        QCoreApplication::setOrganizationName(QStringLiteral("Quillorane"));
        QCoreApplication::setApplicationName(QStringLiteral("Quillorane"));
        home = std::make_unique<SessionHome>();
        router = std::make_shared<router::AppRouter>(router::appRoutes());
        extra.push_back(router::appRouterProvider.overrideWithValue(router));
        run = home->newRun(std::move(managed), std::move(extra));
        session = run->start();
        routeObserver = std::make_unique<router::CurrentRouteObserver>(container().read(screenRefProvider));
        router->addObserver(routeObserver.get());
    }

    ~HomeRun()
    {
        // The router was given a raw pointer, so the observer is removed while it still exists.
        // The session is released before the run that started it.
        router->removeObserver(routeObserver.get());
        session.reset();
        run.reset();
    }

    ProviderContainer& container() { return *run->container; }
    Ref ref() { return container().read(screenRefProvider); }

    rest::QLAccount signIn(const QString& id = QStringLiteral("acc-1"))
    {
        // The qualified names are needed: inside HomeRun, the members run and signIn hide the free
        // functions. The account is saved first so that currentAccount can read it back for
        // setActiveAccount.
        ql::test::run(run->cache()->saveAuthorization(ql::test::signIn(id, "7", id), rest::QLRegion::us));
        const rest::QLAccount account = run->cache()->currentAccount();
        ql::test::run(session->setActiveAccount(account));
        return account;
    }

    void setOrgSettings(rest::QLOrganizationSettingsDto settings) { ql::test::run(session->setOrgSettings(std::move(settings))); }

    /// Replaces the page stack by `locations`, in order.
    void showStack(const QStringList& locations)
    {
        // The list must not be empty, since first() requires an element. With three locations, one
        // go is followed by two pushes.
        ql::test::run(router->go(locations.first()));
        for (qsizetype i = 1; i < locations.size(); ++i)
            ql::test::run(router->push(locations.at(i)));
    }

    QStringList stack() const
    {
        QStringList locations;
        for (const auto& entry : router->stack())
            locations.append(entry.state.location);
        return locations;
    }

    // Declared first so that it is destroyed last, after the run made from it.
    std::unique_ptr<SessionHome> home;
    std::shared_ptr<router::AppRouter> router;
    std::unique_ptr<SessionRun> run;
    std::shared_ptr<session::SessionManager> session;
    std::unique_ptr<router::CurrentRouteObserver> routeObserver;
};

} // namespace ql::test
