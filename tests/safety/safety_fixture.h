#pragma once

// A signed-in run for the safety features against the kit's fake member API on 127.0.0.1: the session
// over real boxes, the app's route table in a router of the test's own, a fake position service, the
// clock held, a messenger of the test's own for the video bridge, and the toasts and uncaught failures
// recorded.

#include "../rest_api/account_fixtures.h"
#include "../session/session_fixture.h"
#include "core/location/ql_location.h"
#include "core/services/local_notification_service.h"
#include "kernel/async/spawn.h"
#include "kernel/async/unhandled_error.h"
#include "kernel/providers/screen_ref.h"
#include "kit/fake_api_server.h"
#include "kit/quiet_server.h"
#include "platform/geolocation/fake_geolocation.h"
#include "ql_platform_channels/binary_messenger.h"
#include "ql_ui_toolkit/toast.h"
#include "router/route_table.h"
#include "router/router_providers.h"
#include "ui/mobile/safety/sos_active.h"
#include "ui/mobile/safety/sos_video_stream_manager.h"

#include <QCoreApplication>
#include <QTest>

#include <chrono>
#include <deque>

namespace ql::test {

inline rest::QLAction safetyAction(const QString& name)
{
    rest::QLAction action;
    action.name = name;
    return action;
}

inline rest::QLCustomButton safetyButton(qint64 id, const QString& name, const QString& type, const QStringList& actions = {},
                                         bool classic = false)
{
    rest::QLCustomButton button;
    button.id = id;
    button.name = name;
    button.type = type;
    button.classic = classic;
    for (const QString& action : actions)
        button.actions.append(safetyAction(action));
    return button;
}

/// Organisation settings with one account safety setting holding `buttons`; with `autoCheckIn` an
/// automatic check-in button is added (the organisation then allows automatic check-in).
inline rest::QLOrganizationSettingsDto safetyOrgSettings(QList<rest::QLCustomButton> buttons, bool autoCheckIn)
{
    rest::QLOrganizationSettingsDto settings;
    settings.organizationId = 7;
    settings.organizationName = QStringLiteral("Harbour Trust");
    rest::QLOrganizationSafetySettings safety;
    safety.enableSafetyFeature = true;
    rest::QLAccountSafetySettings account;
    account.useSos = true;
    if (autoCheckIn)
        buttons.append(safetyButton(90, QStringLiteral("Auto"), QStringLiteral("Location"), {QStringLiteral("autoCheckIn")}));
    account.customButtons = std::move(buttons);
    safety.accountSafetySettings.append(account);
    settings.organizationSafetySetting = safety;
    return settings;
}

inline std::deque<channels::BinaryMessenger>& processMessengers()
{
    static std::deque<channels::BinaryMessenger> messengers;
    return messengers;
}

/// Records the desktop notifications shown, as "<id> <title> / <body>".
class RecordingNotifications final : public LocalNotificationService {
public:
    RecordingNotifications(Ref ref, std::shared_ptr<QStringList> shown)
        : LocalNotificationService(std::move(ref)), m_shown(std::move(shown))
    {
    }
    void showLocalNotification(int id, std::optional<QString> title, std::optional<QString> body,
                               std::optional<json::Json>) override
    {
        m_shown->append(QString::number(id) + QLatin1Char(' ') + title.value_or(QString()) + QStringLiteral(" / ")
                        + body.value_or(QString()));
    }
    QCoro::Task<void> showNotificationForSafety(QString title, QString body) override
    {
        showLocalNotification(kSafetyNotificationId, std::move(title), std::move(body), std::nullopt);
        co_return;
    }

private:
    std::shared_ptr<QStringList> m_shown;
};

inline QCoro::Task<std::shared_ptr<LocalNotificationService>> recordingNotifications(Ref ref, std::shared_ptr<QStringList> shown)
{
    std::shared_ptr<LocalNotificationService> made = std::make_shared<RecordingNotifications>(std::move(ref), std::move(shown));
    co_return made;
}

struct SafetyRun {
    /// `positions` replaces the fake position service (a test that holds position fetches); `managed`
    /// gives the managed-configuration values.
    explicit SafetyRun(std::vector<Override> extra = {}, std::shared_ptr<platform::Geolocation> positions = nullptr,
                       nlohmann::ordered_json managed = nlohmann::ordered_json::object())
    {
        QCoreApplication::setOrganizationName(QStringLiteral("Quillorane"));
        QCoreApplication::setApplicationName(QStringLiteral("Quillorane"));
        server.start();
        home = std::make_unique<SessionHome>(server.origin(), server.origin());
        router = std::make_shared<router::AppRouter>(router::appRoutes());
        geolocation->setPosition(51.5, -0.1276);
        auto* channel = &messenger;
        extra.push_back(router::appRouterProvider.overrideWithValue(router));
        extra.push_back(platform::geolocationPlatformProvider.overrideWithValue(
            positions ? positions : std::shared_ptr<platform::Geolocation>(geolocation)));
        extra.push_back(localNotificationsServiceProvider.overrideWith(
            [shown = notifications](Ref ref) { return recordingNotifications(std::move(ref), shown); }));
        extra.push_back(safety::sosVideoStreamManagerProvider.overrideWith(
            [channel](Ref&) { return std::make_shared<safety::SosVideoStreamManager>(channel); }));
        run = home->newRun(std::move(managed), std::move(extra));
        session = run->start();
        routeObserver = std::make_unique<router::CurrentRouteObserver>(container().read(screenRefProvider));
        router->addObserver(routeObserver.get());
        ql::test::run(run->cache()->saveAuthorization(ql::test::signIn(QStringLiteral("acc-1"), "7", QStringLiteral("acc-1")),
                                                      rest::QLRegion::us));
        ql::test::run(session->setActiveAccount(run->cache()->currentAccount()));
        toastConnection = QObject::connect(&ui::Toast::instance(), &ui::Toast::showRequested,
                                           [this](const QString& text, const QColor&) { toasts.append(text); });
        setUnhandledErrorHandler(
            [this](std::exception_ptr failure) { uncaught.append(QString::fromStdString(describe(failure))); });
        run->clock.setAutoAdvance(false);
    }

