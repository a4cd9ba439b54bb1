// An alert that opens by itself over work in progress, in a real QML engine against the fake member API:
// the app's page stack follows the router (the inbox page standing for the home page), the inbox's load
// of newer alerts opens the alert through the program's own opener, and the member's clicks go to the
// window. A reply sheet open on one alert never survives another alert's opening, nor sends to it; every
// imminent threat of a poll, and one replaced by a newer, gets its emergency window in turn.

#include "opening_world.h"

#include <QGuiApplication>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using ql::test::OpeningWorld;
using ql::test::Reply;

namespace {

const QString kMessages = ql::test::kOpeningAlerts;

ql::json::Json alert(const QString& id, qint64 createdAt, bool threat, bool priority, bool read, ql::json::Json setting)
{
    return ql::test::openingAlert(id, createdAt, threat, priority, read, std::move(setting));
}

/// The alert that asks for a reply, read and open in the inbox.
ql::json::Json replyWanted()
{
    return alert(u"a1"_s, 1000, false, false, true, {{"requestComment", true}});
}

/// The inbox shows `a1`, whose reply sheet is open with a draft typed in it.
void draftOnTheFirstAlert(OpeningWorld& world)
{
    QVERIFY(world.show());
    ql::test::run(world.run->router->go(u"/home"_s));
    ql::test::run(world.container().notifier(ql::alerts::messageListProvider)->refreshMessages());
    world.container()
        .notifier(ql::navigation::messageIdProvider)
        ->setState(ql::navigation::MessageId {u"a1"_s, std::nullopt, false, std::nullopt});
    QL_TRY_VERIFY(world.slotItem(u"replyButtonSlot"_s));
    world.click(world.slotItem(u"replyButtonSlot"_s));
    QL_TRY_VERIFY(world.shown(u"replyComment"_s));
    QL_TRY_VERIFY(world.shown(u"replyComment"_s)->property("editor").value<QQuickItem*>()->hasActiveFocus());
    ql::test::typeText(world.window.get(), u"On my way"_s);
    QCOMPARE(world.shown(u"replyComment"_s)->property("text").toString(), u"On my way"_s);
    QCOMPARE(world.sheetsShown(), 1);
}

} // namespace

class TestOpeningOverWork : public QObject {
    Q_OBJECT

    ql::test::QmlTestTheme m_theme {false};

private slots:
    /// A reply sheet open on `a1` with a draft, then `b1` opens by itself: as an imminent threat (the
    /// emergency window over the inbox, the sheet's page still beneath it) or as a high-priority alert
    /// (the same alert page now showing `b1`). No sheet of `a1` stays on screen, the first click on
    /// Confirm confirms `b1`, and no reply is sent unless `b1`'s own sheet is opened, empty, and sent.
    /// Control: with nothing opening, the same sheet sends the draft to `a1`.
    void anAlertOpensByItselfOverWorkInProgress_data()
    {
        QTest::addColumn<QString>("opens"); // "threat", "priority" or "" (nothing)
        QTest::addColumn<bool>("asksForReply");
        QTest::newRow("an imminent threat") << u"threat"_s << false;
        QTest::newRow("an imminent threat that asks for a reply") << u"threat"_s << true;
        QTest::newRow("a high-priority alert") << u"priority"_s << false;
        QTest::newRow("a high-priority alert that asks for a reply") << u"priority"_s << true;
        QTest::newRow("nothing opens: the draft goes to its alert") << QString() << false;
    }
    void anAlertOpensByItselfOverWorkInProgress()
    {
        QFETCH(QString, opens);
        QFETCH(bool, asksForReply);
        OpeningWorld world;
        ql::json::Json setting = {{"requireConfirm", true}};
        if (asksForReply)
            setting["requestComment"] = true;
        const ql::json::Json second = alert(u"b1"_s, 2000, opens == u"threat"_s, true, false, setting);
        world.serve({replyWanted()}, {replyWanted(), second});
        draftOnTheFirstAlert(world);
        if (QTest::currentTestFailed())
            return;

        if (opens.isEmpty()) {
            world.click(world.shown(u"Auto_Button_send-message"_s));
            QL_TRY_COMPARE(world.replies(u"a1"_s), 1);
            QCOMPARE(world.replyBody(u"a1"_s), QByteArray(R"({"body":"On my way"})"));
            QL_TRY_COMPARE(world.sheetsShown(), 0);
            return;
        }

        world.run->server->on("GET", "/api/v2/notifications/messages", Reply::json(200, ql::test::alertsJson({second})));
        world.poll();
        if (opens == u"threat"_s) {
            QL_TRY_COMPARE(world.emergencyShown(), u"b1"_s);
        } else {
            QL_TRY_VERIFY(world.shown(u"AlertDetailPage"_s)
                          && world.shown(u"AlertDetailPage"_s)->property("messageId").toString() == u"b1"_s);
        }
        QCOMPARE(world.sheetsShown(), 0);
        QVERIFY(!world.shown(u"replyComment"_s));

        // The first click on Confirm confirms the alert shown.
        QL_TRY_VERIFY(world.settled());
        QL_TRY_VERIFY(world.shown(u"confirmButton"_s));
        world.click(world.shown(u"confirmButton"_s));
        QL_TRY_COMPARE(world.confirmations(u"b1"_s), 1);
        QCOMPARE(world.confirmations(u"a1"_s), 0);
        QCOMPARE(world.replies(u"a1"_s), 0);
        QCOMPARE(world.replies(u"b1"_s), 0);

        if (!asksForReply)
            return;
        // Its own reply: a sheet of its own, without the other alert's draft, sent to it.
        QQuickItem* replyButton = opens == u"threat"_s ? world.shown(u"Auto_Button_respond-message"_s)
                                                       : world.shown(u"replyButtonSlot"_s)->property("item").value<QQuickItem*>();
        QVERIFY(replyButton);
        world.click(replyButton);
        QL_TRY_VERIFY(world.shown(u"replyComment"_s));
        QCOMPARE(world.shown(u"replyComment"_s)->property("text").toString(), QString());
        QL_TRY_VERIFY(world.shown(u"replyComment"_s)->property("editor").value<QQuickItem*>()->hasActiveFocus());
        ql::test::typeText(world.window.get(), u"Safe"_s);
        world.click(world.shown(u"Auto_Button_send-message"_s));
        QL_TRY_COMPARE(world.replies(u"b1"_s), 1);
        QCOMPARE(world.replyBody(u"b1"_s), QByteArray(R"({"body":"Safe"})"));
        QCOMPARE(world.replies(u"a1"_s), 0);
    }

