/*
 * Drives the home page's state object through its first build, its dialogs' conditions, its deep
 * links and its reactions to SOS and journey counts, then compares what happened with exact
 * expected lists. The fakes and the inbox listener append to one shared list of strings, so a
 * single comparison covers both which neighbours were asked and in what order. A test usually
 * builds a PageRun, sets up the stored values and page stack, creates the state object, starts it,
 * and then opens the registration gate or publishes counts. Time moves only when a test advances
 * the held clock, which lets delays be checked to the millisecond. Most tests clear the list after
 * starting the page, so only the reaction under test remains in it.
 */
#include "../app_shell/recording_recorder.h"
#include "core/services/firebase_messaging_service.h"
#include "core/services/local_notification_service.h"
#include "home_page_fixture.h"
#include "kernel/async/unhandled_error.h"
#include "kernel/clock_provider.h"
#include "kit/capture_sink.h"
#include "kit/gate.h"
#include "kit/isolates.h"
#include "kit/patience.h"
#include "kit/task_outcome.h"
#include "platform/app_links/app_links.h"
#include "platform/window_manager/fake_window_manager.h"
#include "ql_analytics/ql_analytics.h"
#include "ql_local_storage/app_lifecycle_state.h"
#include "ql_localization/lookup_l10n.h"
#include "ql_logging/ql_logger.h"
#include "router/navigation_state.h"
#include "startup/open_message_handler.h"
#include "ui/mobile/alert/message_list.h"
#include "ui/mobile/home/home_page_state.h"
#include "ui/mobile/safety/escortline_active.h"
#include "ui/mobile/safety/sos_active.h"

#include <QSignalSpy>
#include <QTest>

