#pragma once

// A signed-in run for the inbox: the session over real boxes (tests/session/session_fixture.h) with
// every member API on one fake server, the app's route table in a router of the test's own, the desktop
// notifications on an in-memory notification server, and a log sink.

#include "../rest_api/account_fixtures.h"
#include "../session/session_fixture.h"
#include "core/services/service_hooks.h"
#include "kit/capture_sink.h"
#include "kit/fake_api_server.h"
#include "platform/notifications/notification_server.h"
#include "platform/tray/fake_tray_service.h"
#include "platform/window_manager/fake_window_manager.h"
#include "ql_logging/ql_logger.h"
#include "router/route_table.h"
#include "router/router_providers.h"
#include "startup/service_wiring.h"
#include "ui/desktop/desktop_manager.h"

#include <QCoreApplication>

#include <algorithm>

namespace ql::test {

/// An alert of the server's list as JSON: unread, active, not priority, created at `createdAt`.
inline json::Json alertJson(const QString& id, qint64 createdAt, const QString& title = {}, bool priority = false,
                            bool ittl = false, bool read = false)
{
    json::Json alert = json::Json::object();
    alert["id"] = id.toStdString();
    alert["title"] = (title.isEmpty() ? QStringLiteral("Title ") + id : title).toStdString();
    alert["body"] = (QStringLiteral("Body of ") + id).toStdString();
    alert["priority"] = priority;
    alert["state"] = {{"read", read}, {"active", true}};
    alert["createdAt"] = createdAt;
    alert["ittl"] = ittl;
    return alert;
}

inline QByteArray alertsJson(const QList<json::Json>& alerts)
{
    json::Json list = json::Json::array();
    for (const json::Json& alert : alerts)
        list.push_back(alert);
    return json::dump(list);
}

struct InboxRun {
    /// `server` replaces the in-memory notification server (`notifications`) when given.
    explicit InboxRun(std::vector<Override> extra = {}, nlohmann::ordered_json managed = nlohmann::ordered_json::object(),
                      std::shared_ptr<platform::NotificationServer> notificationServer = {})
    {
        QCoreApplication::setOrganizationName(QStringLiteral("Quillorane"));
        QCoreApplication::setApplicationName(QStringLiteral("Quillorane"));
        QLLogger::resetForTesting();
        QLLogger::initialize({sink});
        server = std::make_unique<FakeApiServer>();
        if (server->start() == 0)
            qFatal("the fake server cannot listen");
        home = std::make_unique<SessionHome>(server->origin(), server->origin());
        home->wiring = app::serviceWiringOverrides();
        router = std::make_shared<router::AppRouter>(router::appRoutes());
        extra.push_back(router::appRouterProvider.overrideWithValue(router));
        // A window and a tray of the run's own unless the test brings its own: a digest's tap brings the
        // window forward.
        const auto given = [&extra](const auto& provider) {
            return std::any_of(extra.begin(), extra.end(),
                               [&](const Override& override) { return override.key().origin == provider.key().origin; });
        };
        if (!given(platform::windowManagerProvider)) {
            window->becomeReady();
            extra.push_back(platform::windowManagerProvider.overrideWithValue(window));
        }
        if (!given(platform::trayServiceProvider))
            extra.push_back(platform::trayServiceProvider.overrideWithValue(std::make_shared<platform::FakeTrayService>()));
        if (!given(services::safetyActivityProvider))
            extra.push_back(services::safetyActivityProvider.overrideWithValue({[] { return false; }, [] { return false; }}));
        extra.push_back(platform::notificationServerProvider.overrideWithValue(
            notificationServer ? notificationServer : std::shared_ptr<platform::NotificationServer>(notifications)));
        run = home->newRun(std::move(managed), std::move(extra));
        session = run->start();
        run->clock.setAutoAdvance(false);
    }

    ~InboxRun()
    {
        session.reset();
        run.reset();
        home.reset();
        server.reset();
        QLLogger::resetForTesting();
    }

    ProviderContainer& container() { return *run->container; }
    FakeClock& clock() { return run->clock; }

    rest::QLAccount signIn(const QString& id = QStringLiteral("acc-1"))
    {
        ql::test::run(run->cache()->saveAuthorization(ql::test::signIn(id, "7", id), rest::QLRegion::us));
        const rest::QLAccount account = run->cache()->currentAccount();
        ql::test::run(session->setActiveAccount(account));
        return account;
    }

    /// The recorded requests to the alerts list, as raw request targets.
    QList<QByteArray> listTargets() const
    {
        QList<QByteArray> targets;
        for (const RecordedRequest& request : server->requests()) {
            if (request.path == QStringLiteral("/api/v2/notifications/messages"))
                targets.append(request.rawTarget);
        }
        return targets;
    }

    std::shared_ptr<CaptureSink> sink = std::make_shared<CaptureSink>();
    std::shared_ptr<platform::FakeNotificationServer> notifications = std::make_shared<platform::FakeNotificationServer>();
    /// The run's window when the test brings none.
    std::shared_ptr<platform::FakeWindowManager> window = std::make_shared<platform::FakeWindowManager>();
    std::unique_ptr<FakeApiServer> server;
    std::unique_ptr<SessionHome> home;
    std::shared_ptr<router::AppRouter> router;
    std::unique_ptr<SessionRun> run;
    std::shared_ptr<session::SessionManager> session;
};

} // namespace ql::test
