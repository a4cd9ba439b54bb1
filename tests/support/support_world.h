#pragma once

// The support tools' world: the fake server's sample answers on loopback, a real session over a
// temporary home, and the day log file behind the container's level filter. The logger takes its sinks
// once per process, so a test program makes one world.

#include "../rest_api/account_fixtures.h"
#include "../rest_api/sample_routes.h"
#include "../session/session_fixture.h"

#include "core/providers/app_providers.h"
#include "kit/fake_api_server.h"
#include "platform/geolocation/fake_geolocation.h"
#include "platform/window_manager/fake_window_manager.h"
#include "ql_logging/desktop_log_filter.h"
#include "ql_logging/log.h"
#include "ql_logging/log_file_service.h"
#include "ql_logging/ql_logger.h"
#include "ql_logging/ql_pretty_printer.h"
#include "router/app_router.h"
#include "router/route_table.h"
#include "router/router_providers.h"
#include "ui/mobile/support/demo_alerts.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace ql::test {

/// The demonstrations' notifications and openings, as "notify <id> <title> <body>" and
/// "open <id> <high priority> <imminent threat>", each with whether the window was visible then.
class RecordingDemoActions final : public support::DemoAlertActions {
public:
    explicit RecordingDemoActions(std::shared_ptr<platform::FakeWindowManager> window) : m_window(std::move(window)) {}
    QCoro::Task<void> notify(int id, QString title, QString body) override
    {
        calls << QStringLiteral("notify %1 %2 %3").arg(id).arg(title, body);
        co_return;
    }
    QCoro::Task<void> open(QString messageId, bool highPriority, bool imminentThreat) override
    {
        calls << QStringLiteral("open %1 %2 %3 window %4")
                     .arg(messageId)
                     .arg(highPriority)
                     .arg(imminentThreat)
                     .arg(m_window->visible ? QStringLiteral("shown") : QStringLiteral("hidden"));
        co_return;
    }
    QStringList calls;

private:
    std::shared_ptr<platform::FakeWindowManager> m_window;
};

struct SupportWorld {
    SupportWorld()
    {
        QVERIFY(server.start() != 0);
        QString error;
        QVERIFY2(addSampleRoutes(server, &error), qPrintable(error));
        home = std::make_unique<SessionHome>(server.origin(), server.origin());
        run = home->newRun(
            nlohmann::ordered_json::object(),
            {router::appRouterProvider.overrideWith(
                 [](Ref&) { return std::make_shared<router::AppRouter>(router::appRoutes()); }),
             platform::windowManagerProvider.overrideWithValue(std::static_pointer_cast<platform::WindowManager>(window)),
             platform::geolocationPlatformProvider.overrideWithValue(
                 std::static_pointer_cast<platform::Geolocation>(geolocation)),
             support::demoAlertActionsProvider.overrideWithValue(std::static_pointer_cast<support::DemoAlertActions>(demo))});
        session = run->start();
        dayFile = Log::getLocalLogger(*container().read(desktopLogServiceProvider), container().read(desktopLogFilterProvider),
                                      run->clock);
        QLLogger::initialize({dayFile});
    }
    ~SupportWorld()
    {
        QLLogger::resetForTesting();
        dayFile.reset();
        session.reset();
        run.reset();
    }

    ProviderContainer& container() const { return *run->container; }
    std::shared_ptr<DesktopLogFilter> filter() const { return container().read(desktopLogFilterProvider); }
    QString supportFolder() const { return container().read(desktopLogServiceProvider)->getSupportDirectory(); }

    /// Every day file's text, in name order.
    QString dayFileText() const
    {
        QString text;
        const QDir folder(supportFolder());
        for (const QString& name : folder.entryList({QStringLiteral("*.log")}, QDir::Files, QDir::Name)) {
            QFile file(folder.filePath(name));
            if (file.open(QIODevice::ReadOnly))
                text += QString::fromUtf8(file.readAll());
        }
        return text;
    }
    /// The day files' text written after `mark` (a length of dayFileText()).
    QString dayFileTextSince(qsizetype mark) const { return dayFileText().mid(mark); }

    /// Signs `id` in with contact names, device id "device-7" and the organisation's settings named.
    void signIn(const QString& id, const QString& first, const QString& last)
    {
        ql::test::run(run->cache()->saveAuthorization(ql::test::signIn(id, "7", id), rest::QLRegion::us));
        ql::test::run(run->cache()->setDeviceId(QStringLiteral("device-7")));
        ql::test::run(run->cache()->saveMe(rest::QLMyContactDto {id, QStringLiteral("contact-") + id, first, last,
                                                                 QStringLiteral("ACTIVE"), QStringLiteral("Manual")}));
        ql::test::run(session->setActiveAccount(run->cache()->currentAccount()));
    }

    FakeApiServer server;
    std::shared_ptr<platform::FakeWindowManager> window = std::make_shared<platform::FakeWindowManager>();
    std::shared_ptr<platform::FakeGeolocation> geolocation = std::make_shared<platform::FakeGeolocation>();
    std::shared_ptr<RecordingDemoActions> demo = std::make_shared<RecordingDemoActions>(window);
    std::unique_ptr<SessionHome> home;
    std::unique_ptr<SessionRun> run;
    std::shared_ptr<session::SessionManager> session;
    std::shared_ptr<QLPrettyPrinter> dayFile;
};

} // namespace ql::test