namespace QL_FILE_SCOPE {

using ql::test::withIsolates;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using ql::AppLifecycleState;
using ql::test::HomeRun;

namespace {

/// What the fakes were asked, in order.
struct Calls {
    // One list is shared by every fake of a run. Tests compare it as a whole, so changing the
    // wording of an entry or adding a new one breaks the expected lists in the data tables.
    QStringList log;
};

/// Push registration that waits for the test's gate, then fails or hands back one subscription to
/// `source`'s signal.
class FakeMessaging final : public ql::FirebaseMessagingService {
public:
    FakeMessaging(std::shared_ptr<Calls> calls, ql::Ref ref)
        : FirebaseMessagingService({}, std::move(ref)), m_calls(std::move(calls))
    {
    }
    QCoro::Task<QList<QMetaObject::Connection>> registerFirebaseNotification() override
    {
        // Logged before the wait, so a test can see that registration was asked for while the gate
        // is still shut.
        m_calls->log << u"register"_s;
        co_await gate.wait();
        // Read only after the gate opens, so a test may start the page first and choose failure
        // afterwards, as firstBuildOrder does.
        if (fails)
            throw ql::Exception("push service unavailable");
        // The signal plays the part of an arriving push message: giving source a new object name
        // logs one entry. The lambda holds the shared list itself rather than this object, and the
        // returned connection is what the page has to drop when it goes.
        co_return QList<QMetaObject::Connection> {
            QObject::connect(&source, &QObject::objectNameChanged, [calls = m_calls] { calls->log << u"push message"_s; })};
    }
    // Starts shut, so a page's first build halts at registration until the test opens it. Tests
    // that never open it keep the location, tip and refresh steps out of their log.
    ql::test::Gate gate;
    bool fails = false;
    QObject source;

private:
    std::shared_ptr<Calls> m_calls;
};

// Answers the country question at once with whatever the test stored, after logging that it was
// asked. The log entry is how a test proves that the check was skipped altogether, not merely
// answered with nothing.
class FakeLookup final : public ql::home::CurrentCountryLookup {
public:
    explicit FakeLookup(std::shared_ptr<Calls> calls) : m_calls(std::move(calls)) {}
    QCoro::Task<std::optional<QString>> countryName() override
    {
        m_calls->log << u"location"_s;
        co_return std::optional<QString>(country);
    }
    // Three cases matter to the page: nullopt means no position, an empty string means a position
    // without a country name, and any other text is the located country. It is nullopt unless a
    // test sets it.
    std::optional<QString> country;

private:
    std::shared_ptr<Calls> m_calls;
};

// Keeps the real notifier's count and listeners but replaces the start of an SOS with a log entry.
// Tests put it into a state with hold or outcome and then publish counts with tick, which is what
// the page listens to.
class FakeSos final : public ql::safety::SosActive {
public:
    FakeSos(std::shared_ptr<Calls> calls, ql::Ref ref) : SosActive(std::move(ref)), m_calls(std::move(calls)) {}
    void tick(int count) { setCount(count); }
    // Sets up a running SOS without touching the count, so nobody listening to the count is told
    // yet. The panic and archive ids given here are the ones expected back in the changePanic
    // entry when the count becomes -5.
    void hold(std::optional<ql::rest::QLCustomButton> button, qint64 panicId, QString archiveId)
    {
        m_running = true;
        m_button = std::move(button);
        m_panicId = panicId;
        m_archiveId = std::move(archiveId);
    }
    QCoro::Task<void> startSOS(std::optional<qint64> escortlineId, std::optional<ql::rest::QLCustomButton> button,
                               ql::safety::SosOrigin origin) override
    {
        // The journey id is logged as -1 without a journey and the button as "none" without a
        // button. An SOS for journey 77 and the button "Walk home" raised by hand gives "startSOS
        // 77 Walk home"; an unattended one gets " unattended" at the end.
        m_calls->log << u"startSOS %1 %2%3"_s.arg(escortlineId.value_or(-1))
                            .arg(button ? button->name.value_or(QString()) : u"none"_s,
                                 origin == ql::safety::SosOrigin::unattended ? u" unattended"_s : QString());
        m_running = true;
        m_escortlineId = escortlineId;
        m_button = std::move(button);
        co_return;
    }
    void stopSOS() override
    {
        m_calls->log << u"stopSOS"_s;
        // The base method still runs after the log entry, so the notifier's own stop behaviour is
        // kept as well as recorded.
        SosActive::stopSOS();
    }
    /// The panic of an SOS for `button` (of journey `escortlineId`) was accepted (its countdown starts)
    /// or failed; `byHand` when the member's press raised it.
    void outcome(bool accepted, std::optional<qint64> escortlineId, ql::rest::QLCustomButton button, bool byHand = true,
                 bool unconfirmed = false)
    {
        // Every field is written before setCount at the end, because the count is what wakes the
        // page and its listener may read these fields straight away. Publishing the count earlier
        // would show it the previous SOS.
        m_byHand = byHand;
        // An unconfirmed result exists only for a failure: when accepted is true the flag is
        // cleared whatever the caller passed.
        m_unconfirmed = !accepted && unconfirmed;
        m_lastEscortlineId = escortlineId;
        // Copied here, not moved, because an accepted SOS moves the same button into m_button
        // further down.
        m_lastButton = button;
        m_running = accepted;
        m_accepted = accepted;
        m_acceptedLast = accepted;
        m_failed = !accepted;
        // A failure leaves the current journey and button as they were. What failed can be found
        // only in the "last" fields set above.
        if (accepted) {
            m_escortlineId = escortlineId;
            m_button = std::move(button);
        }
        setCount(accepted ? kPlainCountdown : kPanicFailed);
    }

private:
    std::shared_ptr<Calls> m_calls;
};

// Records the request to change a panic on the server and performs nothing. Absent values are
// written as -1 or "none", so ending panic 501 with an archive but no session reads "changePanic
// 501 STOP none archive-9".
class FakePanicState final : public ql::safety::ChangePanicStateNotifier {
public:
    FakePanicState(std::shared_ptr<Calls> calls, ql::Ref ref)
        : ChangePanicStateNotifier(std::move(ref)), m_calls(std::move(calls))
    {
    }
    QCoro::Task<void> changePanic(std::optional<qint64> panicId, QString operation, std::optional<QString> sessionId,
                                  std::optional<QString> archiveId) override
    {
        m_calls->log << u"changePanic %1 %2 %3 %4"_s.arg(panicId.value_or(-1))
                            .arg(operation, sessionId.value_or(u"none"_s), archiveId.value_or(u"none"_s));
        co_return;
    }

private:
    std::shared_ptr<Calls> m_calls;
};

// Lets a test set a running journey and publish its remaining count by hand. Restoring is only
// logged, while stopping also runs the base behaviour, so a test can check afterwards that the
// journey no longer runs.
class FakeJourney final : public ql::safety::EscortlineActiveNotifier {
public:
    explicit FakeJourney(std::shared_ptr<Calls> calls) : m_calls(std::move(calls)) {}
    void tick(int count) { setCount(count); }
    /// A running journey; `sosByHand` when its SOS is to come from the member on its page.
    void run(qint64 id, ql::rest::QLCustomButton button, bool silent, bool sosByHand = false)
    {
        // Decides how the SOS page opened at count 0 is marked: true leads to "unattended" false,
        // and false to "unattended" true. journeySosOrigin checks both.
        m_sosByHand = sosByHand;
        m_running = true;
        m_escortlineId = id;
        m_button = std::move(button);
        m_silentSOS = silent;
        // The pin and the interval equal the properties that tests give the journey page they
        // push, so the notifier and the page describe the same journey.
        m_pin = u"2468"_s;
        m_interval = 15;
    }
    QCoro::Task<void> initFromLocalInfo(ql::Ref) override
    {
        // The base method is not called, so no journey is brought back from stored data and the
        // state set by run stays in force.
        m_calls->log << u"initFromLocalInfo"_s;
        co_return;
    }
    void stopEscortline(ql::Ref ref) override
    {
        m_calls->log << u"stopEscortline"_s;
        // Needed for the isRunning check in journeyCountdown: the log entry alone would not end
        // the journey.
        EscortlineActiveNotifier::stopEscortline(std::move(ref));
    }

private:
    std::shared_ptr<Calls> m_calls;
};

// Turns each notification into one line of the form "title / body". The two kinds have different
// prefixes, "notification" and "SOS notification", so a test also notices when the page picks the
// wrong one.
class FakeNotifications final : public ql::LocalNotificationService {
public:
    FakeNotifications(std::shared_ptr<Calls> calls, ql::Ref ref)
        : LocalNotificationService(std::move(ref)), m_calls(std::move(calls))
    {
    }
    QCoro::Task<void> showNotificationForSafety(QString title, QString body) override
    {
        m_calls->log << u"notification "_s + title + u" / "_s + body;
        co_return;
    }
    void showNotificationForSos(QString title, QString body) override
    {
        m_calls->log << u"SOS notification "_s + title + u" / "_s + body;
    }

private:
    std::shared_ptr<Calls> m_calls;
};

// The outer pointer exists before the provider is built and is shared by the test and the
// provider's factory. The inner one stays null until the factory has made the fake and stored it
// there.
template<typename T>
using Holder = std::shared_ptr<std::shared_ptr<T>>;

// The parameters are taken by value so that they live in the coroutine's own frame and do not
// depend on the caller's variables.
QCoro::Task<std::shared_ptr<ql::FirebaseMessagingService>> makeMessaging(ql::Ref ref, std::shared_ptr<Calls> calls,
                                                                         Holder<FakeMessaging> holder)
{
    *holder = std::make_shared<FakeMessaging>(std::move(calls), std::move(ref));
    std::shared_ptr<ql::FirebaseMessagingService> made = *holder; // co_return moves from what it names
    co_return made;
}

QCoro::Task<std::shared_ptr<ql::LocalNotificationService>> makeNotifications(ql::Ref ref, std::shared_ptr<Calls> calls,
                                                                             Holder<FakeNotifications> holder)
{
    *holder = std::make_shared<FakeNotifications>(std::move(calls), std::move(ref));
    // A separate local, as in makeMessaging: it converts the pointer to the base type that the
    // provider hands out and leaves the holder's reference in place.
    std::shared_ptr<ql::LocalNotificationService> made = *holder;
    co_return made;
}

/// A signed-in home run with every neighbour of the home page faked and the clock held.
struct PageRun {
    // The values in managed are those fixed by an administrator's configuration, keyed by name; an
    // empty object means that none is set. The fakes that log are built on the same calls object,
    // so calls has to be declared before lookup.
    explicit PageRun(nlohmann::ordered_json managed = nlohmann::ordered_json::object())
        : calls(std::make_shared<Calls>())
        , lookup(std::make_shared<FakeLookup>(calls))
        , links(std::make_shared<ql::platform::AppLinks>(QStringList {u"qlmobile"_s}, QString(), nullptr))
    {
        // The locals are copies of the shared pointers, taken so that the provider factories
        // capture them by value and not through this. A factory runs whenever its provider is
        // first read, not here.
        auto calls = this->calls;
        auto messagingHolder = messaging;
        auto notificationsHolder = notifications;
        home = std::make_unique<HomeRun>(
            std::vector<ql::Override> {
                ql::home::currentCountryLookupProvider.overrideWithValue(lookup),
                ql::platform::appLinksProvider.overrideWithValue(links),
                ql::firebaseMessagingServiceProvider.overrideWith(
                    [calls, messagingHolder](ql::Ref ref) { return makeMessaging(std::move(ref), calls, messagingHolder); }),
                ql::localNotificationsServiceProvider.overrideWith([calls, notificationsHolder](ql::Ref ref) {
                    return makeNotifications(std::move(ref), calls, notificationsHolder);
                }),
                ql::safety::sosActiveProvider.overrideWith(
                    [calls](ql::Ref& ref) { return std::make_shared<FakeSos>(calls, ref); }),
                ql::safety::escortlineActiveProvider.overrideWith(
                    [calls](ql::Ref&) { return std::make_shared<FakeJourney>(calls); }),
                ql::platform::windowManagerProvider.overrideWithValue(
                    std::static_pointer_cast<ql::platform::WindowManager>(window)),
                ql::safety::changePanicStateNotifierProvider.overrideWith(
                    [calls](ql::Ref& ref) { return std::make_shared<FakePanicState>(calls, ref); }),
            },
            std::move(managed));
        // From here on, time passes only through clock.advance, so a delay of half a second stays
        // pending until a test moves the clock that far.
        home->run->clock.setAutoAdvance(false);
        // Signing in comes after the overrides are in place, so whatever it causes to be read
        // already meets the fakes.
        home->signIn();
        // The inbox is real; each load it starts counts as a refresh.
        inboxLoads = c().listen(ql::alerts::messageListProvider, [calls](const auto&, const ql::alerts::MessageListValue& now) {
            // Only the loading state is logged. The result or error that follows is another value
            // of the same provider and would otherwise count the same load twice.
            if (now.isLoading())
                calls->log << u"refresh"_s;
        });
    }

    ql::ProviderContainer& c() { return home->container(); }
    FakeMessaging& push()
    {
        // Waiting for the provider guarantees that the holder has been filled before it is
        // dereferenced. After page.start() this gives the same fake that the page is waiting on,
        // which is why a test can still set fails or open the gate on it.
        ql::test::run(c().future(ql::firebaseMessagingServiceProvider));
        return **messaging;
    }
    // The unchecked cast holds because the override above always builds a FakeSos for this
    // provider. The same goes for journey() and its FakeJourney, so removing either override would
    // make the cast wrong.
    std::shared_ptr<FakeSos> sos() { return std::static_pointer_cast<FakeSos>(c().notifier(ql::safety::sosActiveProvider)); }
    std::shared_ptr<FakeJourney> journey()
    {
        return std::static_pointer_cast<FakeJourney>(c().notifier(ql::safety::escortlineActiveProvider));
    }
    QStringList stack() const { return home->stack(); }
    /// Where the main window is: 0 in front, 1 in the tray, 2 minimised, 3 on another workspace.
    void placeWindow(int away)
    {
        // Each number changes exactly one of the three flags and resets the other two. For
        // example, 2 gives visible true, minimized true and onWorkspace true, so a row tests a
        // single reason for the window being away.
        window->visible = away != 1;
        window->minimized = away == 2;
        window->onWorkspace = away != 3;
    }