    ~SafetyRun()
    {
        // Work this run started (a reply on its way, a position report after it) ends here, against this
        // run's server and container, and its failures stay with this run: left running, it would resume
        // in the next test and fail there on a disposed ref.
        waitUntilQuiet(server);
        QObject::disconnect(toastConnection);
        sosListener = Subscription();
        router->removeObserver(routeObserver.get());
        session.reset();
        run.reset();
        QTest::qWait(20);
        setUnhandledErrorHandler({});
    }

    ProviderContainer& container() { return *run->container; }
    Ref ref() { return container().read(screenRefProvider); }
    std::shared_ptr<safety::SosActive> sos() { return container().notifier(safety::sosActiveProvider); }

    /// Keeps the SOS state alive, as the home page does, and records every count.
    void listenToSos()
    {
        sosListener = container().listen(safety::sosActiveProvider,
                                         [this](const std::optional<int>&, const int& next) { counts.append(next); });
    }

    void setOrgSettings(rest::QLOrganizationSettingsDto settings) { ql::test::run(session->setOrgSettings(std::move(settings))); }

    /// Lets queued work (replies, reports, spawned steps) run.
    static void settle(int rounds = 20)
    {
        for (int i = 0; i < rounds; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }

    /// Advances the held clock second by second, letting the work of each second run.
    void seconds(int count)
    {
        for (int i = 0; i < count; ++i) {
            run->clock.advance(std::chrono::milliseconds(1000));
            settle(4);
        }
    }

    QList<RecordedRequest> requestsTo(const QByteArray& method, const QString& path) const
    {
        QList<RecordedRequest> found;
        for (const RecordedRequest& request : server.requests()) {
            if (request.method == method && request.path == path)
                found.append(request);
        }
        return found;
    }

    QStringList stack() const
    {
        QStringList locations;
        for (const auto& entry : router->stack())
            locations.append(entry.state.location);
        return locations;
    }

    FakeApiServer server;
    std::unique_ptr<SessionHome> home;
    std::shared_ptr<router::AppRouter> router;
    std::shared_ptr<platform::FakeGeolocation> geolocation = std::make_shared<platform::FakeGeolocation>();
    // Lives to the end of the process: an SOS state still held by a coroutine when a test ends is released
    // later and ends its video session on the messenger it was given.
    channels::BinaryMessenger& messenger = processMessengers().emplace_back();
    std::unique_ptr<SessionRun> run;
    std::shared_ptr<session::SessionManager> session;
    std::unique_ptr<router::CurrentRouteObserver> routeObserver;
    Subscription sosListener;
    QList<int> counts;
    QStringList toasts;
    QStringList uncaught;
    /// The desktop notifications shown ("<id> <title> / <body>").
    std::shared_ptr<QStringList> notifications = std::make_shared<QStringList>();
    QMetaObject::Connection toastConnection;
};

inline const QString kPanicPath = QStringLiteral("/api/v2/contacts/panics");
inline const QString kCheckInPath = QStringLiteral("/api/v2/contacts/checkins");
inline const QString kEmergencyCallPath = QStringLiteral("/api/v2/contacts/emergency-calls");

} // namespace ql::test