    /// Imminent threats each get their emergency window, newest first: two brought by one poll, or one
    /// whose window a newer one replaced at the next poll (already marked read by its window). Leaving a
    /// window opens the next; leaving the last one stays home.
    void everyImminentThreatIsShownInTurn_data()
    {
        QTest::addColumn<bool>("inOnePoll");
        QTest::newRow("two in one poll") << true;
        QTest::newRow("one replaced by a newer at the next poll") << false;
    }
    void everyImminentThreatIsShownInTurn()
    {
        QFETCH(bool, inOnePoll);
        OpeningWorld world;
        const ql::json::Json older = alert(u"t1"_s, 1000, true, false, false, ql::json::Json::object());
        const ql::json::Json newer = alert(u"t2"_s, 2000, true, false, false, ql::json::Json::object());
        // The older one's detail as read: its own window marked it (or the member read it elsewhere).
        ql::json::Json olderRead = older;
        olderRead["state"]["read"] = !inOnePoll;
        world.serve({}, {olderRead, newer});
        QVERIFY(world.show());
        ql::test::run(world.run->router->go(u"/home"_s));
        if (inOnePoll) {
            world.run->server->on("GET", "/api/v2/notifications/messages",
                                  Reply::json(200, ql::test::alertsJson({newer, older})));
            world.poll();
        } else {
            world.run->server->on("GET", "/api/v2/notifications/messages", Reply::json(200, ql::test::alertsJson({older})));
            world.poll();
            QL_TRY_COMPARE(world.emergencyShown(), u"t1"_s);
            world.run->server->on("GET", "/api/v2/notifications/messages", Reply::json(200, ql::test::alertsJson({newer})));
            world.poll();
        }
        QL_TRY_COMPARE(world.emergencyShown(), u"t2"_s);
        QL_TRY_VERIFY(world.settled());
        QL_TRY_VERIFY(world.shown(u"emergencyBack"_s));
        world.click(world.shown(u"emergencyBack"_s));
        QL_TRY_COMPARE(world.emergencyShown(), u"t1"_s);
        QVERIFY(world.run->window->fullScreen);
        QL_TRY_VERIFY(world.settled());
        QL_TRY_VERIFY(world.shown(u"emergencyBack"_s));
        world.click(world.shown(u"emergencyBack"_s));
        QL_TRY_COMPARE(world.run->router->location(), u"/home"_s);
        QL_TRY_VERIFY(!world.run->window->fullScreen);
        QVERIFY(world.container().read(ql::navigation::waitingThreatsProvider).isEmpty());
        // Each window marked its threat read once per opening.
        QCOMPARE(world.requests("PATCH", kMessages + u"t2"_s, "operation=MARK_AS_READ"), 1);
        QL_TRY_COMPARE(world.requests("PATCH", kMessages + u"t1"_s, "operation=MARK_AS_READ"), inOnePoll ? 1 : 2);
    }
};

#include "tst_opening_over_work.moc"

} // namespace QL_FILE_SCOPE

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QL_FILE_SCOPE::TestOpeningOverWork test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
