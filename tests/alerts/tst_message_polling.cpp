// The inbox poller on the fake clock: its interval and log lines, one timer per interval, runs that load
// newer alerts and raise notifications through the digest, taps on them, and automatic opening.

#include "core/services/local_notification_service.h"
#include "core/services/notification_tap_handler.h"
#include "inbox_fixture.h"
#include "kernel/providers/screen_ref.h"
#include "router/navigation_state.h"
#include "ui/mobile/alert/message_list.h"
#include "ui/mobile/alert/message_polling.h"

#include <nlohmann/json.hpp>

#include <QTest>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
namespace json = ql::json;
using namespace std::chrono_literals;
using ql::alerts::messagePollingProvider;
using ql::test::alertJson;
using ql::test::alertsJson;
using ql::test::Reply;

namespace {

// Drives the inbox poller through a complete app container whose clock moves when a test advances
// it and whose HTTP answers come from a local fake server. A test first builds m_run, since the
// accessors at the bottom all go through it, then starts the poller and advances the clock to the
// moment a run is due. Server answers still arrive through the real event loop, so checks that
// depend on one wait for it before the clock moves on. The later checks follow new alerts from the
// poll through the inbox list and the one-second digest to the shown notification and its tap.
const QByteArray kList = "/api/v2/notifications/messages";

} // namespace