    // Members are destroyed in reverse order, so the inbox subscription ends first, then the run
    // with its container, and only then the fakes and the list. Keep home and inboxLoads last when
    // adding members.
    std::shared_ptr<Calls> calls;
    std::shared_ptr<FakeLookup> lookup;
    std::shared_ptr<ql::platform::AppLinks> links;
    Holder<FakeMessaging> messaging = std::make_shared<std::shared_ptr<FakeMessaging>>();
    Holder<FakeNotifications> notifications = std::make_shared<std::shared_ptr<FakeNotifications>>();
    // Shared with the container through the override, so the flags set by placeWindow are the ones
    // the page reads.
    std::shared_ptr<ql::platform::FakeWindowManager> window = std::make_shared<ql::platform::FakeWindowManager>();
    std::unique_ptr<HomeRun> home;
    ql::Subscription inboxLoads;
};

} // namespace

/// The home page's first build, its dialogs' rules and texts, and its SOS and journey reactions, each
/// with the page's neighbours faked and time held.
class TestHomePage : public QObject {
    Q_OBJECT

    std::shared_ptr<ql::test::CaptureSink> m_sink = std::make_shared<ql::test::CaptureSink>();
    std::shared_ptr<ql::test::RecordingRecorder> m_analytics = std::make_shared<ql::test::RecordingRecorder>();
    // Texts of exceptions that no caller handled, in order of arrival. firstBuildOrder expects
    // exactly one here when registration fails, and none otherwise.
    QStringList m_unhandled;

    /// Organisation settings that ask for an emergency country (useEmergencyCall) unless told otherwise.
    static ql::rest::QLOrganizationSettingsDto settings(bool emergencyCall = true, bool escortline = false, bool enabled = true)
    {
        auto made = ql::test::safetySettings(enabled, true, {ql::test::button(u"System SOS"_s, u"SOS"_s, true)});
        // A reference, so the changes below reach the settings being returned. It relies on
        // safetySettings producing at least one account, because first() must not be called on an
        // empty list.
        auto& account = made.organizationSafetySetting->accountSafetySettings.first();
        account.useEmergencyCall = emergencyCall;
        account.useEscortline = escortline;
        // Only the system SOS button: no "Chaperone" or "SOS" custom button beyond it unless asked.
        if (!escortline)
            account.customButtons.clear();
        return made;
    }

    // The name and the native name are separate arguments because the page compares a located
    // country with both: stored "France" with native name "Frankreich" matches a located
    // "Frankreich".
    static ql::CountryModel country(const QString& name, const QString& native, const QString& code)
    {
        return ql::CountryModel {name, native, code, u"+00"_s};
    }

    // Selects by tag alone, so warnings come back along with debug lines. sosCountdown depends on
    // that for its row with the "No custom button" warning.
    QStringList debugLines(const QString& tag) const
    {
        QStringList found;
        for (const QString& line : m_sink->lines())
            if (line.contains(u"["_s + tag + u"]"_s))
                found << line;
        return found;
    }

private slots:
    // Runs once for the whole class. The logger, the analytics and the error handler are set up
    // globally here, so what they collect carries over between tests unless init() clears it.
    void initTestCase()
    {
        ql::QLLogger::initialize({m_sink});
        // Analytics is reset before being initialised so that this class's recorder is the one in
        // use, whatever was set up before.
        ql::QLAnalytics::resetForTesting();
        ql::QLAnalytics::initialize({m_analytics});
        ql::setUnhandledErrorHandler([this](std::exception_ptr failure) {
            try {
                // An exception_ptr cannot be inspected directly; throwing it again is the way to
                // reach its message.
                std::rethrow_exception(failure);
            } catch (const std::exception& error) {
                m_unhandled << QString::fromUtf8(error.what());
            }
        });
    }

    // Qt Test calls this before each test function and again before each data row, so no row sees
    // the log lines, events or failures of the one before.
    void init()
    {
        m_sink->clear();
        m_analytics->calls.clear();
        m_unhandled.clear();
        // No lifecycle state has been reported at the start of a row. The "none reported" rows of
        // journeyCountdown depend on this, because they set no state themselves.
        ql::setLastLifecycleState(std::nullopt);
    }

    void firstBuildOrder_data()
    {
        QTest::addColumn<bool>("registrationFails");
        QTest::addColumn<QStringList>("calls");
        // The order is part of the expectation: the country is looked up before the tip is
        // considered, and the inbox refresh comes last. Other tests use the refresh entry as the
        // sign that the earlier steps are over.
        QTest::newRow("registration completes") << false << QStringList {u"register"_s, u"location"_s, u"tip"_s, u"refresh"_s};
        QTest::newRow("failed registration stops the follow-ups") << true << QStringList {u"register"_s};
    }
    void firstBuildOrder()
    {
        QFETCH(bool, registrationFails);
        QFETCH(QStringList, calls);
        PageRun run;
        run.home->setOrgSettings(settings());
        run.lookup->country = std::nullopt; // no position: the tip still asks for a country
        ql::home::HomePageState page(run.c());
        // Connected between construction and start so that the tip lands in the same list as the
        // fakes' calls, which makes its place among them checkable.
        connect(&page, &ql::home::HomePageState::safetyTipRequested, this, [&] { run.calls->log << u"tip"_s; });
        page.start();
        // Nothing follows before the registration has completed.
        QCOMPARE(run.calls->log, QStringList {u"register"_s});
        // The page is already waiting at the gate at this point, and the fake reads the flag only
        // when it resumes. Opening the gate first would let registration succeed.
        run.push().fails = registrationFails;
        run.push().gate.open();
        // Compared without any waiting: opening the gate runs the follow-ups to the end within the
        // call.
        QCOMPARE(run.calls->log, calls);
        QCOMPARE(m_unhandled, registrationFails ? QStringList {u"push service unavailable"_s} : QStringList {});
        QCOMPARE(page.pushSubscriptionCount(), registrationFails ? 0 : 1);
    }

    // Starting the page must not restore the journey by itself; only the first frame does, and a
    // second call to afterFirstFrame changes nothing.
    void afterFirstFrameRestoresTheJourneyOnce()
    {
        PageRun run;
        ql::home::HomePageState page(run.c());
        page.start();
        QVERIFY(!run.calls->log.contains(u"initFromLocalInfo"_s));
        page.afterFirstFrame();
        page.afterFirstFrame();
        QCOMPARE(run.calls->log.count(u"initFromLocalInfo"_s), 1);
    }

    void deviceRegistrationLinks_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<QString>("logged");
        // A link opens the registration page only when it has a non-empty key. The key's value
        // appears in the log as four asterisks, while the other parameters are logged as they
        // came.
        QTest::newRow("valid")
            << u"qlmobile://register?orgId=7&contactId=12&time=1700000000&key=s3cret"_s << true
            << u"DEBUG [HomePage]  _handleDeviceRegistration got uri: qlmobile://register?orgId=7&contactId=12&time=1700000000&key=****"_s;
        QTest::newRow("without key: only logged")
            << u"qlmobile://register?orgId=7&contactId=12&time=1700000000"_s << false
            << u"DEBUG [HomePage]  _handleDeviceRegistration got uri: qlmobile://register?orgId=7&contactId=12&time=1700000000"_s;
        QTest::newRow("empty key: only logged")
            << u"qlmobile://register?orgId=7&contactId=12&time=1&key="_s << false
            << u"DEBUG [HomePage]  _handleDeviceRegistration got uri: qlmobile://register?orgId=7&contactId=12&time=1&key="_s;
        // Only the beginning of the error line is given, since the test looks for this text
        // anywhere in the captured output.
        QTest::newRow("another scheme: an error")
            << u"https://example.invalid/?key=1"_s << false << u"ERROR [HomePage]  _handleDeviceRegistration got err: "_s;
    }
    void deviceRegistrationLinks()
    {
        QFETCH(QString, link);
        QFETCH(bool, opens);
        QFETCH(QString, logged);
        PageRun run;
        run.home->showStack({u"/home"_s});
        {
            // The inner block ends the page's life before the second delivery, which is what the
            // rest of the test needs.
            ql::home::HomePageState page(run.c());
            page.start();
            run.links->deliver(link);
            QL_TRY_COMPARE(run.stack(), opens ? (QStringList {u"/home"_s, u"/device_registration"_s}) : QStringList {u"/home"_s});
            QVERIFY2(m_sink->all().contains(logged), qPrintable(m_sink->all()));
            QVERIFY(!m_sink->all().contains(u"s3cret"_s));
        }
        // The page went: links are no longer taken.
        m_sink->clear();
        // The "valid" row has left the registration page on the stack, so it is reset; otherwise a
        // second opening could not be told from the first.
        run.home->showStack({u"/home"_s});
        run.links->deliver(link);
        // Gives queued work a chance to run before checking that nothing happened. Without it the
        // checks could pass merely because a delivery was still waiting.
        QCoreApplication::processEvents();
        QCOMPARE(run.stack(), QStringList {u"/home"_s});
        QVERIFY(!m_sink->all().contains(u"_handleDeviceRegistration"_s));
    }

