#pragma once

// The sign-in screens' world: the sample member API on loopback for region us and an empty one for eu,
// and a real session over a temporary home.

#include "../rest_api/sample_routes.h"
#include "../session/session_fixture.h"

#include "core/device_management/device_management_providers.h"
#include "kit/fake_api_server.h"
#include "startup/service_wiring.h"

#include <QTest>

namespace ql::test {

using Json = nlohmann::ordered_json;

/// The sample member API on loopback for region us, and a second, empty one for eu.
struct LoginWorld {
    explicit LoginWorld(Json managed = Json::object(), std::vector<Override> extra = {})
    {
        QVERIFY(us.start() != 0);
        QVERIFY(eu.start() != 0);
        QString error;
        QVERIFY2(addSampleRoutes(us, &error), qPrintable(error));
        QVERIFY2(addSampleRoutes(eu, &error), qPrintable(error));
        home = std::make_unique<SessionHome>(us.origin(), eu.origin());
        // The app's wiring: a sign-in link shows the window through the window hook it fills.
        home->wiring = app::serviceWiringOverrides();
        run = home->newRun(std::move(managed), std::move(extra));
        session = run->start();
    }
    ~LoginWorld()
    {
        session.reset();
        run.reset();
    }

    ProviderContainer& container() const { return *run->container; }
    bool autoLoginFlag() const { return container().read(device_management::isAutoLoginInProcessProvider); }

    /// The requests to `path` on a server.
    static QList<RecordedRequest> to(const FakeApiServer& server, const QString& path)
    {
        QList<RecordedRequest> found;
        for (const auto& request : server.requests()) {
            if (request.path == path)
                found.append(request);
        }
        return found;
    }

    FakeApiServer us;
    FakeApiServer eu;
    std::unique_ptr<SessionHome> home;
    std::unique_ptr<SessionRun> run;
    std::shared_ptr<session::SessionManager> session;
};

} // namespace ql::test
