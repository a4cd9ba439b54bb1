/*
 * Starts a fake server and one session run on top of it, so a test holds a working but signed-out
 * session as soon as the constructor returns. Signing in is a separate step: signIn() sets up the
 * replies and then drives the real login through the run's container. The accessors go through the
 * current run, so they are usable only while that run exists. The router is created here and
 * handed to the container, which lets stack() read the same object the app code navigates.
 */
#pragma once

// The settings pages over a real session against the kit's fake member API on 127.0.0.1: members sign
// in through the user repository, and the app's route table runs in a router of the test's own.

#include "../rest_api/account_fixtures.h"
#include "../session/session_fixture.h"
#include "data/repositories/user_repository_impl.h"
#include "kernel/providers/screen_ref.h"
#include "kit/fake_api_server.h"
#include "kit/task_outcome.h"
#include "router/route_table.h"
#include "router/router_providers.h"
#include "startup/service_wiring.h"

#include <QCoreApplication>

namespace ql::test {

struct SettingsWorld {
    explicit SettingsWorld(std::vector<Override> extra = {}, nlohmann::ordered_json managed = nlohmann::ordered_json::object())
    {
        // Qt builds its default QSettings and QStandardPaths locations from these names, so they
        // are set before the home and the run exist.
        QCoreApplication::setOrganizationName(QStringLiteral("Quillorane"));
        QCoreApplication::setApplicationName(QStringLiteral("Quillorane"));
        if (server.start() == 0)
            qFatal("fake server");
        home = std::make_unique<SessionHome>(server.origin(), server.origin());
        // The app's wiring: the sign-out empties the inbox and the home page's properties through its hook.
        home->wiring = app::serviceWiringOverrides();
        router = std::make_shared<router::AppRouter>(router::appRoutes());
        // Appended before extra is moved into the run below; an override added after that would
        // never reach the container.
        extra.push_back(router::appRouterProvider.overrideWithValue(router));
        current = home->newRun(std::move(managed), std::move(extra));
        session = current->start();
        server.on("POST", "/api/v2/organizations/settings",
                  Reply::json(200, R"({"organizationId":7,"organizationName":"Harbour Trust","enableScheduling":false})"));
        // The id in this reply is the one in the PATCH and PUT paths below, so the three have to
        // change together.
        server.on("POST", "/api/v2/contacts/devices", Reply::json(200, R"({"id":"dev-1"})"));
        server.on("GET", "/api/v2/providers", Reply::json(200, "[]"));
        server.on("PATCH", "/api/v2/contacts/devices/dev-1", Reply::json(200, R"({"id":"dev-1"})"));
        server.on("PUT", "/api/v2/secure-chats/devices/dev-1",
                  Reply::json(200, R"({"contactId":"c-1","authKey":"auth-key","deviceId":"dev-1","description":"d"})"));
    }

    ~SettingsWorld()
    {
        // The session is let go before the run it came from. The other members then go in reverse
        // order of declaration, so the server outlasts the home that points at it.
        session.reset();
        current.reset();
    }

    ProviderContainer& container() { return *current->container; }
    Ref ref() { return container().read(screenRefProvider); }
    data::UserRepository& users() { return *container().read(data::userRepositoryProvider); }

    /// Signs each account in through the server, in order; the last one is current.
    void signIn(const QStringList& accounts)
    {
        QList<Action> replies;
        for (const QString& account : accounts)
            replies.append(Reply::json(200, signInJson(account, "7", account)));
        server.on("POST", "/api/v2/authorizations/oauth2/token", replies);
        // contactJson is read at this moment, so a test that wants another contact changes it
        // before calling signIn(). Every account in the list gets the same contact.
        server.on("GET", "/api/v2/contacts/me", Reply::json(200, contactJson));
        for (const QString& account : accounts) {
            const auto outcome = runToEnd(users().login(account, QStringLiteral("pw"), QStringLiteral("7")));
            if (!outcome->done || outcome->failure)
                qFatal("sign-in failed: %s", qPrintable(outcome->failureText()));
        }
    }

    /// The "Authorization" header the account's requests carry.
    QByteArray tokenOf(const QString& account) const
    {
        for (const rest::QLAccount& stored : current->cache()->getAllAccountAuthorizations()) {
            if (stored.id() == account)
                return "token " + stored.authorization->accessToken.value.toUtf8();
        }
        // An account the cache does not hold gives an empty array, not a bare "token " prefix.
        return {};
    }

    QStringList stack() const
    {
        QStringList locations;
        for (const auto& entry : router->stack())
            locations.append(entry.state.location);
        return locations;
    }

    QByteArray contactJson =
        R"({"accountId":"acc-1","contactId":"c-1","firstName":"Ann","lastName":"Lee","status":"Active","registeredType":null})";
    FakeApiServer server;
    std::unique_ptr<SessionHome> home;
    std::shared_ptr<router::AppRouter> router;
    std::unique_ptr<SessionRun> current;
    std::shared_ptr<session::SessionManager> session;
};

} // namespace ql::test
