// Desktop notifications over D-Bus: the notification client against a fake notification service on a
// private bus started by the test, then the digest on the fake clock.

#include "kit/fake_clock.h"
#include "kit/fake_notification_daemon.h"
#include "kit/task_outcome.h"
#include "platform/notifications/notification_server.h"
#include "ql_notification/local_notifications_client.h"
#include "utils/notification_digest.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QProcess>
#include <QTest>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using ql::platform::FreedesktopNotificationServer;

namespace {

// The arguments go in the order of the ActionInvoked signal, notification id first and then action
// key. The message carries no sender of its own, so the connection that sends it decides whether
// it comes from the service or from a stranger.
QDBusMessage actionSignal(uint id, const QString& key)
{
    QDBusMessage signal = QDBusMessage::createSignal(FreedesktopNotificationServer::kPath,
                                                     FreedesktopNotificationServer::kInterface, u"ActionInvoked"_s);
    signal << id << key;
    return signal;
}

} // namespace

class TestDesktopNotifications : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // --nofork keeps the bus as the direct child of m_daemon, so terminate() reaches it later,
        // and --print-address writes the address to the output that is read below.
        m_daemon.start(u"dbus-daemon"_s, {u"--session"_s, u"--nofork"_s, u"--nopidfile"_s, u"--print-address"_s});
        // QSKIP in initTestCase skips the whole class, so a machine without dbus-daemon reports no
        // failures.
        if (!m_daemon.waitForStarted())
            QSKIP("dbus-daemon is not available");
        // Waiting for a complete line matters because readLine() could otherwise return only part
        // of the address.
        QVERIFY(ql::test::spinUntil([&] { return m_daemon.canReadLine(); }));
        m_address = QString::fromUtf8(m_daemon.readLine().trimmed());
        QVERIFY(!m_address.isEmpty());
    }

    void cleanupTestCase()
    {
        // Qt keeps bus connections in a process-wide table by name, so they outlive the tests that
        // opened them and are closed by name here, before the bus ends.
        QDBusConnection::disconnectFromBus(u"service"_s);
        QDBusConnection::disconnectFromBus(u"client"_s);
        QDBusConnection::disconnectFromBus(u"stranger"_s);
        m_daemon.terminate();
        m_daemon.waitForFinished();
    }

    void init()
    {
        // connectToBus returns the open connection when the name is already known, so every test
        // after the first registers its new fake on the same "service" connection.
        m_service = std::make_unique<ql::test::FakeNotificationDaemon>(QDBusConnection::connectToBus(m_address, u"service"_s));
        QVERIFY(m_service->registered());
    }

    // The old fake has to go here: the assignment in init() builds the new one before it would
    // destroy the old, and the two would then meet on one connection.
    void cleanup() { m_service.reset(); }

    void showsAndReportsTapsWithThePayload()
    {
        auto server = std::make_shared<FreedesktopNotificationServer>(QDBusConnection::connectToBus(m_address, u"client"_s));
        ql::notification::LocalNotificationsClient client(server, [] { return u"Open"_s; });
        QList<ql::notification::NotificationResponse> taps;
        client.initialize([&](const auto& response) { taps.append(response); });

        ql::test::run(client.show(7, u"Water main"_s, std::nullopt, uR"({"messageId":"m1"})"_s));
        QCOMPARE(m_service->calls.size(), 1);
        QCOMPARE(m_service->calls[0].appName, u"Quillorane"_s);
        // Zero asks the service for a new notification; an id there names the one to replace.
        QCOMPARE(m_service->calls[0].replacesId, 0u);
        QCOMPARE(m_service->calls[0].summary, u"Water main"_s);
        QCOMPARE(m_service->calls[0].body, QString());
        // Actions travel as a flat list of key and label pairs, here the key "default" with the
        // label from the client's callback.
        QCOMPARE(m_service->calls[0].actions, QStringList({u"default"_s, u"Open"_s}));

        // The same app id again replaces the shown notification.
        ql::test::run(client.show(7, u"Water main, update"_s, u"Body"_s, uR"({"messageId":"m2"})"_s));
        // 41 is the service's id for the first notification; the client has to remember that its
        // own id 7 stands for it.
        QCOMPARE(m_service->calls[1].replacesId, 41u);

        // The signal names 41, yet the tap must carry 7, the payload of the latest show, and an
        // empty action id for the "default" key.
        QDBusConnection(u"service"_s).send(actionSignal(41, u"default"_s));
        QVERIFY(ql::test::spinUntil([&] { return !taps.isEmpty(); }));
        QCOMPARE(taps[0].id, 7);
        QCOMPARE(taps[0].actionId, QString());
        QCOMPARE(taps[0].payload, uR"({"messageId":"m2"})"_s);

        // A notification of another program, and a signal sent by a connection that does not own the
        // service, are not taps.
        QDBusConnection(u"service"_s).send(actionSignal(999, u"default"_s));
        QDBusConnection stranger = QDBusConnection::connectToBus(m_address, u"stranger"_s);
        stranger.send(actionSignal(41, u"default"_s));
        QDBusConnection(u"service"_s).send(actionSignal(41, u"later"_s)); // a marker that comes after both
        // Had either of the two foreign signals counted, the second tap would have an empty
        // actionId instead of "later".
        QVERIFY(ql::test::spinUntil([&] { return taps.size() == 2; }));
        QCOMPARE(taps[1].actionId, u"later"_s);
    }

    void aMissingServiceFailsTheCaller()
    {
        m_service->unregister();
        FreedesktopNotificationServer server(QDBusConnection::connectToBus(m_address, u"client"_s));
        const auto outcome = ql::test::runToEnd(server.notify({}));
        QVERIFY(outcome->done);
        QVERIFY(outcome->failure);
        // No connection was opened under this name, so the object is disconnected and the call
        // fails without any bus.
        FreedesktopNotificationServer offline(QDBusConnection(u"nowhere"_s));
        QVERIFY(ql::test::runToEnd(offline.notify({}))->failure);
    }

    // Calls within one second of each other merge; the last call's actions run one second after it.
    void theDigestMergesBursts_data()
    {
        QTest::addColumn<QList<int>>("gapsMs");
        QTest::addColumn<QString>("shown");
        QTest::newRow("one call") << QList<int> {0} << u"single 0"_s;
        QTest::newRow("three calls") << QList<int> {0, 10, 10} << u"digest 3"_s;
        // The calls come at 0, 900, 1800 and 2700 ms. Each restarts the second, so the digest of
        // four runs at 3700 ms.
        QTest::newRow("0.9 s apart keep postponing") << QList<int> {0, 900, 900, 900} << u"digest 4"_s;
        // A gap of exactly 1000 ms already separates: the first action runs while the clock
        // advances, before the second call is made.
        QTest::newRow("more than a second apart") << QList<int> {0, 1000} << u"single 0,single 1"_s;
    }

    void theDigestMergesBursts()
    {
        QFETCH(QList<int>, gapsMs);
        QFETCH(QString, shown);
        ql::test::FakeClock clock;
        ql::DesktopNotificationDigestProvider digest(clock);
        QStringList runs;
        for (int i = 0; i < gapsMs.size(); ++i) {
            clock.advance(std::chrono::milliseconds(gapsMs[i]));
            digest.tryConsolidateNotifications([&runs, i] { runs << u"single "_s + QString::number(i); },
                                               [&runs](int count) { runs << u"digest "_s + QString::number(count); });
        }
        clock.advance(999ms);
        // The commas in the expected text count the runs before the last: none for "digest 3", one
        // for "single 0,single 1".
        QCOMPARE(runs.size(), shown.count(u',')); // the last burst still waits
        clock.advance(1ms);
        QCOMPARE(runs.join(u','), shown);
        QCOMPARE(digest.pendingCount(), 0);
    }

private:
    QProcess m_daemon;
    QString m_address;
    std::unique_ptr<ql::test::FakeNotificationDaemon> m_service;
};

#include "tst_desktop_notifications.moc"

} // namespace QL_FILE_SCOPE

QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestDesktopNotifications)
