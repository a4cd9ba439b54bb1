// What the member must know is never replaced unseen, in a real QML engine against the fake member API
// through the program's own opener: the page of a failed SOS comes back after what opened over it; the
// thanks for a confirmation shows only while its alert is what the member sees; the undo of a poll answer
// stays with its alert across a click in the list.

#include "kernel/providers/screen_ref.h"
#include "opening_world.h"
#include "ql_localization/localization.h"
#include "ql_ui_toolkit/toast.h"
#include "ui/mobile/alert/components/message_details.h"
#include "ui/mobile/safety/safety_navigation.h"
#include "ui/mobile/safety/sos_active.h"

#include <QGuiApplication>

void qml_register_types_Quillorane_Safety();

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using ql::json::Json;
using ql::test::OpeningWorld;
using ql::test::Reply;

namespace {

const QByteArray kPanics = "/api/v2/contacts/panics";

bool onTop(OpeningWorld& world, const QString& page)
{
    return world.settled() && world.topPage() && world.topPage()->objectName() == page;
}

/// The text the SOS page on top gives for its failure; empty when it shows none.
QString failureShown(OpeningWorld& world)
{
    if (!onTop(world, u"SOSPage"_s))
        return {};
    QQuickItem* text = world.shownIn(u"SOSPage"_s, u"sosFailedText"_s);
    return text ? text->property("text").toString() : QString();
}

/// The member presses "SOS Now" on the SOS page of the organisation's SOS button; the server refuses the
/// panic (503) or its connection closes before any answer (unconfirmed). The page tells it.
void sosFails(OpeningWorld& world, bool unconfirmed)
{
    world.run->server->on("POST", kPanics,
                          unconfirmed ? ql::test::Action::close() : ql::test::Action(Reply::json(503, R"({"code":0})")));
    ql::rest::QLCustomButton button;
    button.id = 1;
    button.name = u"SOS"_s;
    button.type = u"SOS"_s;
    button.classic = true;
    ql::test::run(ql::safety::clickSOS(world.container().read(ql::screenRefProvider), button));
    QL_TRY_VERIFY(onTop(world, u"SOSPage"_s));
    QL_TRY_VERIFY(world.shownIn(u"SOSPage"_s, u"sosNowButton"_s));
    world.click(world.shownIn(u"SOSPage"_s, u"sosNowButton"_s));
    const ql::L10n& texts = ql::Localization::current();
    // An unconfirmed panic may still be open at the server: the page says so under the failure.
    const QString told =
        unconfirmed ? texts.sosAlarmUnconfirmed() + u"\n\n"_s + texts.sosAlarmMayStillBeOpen() : texts.sosAlarmFailed();
    QL_TRY_COMPARE(failureShown(world), told);
}

} // namespace

class TestToldInTurn : public QObject {
    Q_OBJECT

    ql::test::QmlTestTheme m_theme {false};

private slots:
    void initTestCase() { qml_register_types_Quillorane_Safety(); }

    /// The SOS failed (refused, or sent without an answer) and its page tells it; then an alert opens by
    /// itself: an imminent threat (the member goes Back from its window) or a high-priority alert (the
    /// member clicks another alert in the list). The failure is told again: its page is back on top.
    /// Control: a member who left the failure page by its own Back is not shown it again.
    void aFailedSosIsToldAgainAfterWhatOpenedOverIt_data()
    {
        QTest::addColumn<bool>("unconfirmed");
        QTest::addColumn<bool>("threat");
        QTest::addColumn<bool>("leftBefore");
        QTest::newRow("refused, a threat opens") << false << true << false;
        QTest::newRow("unconfirmed, a threat opens") << true << true << false;
        QTest::newRow("refused, a high-priority alert opens") << false << false << false;
        QTest::newRow("unconfirmed, a high-priority alert opens") << true << false << false;
        QTest::newRow("left by the member before a threat opens") << false << true << true;
    }
    void aFailedSosIsToldAgainAfterWhatOpenedOverIt()
    {
        QFETCH(bool, unconfirmed);
        QFETCH(bool, threat);
        QFETCH(bool, leftBefore);
        OpeningWorld world;
        // The SOS state lives as long as the home page, which listens to it for the whole session.
        const ql::Subscription sosKept = world.container().listen(ql::safety::sosActiveProvider, [](const auto&, const auto&) {});
        const Json other = ql::test::openingAlert(u"x1"_s, 500, false, false, true);
        const Json opens = ql::test::openingAlert(u"o1"_s, 2000, threat, !threat, false);
        world.serve({other}, {other, opens});
        QVERIFY(world.showInbox());
        sosFails(world, unconfirmed);
        if (QTest::currentTestFailed())
            return;
        const QString told = failureShown(world);
        if (leftBefore) {
            world.click(world.shownIn(u"SOSPage"_s, u"appBarBack"_s));
            QL_TRY_COMPARE(world.run->router->location(), u"/home"_s);
        }

        world.serveNewer({opens});
        world.poll();
        if (threat) {
            QL_TRY_COMPARE(world.emergencyShown(), u"o1"_s);
            QL_TRY_VERIFY(world.settled());
            QL_TRY_VERIFY(world.shown(u"emergencyBack"_s));
            world.click(world.shown(u"emergencyBack"_s));
        } else {
            QL_TRY_COMPARE(world.alertPageShows(), u"o1"_s);
            QCOMPARE(world.run->router->location(), u"/home"_s);
            world.clickCard(u"x1"_s);
        }
        if (leftBefore) {
            QL_TRY_COMPARE(world.run->router->location(), u"/home"_s);
            QL_TRY_VERIFY(world.settled());
            // Checks an absence: the turns of what waits have run.
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            QCOMPARE(world.run->router->location(), u"/home"_s);
            return;
        }
        QL_TRY_COMPARE(failureShown(world), told);
        QVERIFY(world.shownIn(u"SOSPage"_s, u"sosRetryButton"_s));
        QVERIFY(!world.container().read(ql::navigation::sosFailureWaitingProvider));
        // Shown again, the page started nothing: one panic only.
        QCOMPARE(world.requests("POST", QString::fromLatin1(kPanics)), 1);
    }