    // Each row names the managed country, whether the organisation asks for a country, the stored
    // name, the located name, whether the dialog appears and what is stored before any answer. A
    // stored country is replaced only after the member confirms, whereas an empty store is filled
    // without asking.
    void emergencyLocation_data()
    {
        QTest::addColumn<QString>("managed");
        QTest::addColumn<bool>("emergencyCall");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<std::optional<QString>>("located");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<QString>("storedAfter");
        const std::optional<QString> none;
        QTest::newRow("managed country: no check") << u"FR"_s << true << u""_s << std::optional(u"Germany"_s) << false << u""_s;
        QTest::newRow("country not offered: no check")
            << u""_s << false << u""_s << std::optional(u"Germany"_s) << false << u""_s;
        QTest::newRow("no position") << u""_s << true << u"France"_s << none << false << u"France"_s;
        QTest::newRow("no country name") << u""_s << true << u"France"_s << std::optional(u""_s) << false << u"France"_s;
        QTest::newRow("none stored: chosen silently")
            << u""_s << true << u""_s << std::optional(u"Germany"_s) << false << u"Germany"_s;
        QTest::newRow("same as stored") << u""_s << true << u"France"_s << std::optional(u"France"_s) << false << u"France"_s;
        QTest::newRow("same as the native name")
            << u""_s << true << u"France"_s << std::optional(u"Frankreich"_s) << false << u"France"_s;
        QTest::newRow("another country: asked")
            << u""_s << true << u"France"_s << std::optional(u"Germany"_s) << true << u"France"_s;
    }
    void emergencyLocation()
    {
        QFETCH(QString, managed);
        QFETCH(bool, emergencyCall);
        QFETCH(QString, stored);
        QFETCH(std::optional<QString>, located);
        QFETCH(bool, asked);
        QFETCH(QString, storedAfter);
        nlohmann::ordered_json managedValues = nlohmann::ordered_json::object();
        // The key is added only when the row has a value, so the other rows run with no managed
        // country at all instead of an empty one.
        if (!managed.isEmpty())
            managedValues["safetyConnectionCountry"] = managed.toStdString();
        PageRun run(managedValues);
        run.home->setOrgSettings(settings(emergencyCall));
        // Rows without a stored country first check that there really is none, because "chosen
        // silently" would prove nothing if one had been there from the start. The managed row is
        // left out of that check.
        if (!stored.isEmpty())
            ql::test::run(run.home->session->setEmergencyCountry(country(stored, u"Frankreich"_s, u"fr"_s)));
        else if (managed.isEmpty())
            QVERIFY(!run.home->session->getEmergencyCountry());
        run.lookup->country = located;
        ql::home::HomePageState page(run.c());
        // The spy has to exist before the page starts, since a signal emitted earlier would not be
        // counted.
        QSignalSpy dialog(&page, &ql::home::HomePageState::emergencyLocationConfirmationRequested);
        page.start();
        run.push().gate.open();
        // The refresh is the last step of the first build, so once it is logged the country check
        // has either run or been skipped, and the absence of a dialog means something.
        QL_TRY_VERIFY(run.calls->log.contains(u"refresh"_s));
        // The lookup may be asked only when no country is managed and the organisation wants one.
        // Rows failing either condition stop after the two checks below.
        const bool checked = managed.isEmpty() && emergencyCall;
        QCOMPARE(run.calls->log.contains(u"location"_s), checked);
        QCOMPARE(dialog.size(), asked ? 1 : 0);
        if (!checked)
            return;
        if (!storedAfter.isEmpty())
            QL_TRY_COMPARE(run.home->session->getEmergencyCountry().value_or(ql::CountryModel {}).name, storedAfter);
        // For stored "France" and located "Germany" the signal carries "Germany" while the store
        // still says "France". Only confirmEmergencyCountry changes the store to "Germany".
        if (asked) {
            QCOMPARE(dialog.first().first().toString(), *located);
            page.confirmEmergencyCountry(*located);
            QL_TRY_COMPARE(run.home->session->getEmergencyCountry().value_or(ql::CountryModel {}).name, *located);
        }
    }