class TestMessagePolling : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this after each test function and each data row, also after a failed check, so
    // every row starts with a fresh clock, server and container. Scope guards inside a test run
    // earlier, while m_run still exists.
    void cleanup() { m_run.reset(); }

    void formatsIntervalsAsHoursMinutesSeconds_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("text");
        QTest::newRow("ten minutes") << qint64(600000) << u"0:10:00.000000"_s;
        QTest::newRow("five seconds") << qint64(5000) << u"0:00:05.000000"_s;
        // Hours are not wrapped into days: 93784005 ms is 26 h (93600000) plus 3 min (180000) plus
        // 4.005 s, and the fraction is printed with six digits.
        QTest::newRow("over a day") << qint64(93784005) << u"26:03:04.005000"_s;
    }

    void formatsIntervalsAsHoursMinutesSeconds()
    {
        QFETCH(qint64, ms);
        QFETCH(QString, text);
        QCOMPARE(ql::alerts::formatInterval(std::chrono::milliseconds(ms)), text);
    }

    void theIntervalComesFromFastPollingOrManagedValues_data()
    {
        QTest::addColumn<bool>("fast");
        QTest::addColumn<QByteArray>("managed");
        QTest::addColumn<QString>("line");
        QTest::newRow("nothing set") << false << QByteArray("{}") << u"0:10:00.000000"_s;
        // The managed value is accepted as text as well as a number; the next row covers the
        // number.
        QTest::newRow("managed text 3") << false << QByteArray(R"({"pollingIntervalMinutes":"3"})") << u"0:03:00.000000"_s;
        QTest::newRow("managed number 7") << false << QByteArray(R"({"pollingIntervalMinutes":7})") << u"0:07:00.000000"_s;
        QTest::newRow("managed 0 reads as absent")
            << false << QByteArray(R"({"pollingIntervalMinutes":0})") << u"0:10:00.000000"_s;
        // Zero and negative values fall back to the ten-minute default, so a managed setting can
        // neither stop polling nor make a timer that is due at once.
        QTest::newRow("managed negative reads as absent")
            << false << QByteArray(R"({"pollingIntervalMinutes":"-2"})") << u"0:10:00.000000"_s;
        // Both sources are set here: the 5 s of fast polling is used and the managed 3 minutes are
        // ignored.
        QTest::newRow("fast polling wins") << true << QByteArray(R"({"pollingIntervalMinutes":"3"})") << u"0:00:05.000000"_s;
    }

    void theIntervalComesFromFastPollingOrManagedValues()
    {
        QFETCH(bool, fast);
        QFETCH(QByteArray, managed);
        QFETCH(QString, line);
        m_run = std::make_unique<ql::test::InboxRun>(std::vector<ql::Override> {}, nlohmann::ordered_json::parse(managed));
        if (fast)
            ql::test::run(m_run->session->setAdvancedSettings(ql::session::AdvancedSettings {true, true}));
        // Drops what start-up and the settings change logged, because the check below compares the
        // whole log and not just one line.
        m_run->sink->clear();
        poller()->startPolling();
        // The wording, the spelling and the double space are part of the expected text, so a
        // change to the poller's log line must be made here too.
        QCOMPARE(m_run->sink->lines(), QStringList({u"INFO [Polling]  [MessagePolling] Stating Polling at interval "_s + line}));
    }

    void aSecondStartAtTheSameIntervalKeepsTheTimer()
    {
        m_run = std::make_unique<ql::test::InboxRun>();
        m_run->sink->clear();
        poller()->startPolling();
        poller()->startPolling();
        QCOMPARE(m_run->sink->count(u"Stating Polling"_s), 1);
        // Counts the sleepers waiting on the fake clock. A second timer would make this 2 and
        // double the polls, which the log count alone would not show.
        QCOMPARE(m_run->clock().pendingSleepers(), std::size_t(1));

        // Switching fast polling: stop, then start at the new interval.
        ql::test::run(m_run->session->setAdvancedSettings(ql::session::AdvancedSettings {true, true}));
        m_run->sink->clear();
        poller()->stopPolling();
        poller()->startPolling();
        QCOMPARE(m_run->sink->lines(),
                 QStringList({u"INFO [Polling]  [MessagePolling] Stopping Polling"_s,
                              u"INFO [Polling]  [MessagePolling] Stating Polling at interval 0:00:05.000000"_s}));
        QCOMPARE(poller()->interval(), std::chrono::milliseconds(5s));
    }

    void runsStartOneIntervalApartWhileSignedIn()
    {
        m_run = std::make_unique<ql::test::InboxRun>();
        server().on("GET", kList, Reply::json(200, "[]"));
        poller()->startPolling(1min);
        m_run->clock().advance(59s);
        // One second short of the interval nothing has been sent: starting the poller does not
        // poll at once.
        QCOMPARE(server().requests().size(), 0);
        m_run->clock().advance(1s); // signed out: the run ends at once
        QCOMPARE(server().requests().size(), 0);

        m_run->signIn();
        // The signed-out run still armed its successor, so signing in needs no new startPolling
        // call: the next minute sends the first request.
        m_run->clock().advance(1min);
        QVERIFY(server().waitForRequests(1));
        // With an empty inbox there is no newest alert to start from, so the poll asks from time
        // 0.
        QCOMPARE(server().requests().last().rawQuery, "operation=FIND_NEWER_BY_TIME&time=0&attachmentType=IMAGE%2CAUDIO"_ba);
        // The first run must have ended before the clock moves again, or the run due next would be
        // skipped and the second request would never come.
        QVERIFY(ql::test::spinUntil([&] { return !poller()->isRunning(); }));

        // The next run is armed when a run starts, not when it ends; a run due while the previous one
        // still waits for its answer is skipped, so a slow server never gets a pile of polls.
        server().on("GET", kList, ql::test::Action::hold());
        m_run->clock().advance(1min);
        QVERIFY(server().waitForRequests(2));
        m_run->sink->clear();
        m_run->clock().advance(1min);
        m_run->clock().advance(1min);
        // Both runs were skipped: once they say so, neither sent anything.
        QL_TRY_COMPARE(m_run->sink->count(u"[MessagePolling] Skipped a run: the previous one has not ended"_s), 2);
        QCOMPARE(server().requests().size(), 2);
        QVERIFY(poller()->isRunning());
        // Answering the held request ends the run that blocked the others. The skipped runs are
        // not made up for: the next request comes with the next interval.
        server().heldReplies().constFirst()->reply(Reply::json(200, "[]"));
        QVERIFY(ql::test::spinUntil([&] { return !poller()->isRunning(); }));
        m_run->clock().advance(1min);
        QVERIFY(server().waitForRequests(3));

        poller()->stopPolling();
        server().heldReplies().constFirst()->reply(Reply::json(200, "[]"));
        // Ten intervals pass after the stop, and the zero wait lets queued events run, so a timer
        // that had survived would show up as a fourth request.
        m_run->clock().advance(10min);
        QTest::qWait(0);
        QCOMPARE(server().requests().size(), 3);
    }

    void aPollAsksForAlertsNewerThanTheFirstHeld()
    {
        m_run = std::make_unique<ql::test::InboxRun>();
        m_run->signIn();
        // The first alert carries the newer time, 1700000000500 against 1, and that value must
        // come back as the time parameter of the poll.
        server().on("GET", kList, Reply::json(200, alertsJson({alertJson(u"a"_s, 1700000000500), alertJson(u"b"_s, 1)})));
        ql::test::run(inbox()->refreshMessages());
        // Replaces the answer for the same path, so the refresh was request 1 and the poll is
        // request 2, with nothing new to add.
        server().on("GET", kList, Reply::json(200, "[]"));
        poller()->startPolling(1min);
        m_run->clock().advance(1min);
        QVERIFY(server().waitForRequests(2));
        QCOMPARE(
            server().requests().last().rawTarget,
            "/api/v2/notifications/messages?operation=FIND_NEWER_BY_TIME&time=1700000000500&attachmentType=IMAGE%2CAUDIO"_ba);
    }

    // New alerts of one poll: one gives its own notification, several one digest.
    void notificationsOfAPoll_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("one alert") << 1;
        QTest::newRow("two alerts") << 2;
        QTest::newRow("three alerts") << 3;
    }

    void notificationsOfAPoll()
    {
        QFETCH(int, count);
        m_run = std::make_unique<ql::test::InboxRun>();
        m_run->signIn(u"acc-9"_s);
        // Connects the app's own tap handler, so the click further down leads to real navigation.
        // The guard disconnects it even when a check returns early.
        const QMetaObject::Connection handler = ql::listenToNotificationTaps(container().read(ql::screenRefProvider));
        const auto unsubscribe = qScopeGuard([&] { QObject::disconnect(handler); });
        server().clear();
        // Starts with no alert selected, so a selection found after the click can come from the
        // tap alone.
        container().notifier(ql::navigation::messageIdProvider)->setState(std::nullopt);
        QList<json::Json> alerts {alertJson(u"m1"_s, 10, u"Water main"_s)};
        // Times fall as the numbers rise: m1 has 10, m2 gets 11 - 2 = 9 and m3 gets 8, which keeps
        // the list newest first and above the two read alerts at 6 and 5.
        for (int extra = 2; extra <= count; ++extra)
            alerts.append(alertJson(u"m"_s + QString::number(extra), 11 - extra));
        alerts.append(alertJson(u"read"_s, 6, {}, false, false, true));  // read: not notified
        alerts.append(alertJson(u"urgent"_s, 5, {}, true, false, true)); // priority (and read: not opened)
        server().on("GET", kList, Reply::json(200, alertsJson(alerts)));
        poller()->startPolling(1min);
        m_run->clock().advance(1min);
        // All count + 2 alerts join the inbox, although the two read ones must not be counted in
        // the notification.
        QVERIFY(ql::test::spinUntil(
            [&] { return container().read(ql::alerts::messageListProvider).messages().size() == count + 2; }));
        QVERIFY(m_run->notifications->shown.isEmpty()); // the digest waits one second
        m_run->clock().advance(999ms);
        QVERIFY(m_run->notifications->shown.isEmpty());
        m_run->clock().advance(1ms);
        QVERIFY(ql::test::spinUntil([&] { return !m_run->notifications->shown.isEmpty(); }));
        // Gives a wrongly sent second notification a turn of the event loop to appear before the
        // count is checked.
        QTest::qWait(0);
        QCOMPARE(m_run->notifications->shown.size(), 1);
        const auto& shown = m_run->notifications->shown.first();
        if (count == 1) {
            QCOMPARE(shown.summary, u"Water main"_s);
            QCOMPARE(shown.body, u"Body of m1"_s);
        } else {
            QCOMPARE(shown.summary, u"You have %1 new messages"_s.arg(count));
            QCOMPARE(shown.body, QString());
        }
        // Actions come as pairs of key and label: "default" is the key of a click on the
        // notification itself, "Open" its label.
        QCOMPARE(shown.actions, QStringList({u"default"_s, u"Open"_s}));

        // A click hands the payload to the tap streams; the tap handler opens the inbox.
        QStringList tapped;
        // A second listener beside the tap handler, recording the raw payload the handler also
        // receives.
        const QMetaObject::Connection stream =
            ql::selectNotificationStream().subscribe([&](const QString& payload) { tapped << payload; });
        const auto unsubscribeStream = qScopeGuard([&] { QObject::disconnect(stream); });
        server().clear();
        m_run->notifications->click(1);
        QCOMPARE(tapped.size(), 1);
        const json::Json payload = json::parse(tapped.first().toUtf8());
        if (count == 1) {
            // Compared as text, so the order of the keys and the compact form count too. The
            // account is the one signed in above.
            QCOMPARE(tapped.first(), uR"({"accountId":"acc-9","messageId":"m1"})"_s);
            QVERIFY(ql::test::spinUntil([&] { return !server().requests().isEmpty(); }));
            // The tap reloads the inbox with the default query from time 0, not with the poller's
            // query for newer alerts.
            QCOMPARE(server().requests().first().rawTarget,
                     "/api/v2/notifications/messages?operation=FIND_BY_DEFAULT&time=0&attachmentType=IMAGE%2CAUDIO"_ba);
            const auto selected = container().read(ql::navigation::messageIdProvider);
            QVERIFY(selected);
            QCOMPARE(selected->messageId, u"m1"_s);
            QCOMPARE(selected->showIncident, false);
        } else {
            // A digest stands for several alerts, so its payload names none: the tap leads to
            // "/home" and leaves the selection empty.
            QCOMPARE(tapped.first(), uR"({"action":"notificationDigest"})"_s);
            QVERIFY(ql::test::spinUntil([&] { return m_run->router->location() == u"/home"_s; }));
            QVERIFY(!container().read(ql::navigation::messageIdProvider));
        }
        QVERIFY(ql::test::spinUntil([&] { return m_run->router->location() == u"/home"_s; }));
        QTest::qWait(0);
        m_run->notifications->click(1, u"other"_s); // an action button is not a tap
        QCOMPARE(tapped.size(), 1);
    }

private:
    // These helpers dereference m_run, so they may be called only after the test has created it.
    ql::ProviderContainer& container() { return m_run->container(); }
    ql::test::FakeApiServer& server() { return *m_run->server; }
    std::shared_ptr<ql::alerts::MessagePollingProvider> poller() { return container().read(messagePollingProvider); }
    std::shared_ptr<ql::alerts::MessageList> inbox() { return container().notifier(ql::alerts::messageListProvider); }

    std::unique_ptr<ql::test::InboxRun> m_run;
};

#include "tst_message_polling.moc"

} // namespace QL_FILE_SCOPE

// Runs the tests with an event loop but without a GUI application, so no display is needed. It
// stands outside the namespace because it defines main.
QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestMessagePolling)
