/*
 * Builds a run of the program for push tests and collects what a push causes as lines of text in
 * one list. PushWorld copies the pointer to that list into its provider overrides and the
 * recorders append to it, so comparing it with an expected list checks the order of effects too. A
 * test signs in if accounts matter, calls mount() to register, then delivers pushes through
 * client(). mount() waits on the counter in CountingUsers, because the device update can outlast
 * the registration call.
 */
#pragma once

// A signed-in run for the push service: the session over real boxes (tests/session/session_fixture.h)
// with the member API on one fake server and the fake push client, and recording stand-ins for what a
// push reaches: the alert path, the message opener, the chat push handler and the running journey.

#include "../rest_api/account_fixtures.h"
#include "../session/session_fixture.h"
#include "core/services/firebase_messaging_service.h"
#include "core/services/local_notification_service.h"
#include "data/repositories/user_repository_impl.h"
#include "kit/capture_sink.h"
#include "kit/fake_api_server.h"
#include "ql_logging/ql_logger.h"
#include "ql_secure_messaging/routing/ql_secure_messaging_routes.h"
#include "startup/open_message_handler.h"
#include "startup/service_wiring.h"
#include "ui/mobile/safety/running_journey.h"

#include <QStringList>

#include <algorithm>

namespace ql::test {

/// A push with the push service's identifier `id` and the data of `dataJson` (a JSON object).
inline RemoteMessage push(std::optional<QString> id, const QByteArray& dataJson,
                          std::optional<RemoteNotification> notification = std::nullopt)
{
    RemoteMessage message;
    // No identifier and an empty one stay distinct here; the duplicate tests use both.
    message.messageId = std::move(id);
    message.data = json::parse(dataJson);
    message.notification = std::move(notification);
    return message;
}

/// What the stand-ins were asked, in order: "alert path <data>", "open <id>", "chat <kind> <data>",
/// "journey".
using CallLog = std::shared_ptr<QStringList>;

// Replaces processRemoteMessage alone; init() and isSetUp() are still those of the base class.
class RecordingLocalNotifications final : public LocalNotificationService {
public:
    RecordingLocalNotifications(Ref ref, CallLog calls) : LocalNotificationService(std::move(ref)), m_calls(std::move(calls)) {}
    QCoro::Task<void> processRemoteMessage(RemoteMessage message) override
    {
        *m_calls << QStringLiteral("alert path ") + QString::fromUtf8(json::dump(message.data));
        // Makes the body a coroutine; without it the function would end with no Task to return.
        co_return;
    }

private:
    CallLog m_calls;
};

class RecordingOpener final : public app::OpenMessageHandler {
public:
    explicit RecordingOpener(CallLog calls) : m_calls(std::move(calls)) {}
    QCoro::Task<void> open(QString messageId, app::OpenOptions options) override
    {
        // The flags are added to the line when set, so a plain "open m1" also proves that neither
        // option was given.
        QString line = QStringLiteral("open ") + messageId;
        if (options.highPriority)
            line += QStringLiteral(" highPriority");
        if (options.imminentThreat)
            line += QStringLiteral(" imminentThreat");
        *m_calls << line;
        co_return;
    }

private:
    CallLog m_calls;
};

// The kind tells which way the push came in, for example "chat onMessage {"messageId":"m1"}" for a
// foreground push.
class RecordingChatHandler final : public sm::QLSecureMessagingPushNotificationHandler {
public:
    explicit RecordingChatHandler(CallLog calls) : m_calls(std::move(calls)) {}
    QCoro::Task<void> handleFirebaseMessage(QString kind, RemoteMessage message) override
    {
        *m_calls << QStringLiteral("chat ") + kind + u' ' + QString::fromUtf8(json::dump(message.data));
        co_return;
    }

private:
    CallLog m_calls;
};

/// The real user repository, counting the device updates that have ended (successfully or not), so a
/// test can wait for the whole registration before it ends.
class CountingUsers final : public data::UserRepository {
public:
    explicit CountingUsers(Ref ref) : m_real(std::move(ref)) {}