    /// One poll brings an imminent threat and a newer high-priority alert: the priority alert opens and
    /// the threat opens at once over it, while the member stays on it (or at once when the priority alert
    /// could not be opened). Back from the threat's window shows the priority alert again.
    void aThreatIsToldAtOnceOverANewerPriorityAlert_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("priorityFails");
        QTest::newRow("wide") << 1200 << false;
        QTest::newRow("narrow") << 440 << false;
        QTest::newRow("the priority alert fails to open") << 1200 << true;
    }
    void aThreatIsToldAtOnceOverANewerPriorityAlert()
    {
        QFETCH(int, width);
        QFETCH(bool, priorityFails);
        OpeningWorld world;
        const Json other = ql::test::openingAlert(u"x1"_s, 500, false, false, true);
        const Json threat = ql::test::openingAlert(u"t1"_s, 1000, true, false, false);
        const Json priority = ql::test::openingAlert(u"p1"_s, 2000, false, true, false);
        world.serve({other}, {other, threat, priority});
        if (priorityFails)
            world.run->server->on("GET", (ql::test::kOpeningAlerts + u"p1"_s).toUtf8(), Reply::json(500, "{}"));
        QVERIFY(world.showInbox(width));
        world.serveNewer({priority, threat});
        world.poll();
        // The member does nothing: the threat's window comes all the same.
        QL_TRY_COMPARE(world.emergencyShown(), u"t1"_s);
        QVERIFY(world.run->window->fullScreen);
        QVERIFY(world.waitingThreats().isEmpty());
        QL_TRY_COMPARE(world.readMarks(u"t1"_s), 1);
        QL_TRY_VERIFY(world.settled());
        QL_TRY_VERIFY(world.shown(u"emergencyBack"_s));
        world.click(world.shown(u"emergencyBack"_s));
        QL_TRY_VERIFY(!world.run->window->fullScreen);
        if (priorityFails) {
            QL_TRY_COMPARE(world.run->router->location(), u"/home"_s);
            QCOMPARE(world.readMarks(u"p1"_s), 0);
            return;
        }
        // The priority alert waited its turn and is what the member sees again.
        QL_TRY_COMPARE(world.alertPageShows(), u"p1"_s);
        QVERIFY(!world.container().read(ql::navigation::replacedAlertProvider).has_value());
        QCOMPARE(world.emergencyShown(), QString());
    }

    /// A confirmation whose answer comes once another alert is what the member sees (another alert
    /// clicked in the list, or a threat's window opened) shows no thanks over it; the member who stays on
    /// the alert gets it.
    void theThanksShowsOnlyWithItsAlert_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::newRow("another alert clicked") << u"click"_s;
        QTest::newRow("a threat opens") << u"threat"_s;
        QTest::newRow("the member stays on the alert") << QString();
    }
    void theThanksShowsOnlyWithItsAlert()
    {
        QFETCH(QString, meanwhile);
        OpeningWorld world;
        const Json confirm = ql::test::openingAlert(u"a1"_s, 1000, false, false, true, {{"requireConfirm", true}});
        const Json other = ql::test::openingAlert(u"b1"_s, 500, false, false, true, {{"requireConfirm", true}});
        const Json threat = ql::test::openingAlert(u"t1"_s, 2000, true, false, false);
        world.serve({confirm, other}, {confirm, other, threat});
        world.run->server->on("PATCH", (ql::test::kOpeningAlerts + u"a1"_s).toUtf8(), ql::test::Action::hold());
        QStringList toasts;
        const QObject listening; // the recording ends with the test, also when it fails
        QObject::connect(&ql::ui::Toast::instance(), &ql::ui::Toast::showRequested, &listening,
                         [&toasts](const QString& text, const QColor&) { toasts.append(text); });
        QVERIFY(world.showInbox());
        // The inbox is the communications tab of home.
        world.container().notifier(ql::navigation::homeTabProvider)->setState(1);
        // The alert's detail as the confirmation changes it, also once no page shows it.
        const ql::Subscription keepFirst =
            world.container().listen(ql::alerts::messageDetailsProvider(u"a1"_s), [](const auto&, const auto&) {});
        world.clickCard(u"a1"_s);
        QL_TRY_COMPARE(world.alertPageShows(), u"a1"_s);
        QL_TRY_VERIFY(world.shownIn(u"AlertDetailPage"_s, u"confirmButton"_s));
        world.click(world.shownIn(u"AlertDetailPage"_s, u"confirmButton"_s));
        QL_TRY_VERIFY(!world.run->server->heldReplies().isEmpty());
        if (meanwhile == u"click"_s) {
            world.clickCard(u"b1"_s);
            QL_TRY_COMPARE(world.alertPageShows(), u"b1"_s);
        } else if (meanwhile == u"threat"_s) {
            world.serveNewer({threat});
            world.poll();
            QL_TRY_COMPARE(world.emergencyShown(), u"t1"_s);
        }
        for (const auto& held : world.run->server->heldReplies())
            held->reply(Reply::json(200, R"({"id":"a1"})"));
        // The answer is in: the alert counts as confirmed wherever it shows.
        const auto confirmed = [&world] {
            const auto alert = world.container().read(ql::alerts::messageDetailsProvider(u"a1"_s)).alert;
            return alert && alert->state && alert->state->confirmed.value_or(false);
        };
        QL_TRY_VERIFY(confirmed());
        const QString thanks = ql::Localization::current().yourReplyWasSent();
        if (meanwhile.isEmpty()) {
            QL_TRY_COMPARE(toasts.count(thanks), 1);
        } else {
            // Checks an absence: the answer's steps have run.
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            QCOMPARE(toasts.count(thanks), 0);
        }
    }

    /// A poll answer chosen, another alert clicked in the list, back within the undo time: the options are
    /// still disabled and the undo bar is there again; Undo then sends nothing. Without Undo the answer
    /// goes once.
    void thePollUndoStaysWithItsAlert_data()
    {
        QTest::addColumn<bool>("undo");
        QTest::newRow("undone after coming back") << true;
        QTest::newRow("left to go") << false;
    }
    void thePollUndoStaysWithItsAlert()
    {
        QFETCH(bool, undo);
        OpeningWorld world;
        Json pollAlert = ql::test::openingAlert(u"p1"_s, 1000, false, false, true);
        pollAlert["surveys"] = Json::array(
            {{{"id", "s1"},
              {"question", "How are you?"},
              {"options", Json::array({{{"id", "o1"}, {"text", "I am safe"}}, {{"id", "o2"}, {"text", "I need help"}}})}}});
        const Json other = ql::test::openingAlert(u"x1"_s, 500, false, false, true);
        world.serve({pollAlert, other}, {pollAlert, other});
        QVERIFY(world.showInbox());
        world.clickCard(u"p1"_s);
        QL_TRY_VERIFY(world.shownIn(u"AlertDetailPage"_s, u"pollOption"_s));
        world.click(world.shownIn(u"AlertDetailPage"_s, u"pollOption"_s));
        QL_TRY_COMPARE(world.undoBarsShown(), 1);

        world.clickCard(u"x1"_s);
        QL_TRY_COMPARE(world.alertPageShows(), u"x1"_s);
        QL_TRY_COMPARE(world.undoBarsShown(), 0);
        world.clickCard(u"p1"_s);
        QL_TRY_COMPARE(world.alertPageShows(), u"p1"_s);
        QL_TRY_VERIFY(world.shownIn(u"AlertDetailPage"_s, u"pollOption"_s));
        QVERIFY(!world.shownIn(u"AlertDetailPage"_s, u"pollOption"_s)->isEnabled());
        QL_TRY_COMPARE(world.undoBarsShown(), 1);
        QQuickItem* slot = world.shownIn(u"AlertDetailPage"_s, u"inlinePollSlot"_s);
        QVERIFY(slot);
        QObject* poll = slot->property("item").value<QQuickItem*>()->property("pollState").value<QObject*>();
        QVERIFY(poll);
        QVERIFY(poll->property("undoText").toString().endsWith(u"(I am safe)"_s));
        if (undo)
            QVERIFY(QMetaObject::invokeMethod(poll, "undo"));
        world.run->clock().advance(std::chrono::seconds(3));
        if (undo) {
            QL_TRY_VERIFY(world.shownIn(u"AlertDetailPage"_s, u"pollOption"_s)->isEnabled());
            QL_TRY_COMPARE(world.undoBarsShown(), 0);
            // Checks an absence: the undo time is over.
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            QCOMPARE(world.pollAnswers(u"p1"_s), 0);
        } else {
            QL_TRY_COMPARE(world.pollAnswers(u"p1"_s), 1);
            QL_TRY_COMPARE(world.undoBarsShown(), 0);
        }
        QCOMPARE(world.pollAnswers(u"x1"_s), 0);
    }
};

#include "tst_told_in_turn.moc"

} // namespace QL_FILE_SCOPE

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QL_FILE_SCOPE::TestToldInTurn test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