    // The rows fit this rule: with the feature on, the tip appears if journeys are offered and
    // either the duress code or the onboarding is still to be done, or if a country is asked for
    // and none is stored. With the feature off it never appears, even when all of these are open.
    void safetyTip_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("escortline");
        QTest::addColumn<bool>("duressStored");
        QTest::addColumn<bool>("onboarded");
        QTest::addColumn<bool>("emergencyCall");
        QTest::addColumn<bool>("countryStored");
        QTest::addColumn<bool>("shown");
        QTest::newRow("feature off") << false << true << false << false << true << false << false;
        QTest::newRow("duress code missing") << true << true << false << true << false << false << true;
        QTest::newRow("onboarding not done") << true << true << true << false << false << false << true;
        QTest::newRow("duress code and onboarding done") << true << true << true << true << false << false << false;
        QTest::newRow("country missing") << true << false << false << false << true << false << true;
        QTest::newRow("country stored") << true << false << false << false << true << true << false;
        QTest::newRow("nothing asked of the member") << true << false << false << false << false << false << false;
    }
    void safetyTip()
    {
        QFETCH(bool, enabled);
        QFETCH(bool, escortline);
        QFETCH(bool, duressStored);
        QFETCH(bool, onboarded);
        QFETCH(bool, emergencyCall);
        QFETCH(bool, countryStored);
        QFETCH(bool, shown);
        // The lookup keeps its default of no position. A located country would be stored silently
        // during the first build, and the "country missing" row would then no longer call for a
        // tip.
        PageRun run;
        run.home->setOrgSettings(settings(emergencyCall, escortline, enabled));
        if (duressStored)
            ql::test::run(run.home->session->setDuressCode(u"0000"_s));
        if (onboarded)
            ql::test::run(run.home->session->setSafetyFeatureOnboardingComplete());
        if (countryStored)
            ql::test::run(run.home->session->setEmergencyCountry(country(u"France"_s, u"France"_s, u"fr"_s)));
        ql::home::HomePageState page(run.c());
        QSignalSpy tip(&page, &ql::home::HomePageState::safetyTipRequested);
        page.start();
        run.push().gate.open();
        // Checked as soon as the gate is open, because the whole first build has run by then; the
        // rows without a tip therefore need no waiting time.
        QCOMPARE(tip.size(), shown ? 1 : 0);
        if (shown)
            QCOMPARE(tip.first().first().toString(), u"Harbour Trust"_s);
    }

    // The tip stands only over its own page (never over an emergency window or a page pushed above),
    // waits while that page is covered, and is never stacked with a second one: a home page built again
    // while one waits brings none. Its button answers it and opens the safety settings.
    void safetyTipOnlyOnTopAndOneAtATime()
    {
        PageRun run;
        run.home->setOrgSettings(settings());
        run.lookup->country = std::nullopt;
        ql::router::AppRouter& router = *run.home->router;
        ql::test::run(router.go(u"/home"_s));
        // The emergency page covers the home page before the state object exists, so the tip is
        // requested while its page is not on top.
        ql::test::run(router.push(u"/emergency/m1"_s));
        ql::home::HomePageState page(run.c());
        QSignalSpy tip(&page, &ql::home::HomePageState::safetyTipRequested);
        page.start();
        run.push().gate.open();
        // The request is still sent once while covered. Whoever shows the tip has to look at onTop
        // as well as tipPending before putting it on screen.
        QCOMPARE(tip.size(), 1);
        QVERIFY(page.tipPending());
        QVERIFY(!page.onTop());

        {
            // A second page in the same container while the first tip is unanswered. It runs its
            // full first build but must neither request a tip nor report one as pending.
            ql::home::HomePageState again(run.c());
            QSignalSpy secondTip(&again, &ql::home::HomePageState::safetyTipRequested);
            // The second page has started once it asks for its own refresh.
            const qsizetype refreshes = run.calls->log.count(u"refresh"_s);
            // The gate is already open from the first page, so this build runs through. Comparing
            // the refresh count with the earlier one shows that it did, which gives the check for
            // zero tips its weight.
            again.start();
            QL_TRY_VERIFY(run.calls->log.count(u"refresh"_s) > refreshes);
            QCOMPARE(secondTip.size(), 0);
            QVERIFY(!again.tipPending());
        }

        QVERIFY(ql::test::run(router.pop()));
        QVERIFY(page.onTop());
        QVERIFY(page.tipPending());
        // Opening the settings counts as the answer, so the pending state ends at once, while the
        // route change is waited for. The signal count at the end shows that uncovering the page
        // did not request the tip again.
        page.openSafetySettings();
        QVERIFY(!page.tipPending());
        QL_TRY_COMPARE(router.location(), u"/safetySetting"_s);
        QVERIFY(!page.onTop());
        QCOMPARE(tip.size(), 1);
    }

    // An alert opened before the tip is answered (from a notification, or by itself as a high-priority
    // alert) stands above the tip: the tip waits until the member leaves the alert, by Back or by
    // another tab.
    void safetyTipWaitsForAnOpenedAlert_data()
    {
        QTest::addColumn<bool>("highPriority");
        QTest::addColumn<bool>("leaveByTab");
        QTest::newRow("tapped alert, Back") << false << false;
        QTest::newRow("high-priority alert, Back") << true << false;
        QTest::newRow("tapped alert, home tab") << false << true;
    }
    void safetyTipWaitsForAnOpenedAlert()
    {
        QFETCH(bool, highPriority);
        QFETCH(bool, leaveByTab);
        PageRun run;
        run.home->setOrgSettings(settings());
        run.lookup->country = std::nullopt;
        ql::router::AppRouter& router = *run.home->router;
        ql::test::run(router.go(u"/home"_s));
        ql::home::HomePageState page(run.c());
        // Counts changes of onTop, so the test can see that covering and uncovering each gave one
        // signal, with no flicker between them.
        QSignalSpy onTop(&page, &ql::home::HomePageState::onTopChanged);
        page.start();
        run.push().gate.open();
        QVERIFY(page.tipPending());
        QVERIFY(page.onTop());

        ql::app::OpenOptions options;
        options.highPriority = highPriority;
        ql::test::run(run.c().read(ql::app::openMessageProvider)->open(u"m1"_s, options));
        // An opened alert lives in tab 1 of the home page, not on a page pushed above it. The page
        // must therefore look at the tab and the open message, and not only at the route stack.
        QCOMPARE(run.c().read(ql::navigation::homeTabProvider), 1);
        QVERIFY(!page.onTop());
        QVERIFY(page.tipPending());

        if (leaveByTab) {
            // The message is cleared before the tab changes. Since tab 1 without an alert already
            // counts as on top, the first call uncovers the page and the second brings no further
            // signal.
            run.c().notifier(ql::navigation::messageIdProvider)->setState(std::nullopt);
            run.c().notifier(ql::navigation::homeTabProvider)->setState(0);
        } else {
            QVERIFY(ql::navigation::returnFromOpenedAlert(run.c().read(ql::screenRefProvider), u"m1"_s));
            QCOMPARE(run.c().read(ql::navigation::homeTabProvider), 0);
        }
        QVERIFY(page.onTop());
        QVERIFY(page.tipPending());
        // One change to covered and one back, whichever way the member left the alert.
        QCOMPARE(onTop.size(), 2);

        // The inbox list without an alert does not hold the tip back.
        run.c().notifier(ql::navigation::homeTabProvider)->setState(1);
        QVERIFY(page.onTop());
    }

    void dialogTexts()
    {
        // The English texts are compared word for word. An organisation without a name must still
        // give a complete sentence, with the quotation marks and the marks around the name left
        // empty.
        const auto english = ql::lookupL10n(ql::LocaleId::parse(u"en"_s));
        QCOMPARE(ql::home::emergencyLocationMessage(*english, u"Germany"_s),
                 u"It looks like you're in Germany.\nIs this correct?"_s);
        QCOMPARE(ql::home::safetyTipMessage(*english, u"Harbour Trust"_s),
                 withIsolates(u"'[Harbour Trust]' has enabled some safety features that require your attention."_s));
        QCOMPARE(ql::home::safetyTipMessage(*english, QString()),
                 withIsolates(u"'[]' has enabled some safety features that require your attention."_s));
    }

    void sosCountdown_data()
    {
        QTest::addColumn<QList<int>>("ticks");
        QTest::addColumn<bool>("onSosPage");
        QTest::addColumn<bool>("withButton");
        QTest::addColumn<QStringList>("stackAtOnce");
        QTest::addColumn<QStringList>("callsAtOnce");
        QTest::addColumn<QStringList>("stackLater");
        QTest::addColumn<QStringList>("callsLater");
        QTest::addColumn<QStringList>("logs");
        const QStringList home {u"/home"_s};
        const QStringList sosPage {u"/home"_s, u"/safety/sos"_s};
        // The logged previous count of -2 is what the notifier holds before the first tick. Only
        // the starting count is logged here; the step to 119 closes the SOS page at once and opens
        // the custom content after the delay.
        QTest::newRow("120 to 119: page closed, content half a second later")
            << QList<int> {120, 119} << true << true << home << QStringList {}
            << QStringList {u"/home"_s, u"/safetyCustomContent"_s} << QStringList {u"event ShowCustomSOSContent"_s}
            << QStringList {u"DEBUG [sosListen]  prevCount=-2, newCount=120"_s};
        QTest::newRow("119 without a button: a warning")
            << QList<int> {120, 119} << true << false << home << QStringList {} << home << QStringList {}
            << QStringList {u"DEBUG [sosListen]  prevCount=-2, newCount=120"_s,
                            u"WARN [sosListen]  No custom button, SOS may have failed to start"_s};
        QTest::newRow("119 elsewhere: no pop")
            << QList<int> {120, 119} << false << true << QStringList {u"/home"_s, u"/about"_s} << QStringList {}
            << QStringList {u"/home"_s, u"/about"_s, u"/safetyCustomContent"_s} << QStringList {u"event ShowCustomSOSContent"_s}
            << QStringList {u"DEBUG [sosListen]  prevCount=-2, newCount=120"_s};
        // Count 0 closes the page immediately, but stopSOS follows half a second later, so it
        // stands in the later list and not in the immediate one.
        QTest::newRow("0: page closed, SOS stopped half a second later")
            << QList<int> {1, 0} << true << true << home << QStringList {} << home << QStringList {u"stopSOS"_s}
            << QStringList {u"DEBUG [sosListen]  prevCount=1, newCount=0"_s,
                            u"DEBUG [sosListen]  new count = 0, stop SOS and end session"_s};
        // At -5 the server is told at once with the ids given to hold, and the SOS page stays
        // open. Nothing more follows after the half second.
        QTest::newRow("-5: the panic ends on the server")
            << QList<int> {7, -5} << true << true << sosPage << QStringList {u"changePanic 501 STOP none archive-9"_s} << sosPage
            << QStringList {} << QStringList {u"DEBUG [sosListen]  openTok Logged out, make api end panic call"_s};
        // An ordinary countdown leaves no trace: no page change, no call and no log line.
        QTest::newRow("counting down from 4 never reaches 119") << QList<int> {4, 3, 2, 1} << true << true << sosPage
                                                                << QStringList {} << sosPage << QStringList {} << QStringList {};
    }
    void sosCountdown()
    {
        QFETCH(QList<int>, ticks);
        QFETCH(bool, onSosPage);
        QFETCH(bool, withButton);
        QFETCH(QStringList, stackAtOnce);
        QFETCH(QStringList, callsAtOnce);
        QFETCH(QStringList, stackLater);
        QFETCH(QStringList, callsLater);
        QFETCH(QStringList, logs);
        PageRun run;
        auto button = ql::test::button(u"Video SOS"_s, u"SOS"_s, false);
        // The "showContent" action carries the text that the content page must show later; its
        // title comes from the button's name.
        ql::rest::QLAction content;
        content.name = u"showContent"_s;
        content.text = u"<p>Stay calm</p>"_s;
        button.actions.append(content);
        const auto sos = run.sos();
        sos->hold(withButton ? std::optional(button) : std::nullopt, 501, u"archive-9"_s);
        run.home->showStack(onSosPage ? QStringList {u"/home"_s} : QStringList {u"/home"_s, u"/about"_s});
        // The SOS page is pushed with its button instead of being set through showStack, because
        // it needs that property. The rows for "elsewhere" put another page on top, which must not
        // be popped.
        if (onSosPage)
            ql::test::run(run.home->router->push(u"/safety/sos"_s, QVariantMap {{u"button"_s, QVariant::fromValue(button)}}));
        ql::home::HomePageState page(run.c());
        page.start();
        // Drops the registration entry made by starting the page. The gate stays shut in this
        // test, so no location, tip or refresh can be added later.
        run.calls->log.clear();
        m_sink->clear();
        // The first count starts the SOS; the page has been shown long enough before the others.
        sos->tick(ticks.first());
        run.home->run->clock.advance(4s);
        for (int count : ticks.mid(1))
            sos->tick(count);
        QCOMPARE(run.stack(), stackAtOnce);
        QCOMPARE(run.calls->log, callsAtOnce);
        // The delay is tested at its edge: after 499 ms the stack is still as it was, and one more
        // millisecond makes 500 and brings the later state.
        run.home->run->clock.advance(499ms);
        QCOMPARE(run.stack(), stackAtOnce);
        run.home->run->clock.advance(1ms);
        QCOMPARE(run.stack(), stackLater);
        // Analytics events are kept in a recorder of their own, so they are appended after the
        // fakes' calls. The comparison does not show how the two were interleaved.
        QCOMPARE(run.calls->log + m_analytics->calls, callsAtOnce + callsLater);
        QCOMPARE(debugLines(u"sosListen"_s), logs);
        if (stackLater.endsWith(u"/safetyCustomContent"_s)) {
            const QVariantMap shown = run.home->router->topProperties();
            QCOMPARE(shown.value(u"title"_s).toString(), u"Video SOS"_s);
            QCOMPARE(shown.value(u"rtfContent"_s).toString(), u"<p>Stay calm</p>"_s);
            QCOMPARE(shown.value(u"pageName"_s).toString(), u"CustomContentPage"_s);
        }
    }

    /// The SOS page of an SOS the member raised by hand stays until they can have seen it: four seconds
    /// in front, and for good while the window is away (the member leaves it). The page of an SOS they
    /// did not raise by hand (a journey whose time ran out) stays in front too: nobody may be looking.
    void sosPageClosesOnceSeen_data()
    {
        QTest::addColumn<int>("away"); // 0 in front, 1 in the tray, 2 minimised, 3 on another workspace
        QTest::addColumn<bool>("byHand");
        QTest::addColumn<QList<int>>("closedAfterMs"); // -1: still shown after ten seconds
        // The two numbers are times since the SOS was accepted: the last moment at which the page
        // must still be there, and the moment at which it must be gone.
        QTest::newRow("in front, ended within a second: closed four seconds after the start")
            << 0 << true << QList<int> {3999, 4000};
        QTest::newRow("in the tray: stays") << 1 << true << QList<int> {-1};
        QTest::newRow("minimised: stays") << 2 << true << QList<int> {-1};
        QTest::newRow("on another workspace: stays") << 3 << true << QList<int> {-1};
        QTest::newRow("in front, not raised by hand: stays") << 0 << false << QList<int> {-1};
        QTest::newRow("minimised, not raised by hand: stays") << 2 << false << QList<int> {-1};
    }
    void sosPageClosesOnceSeen()
    {
        QFETCH(int, away);
        QFETCH(bool, byHand);
        QFETCH(QList<int>, closedAfterMs);
        PageRun run;
        const auto button = ql::test::button(u"Walk home"_s, u"Chaperone"_s, true);
        run.home->showStack({u"/home"_s});
        // The journey id 77 and the button match those later passed to outcome, so the page on the
        // stack belongs to the SOS being reported.
        ql::test::run(run.home->router->push(u"/safety/sos"_s,
                                             QVariantMap {{u"button"_s, QVariant::fromValue(button)}, {u"escortlineId"_s, 77}}));
        run.placeWindow(away);
        ql::home::HomePageState page(run.c());
        page.start();
        run.calls->log.clear();
        const QStringList sosPage {u"/home"_s, u"/safety/sos"_s};
        // Acceptance starts the four seconds. Count 0 follows after 300 ms, well inside them, so
        // the page must not close with the SOS as it otherwise would.
        run.sos()->outcome(true, 77, button, byHand);
        run.home->run->clock.advance(300ms);
        run.sos()->tick(0); // no video: ended as soon as automatic check-in was handled
        QCOMPARE(run.stack(), sosPage);
        run.home->run->clock.advance(500ms);
        QCOMPARE(run.calls->log.count(u"stopSOS"_s), 1); // the SOS itself ends as before
        // A negative number marks the rows whose page has to remain; ten seconds is well past the
        // four that would close it.
        if (closedAfterMs.first() < 0) {
            run.home->run->clock.advance(10s);
            QCoreApplication::processEvents();
            QCOMPARE(run.stack(), sosPage);
            return;
        }
        // 300 ms and 500 ms have already passed, so 3999 - 800 = 3199 ms brings the time to 3999
        // ms. The next step adds the last 1 ms and reaches 4000.
        run.home->run->clock.advance(std::chrono::milliseconds(closedAfterMs.at(0) - 800));
        QCoreApplication::processEvents();
        QCOMPARE(run.stack(), sosPage);
        run.home->run->clock.advance(std::chrono::milliseconds(closedAfterMs.at(1) - closedAfterMs.at(0)));
        QL_TRY_COMPARE(run.stack(), QStringList {u"/home"_s});
    }

    /// An SOS raised or failed out of the member's sight is told: a notification while the window is
    /// away or another page is shown, and a failure's page that stays. An SOS the member did not raise by
    /// hand is told whatever the window's state: its page (again, when it was left) and a notification.
    /// A silent SOS shows nothing.
    void sosToldOutOfSight_data()
    {
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("away"); // 0 in front, 1 in the tray, 2 minimised, 3 on another workspace
        QTest::addColumn<bool>("onSosPage");
        QTest::addColumn<bool>("silent");
        QTest::addColumn<bool>("byHand");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QStringList>("stack");
        const QString active = u"SOS notification SOS / SOS is active"_s;
        const QString failed = u"SOS notification SOS / The SOS alarm failed. Your organization has not been alerted."_s;
        const QStringList sosPage {u"/home"_s, u"/safety/sos"_s};
        const QStringList about {u"/home"_s, u"/about"_s};
        const QStringList aboutThenSos {u"/home"_s, u"/about"_s, u"/safety/sos"_s};
        // The first six columns after the name are the situation and the expected notifications,
        // the last the expected stack. Reading the rows together: being out of sight or not raised
        // by hand adds a notification, a page that was left comes back for a failure or an SOS not
        // raised by hand, and silence suppresses both.
        QTest::newRow("raised, on its page in front: nothing more")
            << true << 0 << true << false << true << QStringList {} << sosPage;
        QTest::newRow("raised, another page in front: notified")
            << true << 0 << false << false << true << QStringList {active} << about;
        QTest::newRow("raised, window in the tray: notified")
            << true << 1 << true << false << true << QStringList {active} << sosPage;
        QTest::newRow("raised, minimised: notified") << true << 2 << true << false << true << QStringList {active} << sosPage;
        QTest::newRow("raised, another workspace: notified")
            << true << 3 << true << false << true << QStringList {active} << sosPage;
        QTest::newRow("failed on its page in front: the page shows it")
            << false << 0 << true << false << true << QStringList {} << sosPage;
        // With the window in front, bringing the page back is enough for a failure, so there is no
        // notification. The next row is the same failure while minimised, where both are needed.
        QTest::newRow("failed after the page was left: its page again")
            << false << 0 << false << false << true << QStringList {} << aboutThenSos;
        QTest::newRow("failed, page left, minimised: page and notification")
            << false << 2 << false << false << true << QStringList {failed} << aboutThenSos;
        QTest::newRow("failed on its page, in the tray: notified")
            << false << 1 << true << false << true << QStringList {failed} << sosPage;
        QTest::newRow("not by hand, raised on its page in front: notified")
            << true << 0 << true << false << false << QStringList {active} << sosPage;
        QTest::newRow("not by hand, raised after its page was left, in front: its page again and notified")
            << true << 0 << false << false << false << QStringList {active} << aboutThenSos;
        QTest::newRow("not by hand, failed on its page in front: notified")
            << false << 0 << true << false << false << QStringList {failed} << sosPage;
        QTest::newRow("silent, raised in the tray: nothing") << true << 1 << false << true << true << QStringList {} << about;
        QTest::newRow("silent, failed, minimised: nothing") << false << 2 << false << true << true << QStringList {} << about;
        QTest::newRow("silent, not by hand, in front: nothing") << true << 0 << false << true << false << QStringList {} << about;
    }
    void sosToldOutOfSight()
    {
        QFETCH(bool, accepted);
        QFETCH(int, away);
        QFETCH(bool, onSosPage);
        QFETCH(bool, silent);
        QFETCH(bool, byHand);
        QFETCH(QStringList, calls);
        QFETCH(QStringList, stack);
        PageRun run;
        const auto button = ql::test::button(u"Walk home"_s, u"Chaperone"_s, true);
        // Silence is a property of the running journey and not an argument of outcome, so the
        // journey has to be set up before the SOS result arrives.
        run.journey()->run(77, button, silent);
        run.home->showStack(onSosPage ? QStringList {u"/home"_s} : QStringList {u"/home"_s, u"/about"_s});
        if (onSosPage)
            ql::test::run(run.home->router->push(
                u"/safety/sos"_s, QVariantMap {{u"button"_s, QVariant::fromValue(button)}, {u"escortlineId"_s, 77}}));
        run.placeWindow(away);
        ql::home::HomePageState page(run.c());
        page.start();
        run.calls->log.clear();
        run.sos()->outcome(accepted, 77, button, byHand);
        QL_TRY_COMPARE(run.stack(), stack);
        QL_TRY_COMPARE(run.calls->log, calls);
        // Three entries occur only where the SOS page was put above "/about" by the reaction
        // itself. In the other rows the page was pushed by the test or is absent, and has no such
        // properties to check.
        if (stack.size() == 3) {
            // The page brought back only shows the SOS: it starts nothing, and keeps the journey for a retry.
            const QVariantMap shown = run.home->router->topProperties();
            QCOMPARE(shown.value(u"showOnly"_s).toBool(), true);
            QCOMPARE(shown.value(u"escortlineId"_s).toLongLong(), 77);
        }
        // Long enough for any four-second closing to have happened. The clock is held, so the wait
        // costs no real time.
        run.home->run->clock.advance(10s);
        QCoreApplication::processEvents();
        QCOMPARE(run.stack(), stack); // a failure's page stays until the member acts
    }

    /// A failed panic that may have reached the server is told as such out of sight too: "not alerted"
    /// would be untrue.
    void unconfirmedFailureToldOutOfSight()
    {
        PageRun run;
        const auto button = ql::test::button(u"Walk home"_s, u"Chaperone"_s, true);
        run.journey()->run(77, button, false);
        run.home->showStack(QStringList {u"/home"_s});
        ql::test::run(run.home->router->push(u"/safety/sos"_s,
                                             QVariantMap {{u"button"_s, QVariant::fromValue(button)}, {u"escortlineId"_s, 77}}));
        // The window is away so that the failure is told by a notification; on its page in front,
        // it would be shown there alone.
        run.placeWindow(1); // in the tray
        ql::home::HomePageState page(run.c());
        page.start();
        run.calls->log.clear();
        // The last two arguments say that the member raised it by hand and that the failure is
        // unconfirmed. Only the second differs from the ordinary failure in the tray, and it
        // changes the text.
        run.sos()->outcome(false, 77, button, true, true);
        QL_TRY_COMPARE(run.calls->log,
                       QStringList {u"SOS notification SOS / The SOS alarm could not be confirmed. Your organization may not "
                                    u"have been alerted."_s});
    }

    void journeyCountdown_data()
    {
        // The lifecycle column also carries the window's place: hundreds give the number for
        // placeWindow and the rest is the state. For example, inactive + 200 means inactive and
        // minimised, while -1 reports no state.
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("lifecycle"); // -1: none reported
        QTest::addColumn<bool>("silent");
        QTest::addColumn<bool>("onJourneyPage");
        QTest::addColumn<QStringList>("stack");
        QTest::addColumn<QStringList>("calls");
        const QStringList journeyPage {u"/home"_s, u"/safety/escortline_active"_s};
        const QStringList sosPage {u"/home"_s, u"/safety/sos"_s};
        const QString notification =
            u"notification Escortline Check In / Escortline task is running. Please enter your pin code."_s;
        QTest::newRow("45 resumed: the journey page opens")
            << 45 << int(AppLifecycleState::resumed) << false << false << journeyPage << QStringList {};
        QTest::newRow("45 none reported: the journey page opens") << 45 << -1 << false << false << journeyPage << QStringList {};
        QTest::newRow("45 resumed, page shown: nothing more")
            << 45 << int(AppLifecycleState::resumed) << false << true << journeyPage << QStringList {};
        QTest::newRow("45 paused: a notification")
            << 45 << int(AppLifecycleState::paused) << false << false << QStringList {u"/home"_s} << QStringList {notification};
        QTest::newRow("45 inactive: the journey page opens")
            << 45 << int(AppLifecycleState::inactive) << false << false << journeyPage << QStringList {};
        // A window hidden in the tray is only "inactive" on Linux: the warning still goes to a notification.
        QTest::newRow("45 inactive, window in the tray: a notification")
            << 45 << int(AppLifecycleState::inactive) + 100 << false << false << QStringList {u"/home"_s}
            << QStringList {notification};
        // Minimised, or on another workspace, the window is as far from the member as in the tray.
        QTest::newRow("45 inactive, window minimised: a notification")
            << 45 << int(AppLifecycleState::inactive) + 200 << false << false << QStringList {u"/home"_s}
            << QStringList {notification};
        QTest::newRow("45 inactive, window on another workspace: a notification")
            << 45 << int(AppLifecycleState::inactive) + 300 << false << false << QStringList {u"/home"_s}
            << QStringList {notification};
        QTest::newRow("0 resumed: the SOS page") << 0 << int(AppLifecycleState::resumed) << false << true << sosPage
                                                 << QStringList {u"event EscortlineEnd"_s, u"stopEscortline"_s};
        QTest::newRow("0 none reported: the SOS page")
            << 0 << -1 << false << false << sosPage << QStringList {u"event EscortlineEnd"_s, u"stopEscortline"_s};
        // Away from the window the SOS page is raised all the same: it is there when the window comes back.
        QTest::newRow("0 paused: the SOS page") << 0 << int(AppLifecycleState::paused) << false << true << sosPage
                                                << QStringList {u"event EscortlineEnd"_s, u"stopEscortline"_s};
        QTest::newRow("0 hidden: the SOS page") << 0 << int(AppLifecycleState::hidden) << false << false << sosPage
                                                << QStringList {u"event EscortlineEnd"_s, u"stopEscortline"_s};
        QTest::newRow("0 inactive, window minimised: the SOS page")
            << 0 << int(AppLifecycleState::inactive) + 200 << false << true << sosPage
            << QStringList {u"event EscortlineEnd"_s, u"stopEscortline"_s};
        // A silent journey starts its SOS directly and shows no page. The start has to come before
        // stopEscortline, which ends the journey that the SOS is raised for.
        QTest::newRow("0 inactive, window in the tray, silent: the SOS at once, no page")
            << 0 << int(AppLifecycleState::inactive) + 100 << true << false << QStringList {u"/home"_s}
            << QStringList {u"event EscortlineEnd"_s, u"startSOS 77 Walk home"_s, u"stopEscortline"_s};
        QTest::newRow("0 resumed, silent: the SOS at once")
            << 0 << int(AppLifecycleState::resumed) << true << true << QStringList {u"/home"_s}
            << QStringList {u"event EscortlineEnd"_s, u"startSOS 77 Walk home"_s, u"stopEscortline"_s};
    }
    void journeyCountdown()
    {
        QFETCH(int, value);
        QFETCH(int, lifecycle);
        QFETCH(bool, silent);
        QFETCH(bool, onJourneyPage);
        QFETCH(QStringList, stack);
        QFETCH(QStringList, calls);
        PageRun run;
        const auto button = ql::test::button(u"Walk home"_s, u"Chaperone"_s, true);
        const auto journey = run.journey();
        journey->run(77, button, silent, silent); // only the duress code on its page makes a journey silent
        run.home->showStack({u"/home"_s});
        if (onJourneyPage)
            ql::test::run(
                run.home->router->push(u"/safety/escortline_active"_s, QVariantMap {{u"button"_s, QVariant::fromValue(button)},
                                                                                    {u"pin"_s, u"2468"_s},
                                                                                    {u"escortlineId"_s, 77},
                                                                                    {u"interval"_s, 15}}));
        ql::home::HomePageState page(run.c());
        page.start();
        if (lifecycle >= 100) { // + 100: the main window is hidden in the tray, + 200 minimised, + 300 elsewhere
            // The place is taken out before the remainder overwrites lifecycle; the other way
            // round, the hundreds would already be lost.
            const int away = lifecycle / 100;
            lifecycle %= 100;
            run.placeWindow(away);
        }
        // Left alone for -1, so the page sees the cleared state from init() and treats it like
        // being in front.
        if (lifecycle >= 0)
            ql::setLastLifecycleState(AppLifecycleState(lifecycle));
        run.calls->log.clear();
        m_sink->clear();
        // Two ticks make the count really change to the value under test, as in 46 to 45 or 1 to
        // 0. The log line checked for 0 contains both the old and the new count.
        journey->tick(value + 1);
        journey->tick(value);
        QL_TRY_COMPARE(run.stack(), stack);
        // Takes at most the first analytics event and puts it before the fakes' calls; with no
        // event, mid gives an empty list. Further events, if there were any, would not be
        // compared.
        QCOMPARE(m_analytics->calls.mid(0, 1) + run.calls->log, calls);
        // The vibration belongs to the 45 mark itself, so it is expected in every 45 row, whether
        // the warning goes to a page or to a notification, and never at 0.
        QCOMPARE(m_sink->contains(u"DEBUG [escortlineActiveNotifier]  45 second mark, vibrate"_s), value == 45);
        if (value == 0) {
            QCOMPARE(debugLines(u"escortlineActiveNotifier"_s),
                     QStringList {u"DEBUG [escortlineActiveNotifier]  listen oldCount 1   newCount  0"_s});
            QCOMPARE(journey->isRunning(), false);
        }
        if (stack.endsWith(u"/safety/sos"_s)) // the time ran out: nothing the member did raised it
            QCOMPARE(run.home->router->topProperties().value(u"unattended"_s).toBool(), true);
    }

    /// A journey SOS the member raised on the journey page (its SOS button, the last wrong code) opens the
    /// SOS page as raised by hand; one whose time ran out, as unattended.
    void journeySosOrigin_data()
    {
        QTest::addColumn<bool>("byHand");
        QTest::newRow("raised on the journey page: by hand") << true;
        QTest::newRow("the time ran out: unattended") << false;
    }
    void journeySosOrigin()
    {
        QFETCH(bool, byHand);
        PageRun run;
        const auto button = ql::test::button(u"Walk home"_s, u"Chaperone"_s, true);
        run.journey()->run(77, button, false, byHand);
        run.home->showStack({u"/home"_s});
        ql::home::HomePageState page(run.c());
        page.start();
        // The step from 1 to 0 is the same in both rows. Only the by-hand flag given to run
        // differs, so it alone decides the "unattended" property.
        run.journey()->tick(1);
        run.journey()->tick(0);
        QL_TRY_COMPARE(run.stack(), (QStringList {u"/home"_s, u"/safety/sos"_s}));
        const QVariantMap shown = run.home->router->topProperties();
        QCOMPARE(shown.value(u"unattended"_s).toBool(), !byHand);
        QCOMPARE(shown.value(u"escortlineId"_s).toLongLong(), 77);
    }

    // The page tries to close the journey page before opening the SOS. A page that keeps refusing
    // must not hold that up for ever, so the attempts end after eleven and the journey is still
    // stopped.
    void journeyPageThatWillNotCloseIsPoppedAtMostElevenTimes()
    {
        PageRun run;
        const auto button = ql::test::button(u"Walk home"_s, u"Chaperone"_s, true);
        run.journey()->run(77, button, false);
        run.home->showStack({u"/home"_s});
        ql::test::run(
            run.home->router->push(u"/safety/escortline_active"_s, QVariantMap {{u"button"_s, QVariant::fromValue(button)},
                                                                                {u"pin"_s, u"2468"_s},
                                                                                {u"escortlineId"_s, 77},
                                                                                {u"interval"_s, 15}}));
        int asked = 0;
        // The veto is tied to the id of the top page, here the journey page just pushed, and
        // counts how often it was asked.
        run.home->router->setMayPop(run.home->router->top()->id, [&asked]() -> QCoro::Task<bool> {
            ++asked;
            co_return false;
        });
        ql::home::HomePageState page(run.c());
        page.start();
        run.journey()->tick(0);
        // Waiting for the stop shows that the reaction went past the refusals; the count is
        // checked only then, when no further attempts are expected.
        QL_TRY_VERIFY(run.calls->log.contains(u"stopEscortline"_s));
        QCOMPARE(asked, 11);
    }

    void reactionsEndWithThePage()
    {
        PageRun run;
        // Gives the SOS a panic id and an archive id, so a listener left behind would have a
        // changePanic entry to make when -5 is published below.
        run.sos()->hold(std::nullopt, 501, u"archive-9"_s);
        {
            ql::home::HomePageState page(run.c());
            page.start();
            run.push().gate.open();
            QCOMPARE(page.pushSubscriptionCount(), 1);
            // Qt emits objectNameChanged only when the name differs, so the two names in this test
            // have to be different. This first change proves that the subscription works while the
            // page lives.
            run.push().source.setObjectName(u"first"_s);
            QCOMPARE(run.calls->log.count(u"push message"_s), 1);
        }
        // Each of the three triggers below would leave an entry if its connection outlived the
        // page: changePanic for -5, stopEscortline for 0 and "push message" for the new name. The
        // list must stay empty.
        run.calls->log.clear();
        run.sos()->tick(-5);
        run.journey()->run(77, ql::test::button(u"Walk home"_s, u"Chaperone"_s, true), false);
        run.journey()->tick(0);
        run.push().source.setObjectName(u"second"_s);
        QCoreApplication::processEvents();
        QCOMPARE(run.calls->log, QStringList {});
    }
};

#include "tst_home_page.moc"

} // namespace QL_FILE_SCOPE

// Runs the class with a QCoreApplication only. That is enough because the state object is tested
// without any user interface and the window manager is a fake, so no display is needed.
QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestHomePage)