    QCoro::Task<rest::QLAuthorizationDto> login(QString username, QString password, QString organizationId) override
    {
        // Forwards the Task of the real repository unchanged. The update of the device is the one
        // call that needs a coroutine of its own here.
        return m_real.login(std::move(username), std::move(password), std::move(organizationId));
    }
    QCoro::Task<rest::QLAuthorizationDto> ssoLogin(QString key) override { return m_real.ssoLogin(std::move(key)); }
    QCoro::Task<rest::QLAuthorizationDto> autoSignup(QString organizationId, QString contactId, QString time, QString key,
                                                     rest::QLRegion region) override
    {
        return m_real.autoSignup(std::move(organizationId), std::move(contactId), std::move(time), std::move(key), region);
    }
    QCoro::Task<rest::QLAuthorizationDto> loginWithAuthorization(rest::QLAuthorizationDto authorization) override
    {
        return m_real.loginWithAuthorization(std::move(authorization));
    }
    QCoro::Task<rest::QLMyContactDto> getMe() override { return m_real.getMe(); }
    QCoro::Task<data::OrganizationModel> getOrganizationById(QString id) override
    {
        return m_real.getOrganizationById(std::move(id));
    }
    QCoro::Task<std::optional<QString>> updateDevice(std::optional<QString> token, QString provider) override
    {
        // Counts in its destructor, which runs on return and while an exception unwinds, so a
        // failed update is counted as well. It writes through a pointer into this object, which
        // must therefore outlive the coroutine.
        struct Count {
            int* ended;
            ~Count() { ++*ended; }
        } count {&updatesEnded};
        // Has to await here: returning the Task directly would destroy the counter as soon as the
        // update had started, not when it ended.
        co_return co_await m_real.updateDevice(std::move(token), std::move(provider));
    }
    QCoro::Task<void> signOut(QString individualAccountId) override { return m_real.signOut(std::move(individualAccountId)); }

    // Is not set back between registrations; a waiter compares it with the value it read
    // beforehand.
    int updatesEnded = 0;

private:
    data::UserRepositoryImpl m_real;
};

// Takes its arguments by value because a coroutine keeps references as they are, and they could
// dangle after a suspension. The service is handed out after init() has ended; a failure there
// fails the provider.
inline QCoro::Task<std::shared_ptr<LocalNotificationService>> recordingNotifications(Ref ref, CallLog calls)
{
    auto service = std::make_shared<RecordingLocalNotifications>(ref, std::move(calls));
    co_await service->init();
    co_return service;
}

inline QCoro::Task<void> recordJourney(CallLog calls)
{
    *calls << QStringLiteral("journey");
    co_return;
}

// Sets up logger, server, home, run and session in that order, as the later ones use the earlier
// ones. Overrides in `extra` replace the recording ones for the same provider.
struct PushWorld {
    explicit PushWorld(std::vector<Override> extra = {})
    {
        QLLogger::resetForTesting();
        QLLogger::initialize({sink});
        // A port of 0 means that listening failed; nothing below could work without the origin.
        if (server.start() == 0)
            qFatal("the fake server cannot listen");
        // The identifier answered here is part of the path below: a first registration posts, and
        // the next one patches dev-1.
        server.on("POST", "/api/v2/contacts/devices", Reply::json(200, R"({"id":"dev-1"})"));
        server.on("PATCH", "/api/v2/contacts/devices/dev-1", Reply::json(200, R"({"id":"dev-1"})"));
        home = std::make_unique<SessionHome>(server.origin(), server.origin());
        // A test looks for this exact text in the request bodies and in the log, so change it in
        // both places.
        home->pushToken = QStringLiteral("stand-in-token-0123456789");
        home->wiring = app::serviceWiringOverrides();
        // The lambdas capture this copy and share ownership of the list, so they don't depend on
        // the PushWorld for it.
        const CallLog log = calls;
        std::vector<Override> overrides {
            localNotificationsServiceProvider.overrideWith([log](Ref ref) { return recordingNotifications(ref, log); }),
            app::openMessageProvider.overrideWith(
                [log](Ref&) -> std::shared_ptr<app::OpenMessageHandler> { return std::make_shared<RecordingOpener>(log); }),
            sm::qlSecureMessagingPushNotificationHandler.overrideWithValue(std::make_shared<RecordingChatHandler>(log)),
            safety::openRunningEscortlineProvider.overrideWithValue([log](Ref) { return recordJourney(log); }),
            data::userRepositoryProvider.overrideWith([this](Ref& ref) -> std::shared_ptr<data::UserRepository> {
                // Kept so that mount() can read the counter; `users` stays null until the provider
                // is first read.
                users = std::make_shared<CountingUsers>(ref);
                return users;
            }),
        };
        // The test's own overrides win over the recording ones.
        mergeOverrides(overrides, std::move(extra));
        run = home->newRun(nlohmann::ordered_json::object(), std::move(overrides));
        session = run->start();
        // From here a test moves the clock itself with advance(), which lets it stop at 1999 ms
        // and look.
        run->clock.setAutoAdvance(false);
    }

    // Releases the session before the run and the home it came from. Left to member destruction,
    // they would still be alive when the logger is reset.
    ~PushWorld()
    {
        session.reset();
        run.reset();
        home.reset();
        QLLogger::resetForTesting();
    }

    ProviderContainer& container() { return *run->container; }
    FakePushClient& client() { return *run->push; }
    std::shared_ptr<FirebaseMessagingService> service()
    {
        // The qualified name is needed because the member `run` hides the function.
        return ql::test::run(container().future(firebaseMessagingServiceProvider));
    }

    /// Registers as a mounting of the home page does and waits until the device update has ended.
    QList<QMetaObject::Connection> mount()
    {
        // Creates the repository if nothing has yet; otherwise `users` would be null on the next
        // line.
        container().read(data::userRepositoryProvider);
        // Read before registering, so a second mounting waits for its own update: with 1 already
        // ended, it waits for 2.
        const int before = users->updatesEnded;
        const auto subscriptions = ql::test::run(service()->registerFirebaseNotification());
        // Giving up only prints the captured log; the connections are still returned and the
        // checks of the test decide.
        if (!spinUntil([&] { return users->updatesEnded > before; }))
            qWarning("the device update did not end:\n%s", qPrintable(sink->all()));
        return subscriptions;
    }

    void signIn(const QString& id = QStringLiteral("acc-1"))
    {
        // Must come first, since the account activated below is read back from the cache. The
        // default "acc-1" is the "accountId" that the test pushes use for the current account.
        ql::test::run(run->cache()->saveAuthorization(ql::test::signIn(id, "7", id), rest::QLRegion::us));
        ql::test::run(session->setActiveAccount(run->cache()->currentAccount()));
    }

    /// "METHOD path" of the device registrations and updates.
    QStringList deviceCalls() const
    {
        QStringList lines;
        for (const RecordedRequest& request : server.requests()) {
            // The prefix also matches the path with the device's identifier, and leaves out other
            // requests of the run.
            if (request.path.startsWith(QStringLiteral("/api/v2/contacts/devices")))
                lines << QString::fromLatin1(request.method) + u' ' + request.path;
        }
        return lines;
    }

    std::shared_ptr<CaptureSink> sink = std::make_shared<CaptureSink>();
    std::shared_ptr<CountingUsers> users;
    CallLog calls = std::make_shared<QStringList>();
    // Declared before home and run so that it is destroyed after them, also when the constructor
    // throws and the destructor body is not run.
    FakeApiServer server;
    std::unique_ptr<SessionHome> home;
    std::unique_ptr<SessionRun> run;
    std::shared_ptr<session::SessionManager> session;
};

} // namespace ql::test
