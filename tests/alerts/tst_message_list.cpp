// The inbox against the fake member API: the requests each load sends, how answers are merged, loads in
// flight together, marking read and adding one alert.

#include "inbox_fixture.h"
#include "kit/patience.h"
#include "startup/open_message_handler.h"
#include "ui/mobile/alert/message_list.h"

#include <QTest>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
namespace json = ql::json;
using ql::alerts::MessageList;
using ql::alerts::messageListProvider;
using ql::test::alertJson;
using ql::test::alertsJson;
using ql::test::Reply;

namespace {

// Routes match on the path alone, while the full target is compared as raw bytes. That pins the
// parameter order and the encoding too: the comma between IMAGE and AUDIO has to travel as %2C.
const QByteArray kList = "/api/v2/notifications/messages";
const QByteArray kDefaultTarget = "/api/v2/notifications/messages?operation=FIND_BY_DEFAULT&time=0&attachmentType=IMAGE%2CAUDIO";

// An alert without an id still adds an entry, an empty string, so a comparison with the expected
// ids fails on it instead of passing over it.
QStringList idsOf(const QList<ql::data::MessageDetailEntityPtr>& messages)
{
    QStringList ids;
    for (const auto& message : messages)
        ids << message->id.value_or(QString());
    return ids;
}

// Narrows a route to one value of the operation parameter, which lets loads of different kinds get
// different answers on the same path.
ql::test::QueryValues operation(const QString& word)
{
    return {{u"operation"_s, word}};
}

/// Records what the inbox asks to open instead of opening it.
class RecordingOpener final : public ql::app::OpenMessageHandler {
public:
    // The list is shared with the test, so it can still be read whatever becomes of the opener.
    explicit RecordingOpener(std::shared_ptr<QStringList> opened) : m_opened(std::move(opened)) {}
    // Each call leaves one line of text, with the flags written as 1 or 0: alert p with high
    // priority gives "p priority=1 imminent=0". The co_return is what makes this body a coroutine,
    // as it awaits nothing.
    QCoro::Task<void> open(QString messageId, ql::app::OpenOptions options) override
    {
        *m_opened << u"%1 priority=%2 imminent=%3"_s.arg(messageId).arg(options.highPriority).arg(options.imminentThreat);
        co_return;
    }

private:
    std::shared_ptr<QStringList> m_opened;
};

} // namespace

class TestMessageList : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before every test function and again before every data row, so no held
    // alerts, routes or recorded requests carry over from one case to the next.
    void init()
    {
        m_run = std::make_unique<ql::test::InboxRun>();
        m_run->signIn();
    }
    // Runs after a failed case as well, so the old run is gone before init builds the next one.
    void cleanup() { m_run.reset(); }

    void startsEmptyAndShownLoading()
    {
        const auto value = container().read(messageListProvider);
        QVERIFY(value.hasData());
        QCOMPARE(*value.latest(), MessageList::initialState());
        QCOMPARE(value.latest()->toString(), u"MessageListState(messages: [], showLoading: true)"_s);
    }

    // The refresh holds b (200) and a (100). The poll then asks from the newest held time, 200,
    // and the page load from the oldest, 100, which the arrival of c (300) has not moved. Each
    // call returns just what it brought in, while the provider holds the merged list, newest
    // first.
    void eachLoadAsksFromTheHeldEnds()
    {
        server().on("GET", kList, Reply::json(200, alertsJson({alertJson(u"b"_s, 200), alertJson(u"a"_s, 100)})),
                    ql::test::FakeApiServer::PathMatch::Decoded, operation(u"FIND_BY_DEFAULT"_s));
        server().on("GET", kList, Reply::json(200, alertsJson({alertJson(u"c"_s, 300)})),
                    ql::test::FakeApiServer::PathMatch::Decoded, operation(u"FIND_NEWER_BY_TIME"_s));
        server().on("GET", kList, Reply::json(200, alertsJson({alertJson(u"z"_s, 50)})),
                    ql::test::FakeApiServer::PathMatch::Decoded, operation(u"FIND_OLDER_BY_TIME"_s));

        QCOMPARE(idsOf(ql::test::run(inbox()->refreshMessages())), QStringList({u"b"_s, u"a"_s}));
        QCOMPARE(idsOf(ql::test::run(inbox()->loadNewMessages())), QStringList({u"c"_s}));
        QCOMPARE(idsOf(ql::test::run(inbox()->loadMoreMessages())), QStringList({u"z"_s}));

        // Targets are compared in the order sent, so this checks the sequence of loads as well as
        // the time each one asked from.
        QCOMPARE(m_run->listTargets(),
                 QList<QByteArray>(
                     {kDefaultTarget,
                      "/api/v2/notifications/messages?operation=FIND_NEWER_BY_TIME&time=200&attachmentType=IMAGE%2CAUDIO",
                      "/api/v2/notifications/messages?operation=FIND_OLDER_BY_TIME&time=100&attachmentType=IMAGE%2CAUDIO"}));
        const auto value = container().read(messageListProvider);
        QVERIFY(value.hasData());
        QCOMPARE(idsOf(value.messages()), QStringList({u"c"_s, u"b"_s, u"a"_s, u"z"_s}));
        QVERIFY(value.latest()->showLoading); // the page load is shown loading
    }

    // With nothing held there is no oldest alert to page back from, so that load returns empty
    // without a request and leaves the state as it was. A poll still goes out, with time=0.
    void anEmptyInboxAsksNothingOlderAndPollsFromZero()
    {
        QVERIFY(ql::test::run(inbox()->loadMoreMessages()).isEmpty());
        QVERIFY(server().requests().isEmpty());
        QCOMPARE(*container().read(messageListProvider).latest(), MessageList::initialState());

        server().on("GET", kList, Reply::json(200, alertsJson({alertJson(u"n"_s, 9)})));
        QCOMPARE(idsOf(ql::test::run(inbox()->loadNewMessages())), QStringList({u"n"_s}));
        QCOMPARE(m_run->listTargets().last(),
                 "/api/v2/notifications/messages?operation=FIND_NEWER_BY_TIME&time=0&attachmentType=IMAGE%2CAUDIO"_ba);
        QVERIFY(!container().read(messageListProvider).latest()->showLoading); // polls are not shown loading
    }

    void anAlertWithoutCreationTimeAsksFromZero()
    {
        // The key is removed rather than left at 0, so the alert really arrives without a creation
        // time. The route is not narrowed by operation and answers both loads; last() picks out
        // the poll's target.
        json::Json timeless = alertJson(u"t"_s, 0);
        timeless.erase("createdAt");
        server().on("GET", kList, Reply::json(200, alertsJson({timeless})));
        ql::test::run(inbox()->refreshMessages());
        ql::test::run(inbox()->loadNewMessages());
        QVERIFY(m_run->listTargets().last().contains("time=0&"));
    }

    void theListStaysWhileLoadingAndAfterAFailure()
    {
        server().on("GET", kList, Reply::json(200, alertsJson({alertJson(u"a"_s, 100)})));
        ql::test::run(inbox()->refreshMessages());

        // From here the same path is held instead of answered, which keeps the second refresh in
        // its loading state for as long as the checks need.
        server().on("GET", kList, ql::test::Action::hold());
        // observe lets the load run on while the test continues. Waiting for its result here would
        // stall, as the reply is released further down.
        auto load = ql::test::observe(inbox()->refreshMessages());
        // The count covers the whole run: the first refresh, already answered, plus the held one.
        QVERIFY(server().waitForRequests(2));
        auto value = container().read(messageListProvider);
        QVERIFY(value.isLoading());
        QCOMPARE(idsOf(value.messages()), QStringList({u"a"_s}));

        server().heldReplies().first()->reply(Reply::json(400, R"({"error":{"code":99999}})"));
        QVERIFY(ql::test::spinUntil([&] { return load->done; }));
        QVERIFY(load->value->isEmpty()); // a failure gives an empty list, never a failure
        // Read again because the earlier value was taken during the load. The error now stands
        // beside the list from the first refresh, so a remains on show.
        value = container().read(messageListProvider);
        QVERIFY(value.hasError());
        QCOMPARE(idsOf(value.messages()), QStringList({u"a"_s}));
    }

    // A poll and a refresh in flight together, answered in either order: every alert once.
    void loadsInFlightTogetherNeverHoldAnAlertTwice_data()
    {
        QTest::addColumn<bool>("pollAnswersFirst");
        QTest::newRow("poll answers first") << true;
        QTest::newRow("refresh answers first") << false;
    }

    void loadsInFlightTogetherNeverHoldAnAlertTwice()
    {
        QFETCH(bool, pollAnswersFirst);
        // Alert a is held before the race starts, so the poll has a newest alert to ask from and
        // the merged result must keep a as well as the new alerts.
        server().on("GET", kList, Reply::json(200, alertsJson({alertJson(u"a"_s, 100)})));
        ql::test::run(inbox()->refreshMessages());
        server().on("GET", kList, ql::test::Action::hold());

        auto poll = ql::test::observe(inbox()->loadNewMessages());
        auto refresh = ql::test::observe(inbox()->refreshMessages());
        // Three requests: the finished refresh and the two now held.
        QVERIFY(server().waitForRequests(3));
        const auto held = server().heldReplies();
        QCOMPARE(held.size(), 2);
        // The two are told apart by their query, so the test does not depend on which request
        // reached the server first.
        const auto pollReply = held[0]->request().rawQuery.contains("FIND_NEWER") ? held[0] : held[1];
        const auto refreshReply = pollReply == held[0] ? held[1] : held[0];

        // The answers overlap in c and b on purpose. Simply appending the second one to arrive
        // would list both alerts twice.
        const QByteArray newer = alertsJson({alertJson(u"c"_s, 300), alertJson(u"b"_s, 200)});
        const QByteArray full = alertsJson({alertJson(u"c"_s, 300), alertJson(u"b"_s, 200), alertJson(u"a"_s, 100)});
        if (pollAnswersFirst) {
            pollReply->reply(Reply::json(200, newer));
            // The first load has to finish before the other reply is released, otherwise both
            // answers could be handled together and the row would no longer test its order.
            QVERIFY(ql::test::spinUntil([&] { return poll->done; }));
            refreshReply->reply(Reply::json(200, full));
        } else {
            refreshReply->reply(Reply::json(200, full));
            QVERIFY(ql::test::spinUntil([&] { return refresh->done; }));
            pollReply->reply(Reply::json(200, newer));
        }
        // Either order must end in c, b, a. What differs is the poll's own result: c and b when it
        // is answered first, nothing when the refresh has already brought them in.
        QVERIFY(ql::test::spinUntil([&] { return poll->done && refresh->done; }));
        QCOMPARE(idsOf(container().read(messageListProvider).messages()), QStringList({u"c"_s, u"b"_s, u"a"_s}));
        // Notifications follow what was added: after the refresh, the poll added nothing.
        QCOMPARE(idsOf(*poll->value), pollAnswersFirst ? QStringList({u"c"_s, u"b"_s}) : QStringList());
    }

    // Two refreshes are in flight and the later one is answered first. When the earlier answer
    // finally comes it must neither replace "new" nor be reported as added, so its load finishes
    // with an empty list.
    void anAnswerOvertakenByALaterLoadOfItsKindIsDropped()
    {
        server().on("GET", kList, ql::test::Action::hold());
        auto first = ql::test::observe(inbox()->refreshMessages());
        auto second = ql::test::observe(inbox()->refreshMessages());
        QVERIFY(server().waitForRequests(2));
        const auto held = server().heldReplies();
        held[1]->reply(Reply::json(200, alertsJson({alertJson(u"new"_s, 2)})));
        // The second refresh must be complete before the first is answered; without this wait
        // nothing would have been overtaken.
        QVERIFY(ql::test::spinUntil([&] { return second->done; }));
        held[0]->reply(Reply::json(200, alertsJson({alertJson(u"old"_s, 1)})));
        QVERIFY(ql::test::spinUntil([&] { return first->done; }));
        QVERIFY(first->value->isEmpty());
        QCOMPARE(idsOf(container().read(messageListProvider).messages()), QStringList({u"new"_s}));
    }

    void markingReadSendsOnePatchAndMarksTheHeldAlert()
    {
        server().on("GET", kList, Reply::json(200, alertsJson({alertJson(u"a"_s, 100), alertJson(u"b"_s, 90)})));
        // The answer carries the id and the read flag but not active. That active is still true
        // afterwards shows the held alert was updated, not replaced by this shorter body.
        server().on("PATCH", kList + "/b", Reply::json(200, R"({"id":"b","state":{"read":true}})"));
        ql::test::run(inbox()->refreshMessages());
        int published = 0;
        // Listening starts after the refresh, so the count covers just what marking publishes.
        auto subscription = container().listen(messageListProvider, [&](const auto&, const auto&) { ++published; });

        ql::test::run(inbox()->markMessageAsRead(u"b"_s));
        const auto patches = requestsWith("PATCH");
        // Checked before patches[0] is used, and it also rules out a repeated request.
        QCOMPARE(patches.size(), 1);
        QCOMPARE(patches[0].rawTarget, "/api/v2/notifications/messages/b?operation=MARK_AS_READ"_ba);
        QVERIFY(patches[0].body.isEmpty());
        const auto messages = container().read(messageListProvider).messages();
        QCOMPARE(messages[1]->state->read, true);
        QCOMPARE(messages[1]->state->active, true); // the other fields kept
        QCOMPARE(messages[0]->state->read, false);
        QCOMPARE(published, 1); // the same list published again, so cards redraw
    }

    // The server is told even though a load is in flight, but the held alert keeps its unread
    // state.
    void markingReadWhileLoadingLeavesTheListAlone()
    {
        server().on("GET", kList, Reply::json(200, alertsJson({alertJson(u"a"_s, 100)})));
        ql::test::run(inbox()->refreshMessages());
        server().on("GET", kList, ql::test::Action::hold());
        server().on("PATCH", kList + "/a", Reply::json(200, R"({"id":"a"})"));
        auto load = ql::test::observe(inbox()->refreshMessages());
        QVERIFY(server().waitForRequests(2));
        // Taken before the marking. The entries are pointers, so a change made to the alert in
        // place would show through this copy of the list.
        const auto held = container().read(messageListProvider).messages();
        ql::test::run(inbox()->markMessageAsRead(u"a"_s));
        QCOMPARE(requestsWith("PATCH").size(), 1);
        QCOMPARE(held[0]->state->read, false);
        // Releases the held reply so that the load ends before cleanup destroys the run it belongs
        // to.
        server().heldReplies().first()->reply(Reply::json(200, "[]"));
        QVERIFY(ql::test::spinUntil([&] { return load->done; }));
    }

    void addingOneAlert_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QStringList>("after");
        // The fetched alert has time 200, so m belongs between a (300) and b (100), not at either
        // end.
        QTest::newRow("new, placed by creation time") << u"m"_s << QStringList({u"a"_s, u"m"_s, u"b"_s});
        QTest::newRow("already held: unchanged") << u"b"_s << QStringList({u"a"_s, u"b"_s});
    }

    void addingOneAlert()
    {
        QFETCH(QString, id);
        QFETCH(QStringList, after);
        server().on("GET", kList, Reply::json(200, alertsJson({alertJson(u"a"_s, 300), alertJson(u"b"_s, 100)})));
        // The single alert is served under its own path, apart from the list, and with time 200 in
        // both rows.
        server().on("GET", kList + "/" + id.toUtf8(), Reply::json(200, json::dump(alertJson(id, 200))));
        ql::test::run(inbox()->refreshMessages());
        ql::test::run(inbox()->addMessageToList(id));
        QCOMPARE(requestsWith("GET").last().path, u"/api/v2/notifications/messages/"_s + id); // fetched either way
        QCOMPARE(idsOf(container().read(messageListProvider).messages()), after);
    }

    void aLoadOpensTheFirstUrgentUnreadAlert_data()
    {
        QTest::addColumn<QList<json::Json>>("alerts");
        QTest::addColumn<QStringList>("opened");
        // The trailing flags of alertJson are, in order, high priority, imminent threat and read;
        // the rows below set them one way or another.
        const json::Json priority = alertJson(u"p"_s, 300, {}, true);
        const json::Json imminent = alertJson(u"i"_s, 200, {}, false, true);
        QTest::newRow("priority before imminent: only the first")
            << QList<json::Json> {priority, imminent} << QStringList {u"p priority=1 imminent=0"_s};
        // The order of the answer decides, not the kind of urgency or the creation time: i (200)
        // comes first here and is opened, although p (300) is newer.
        QTest::newRow("imminent before priority: only the first")
            << QList<json::Json> {imminent, priority} << QStringList {u"i priority=0 imminent=1"_s};
        QTest::newRow("priority but read: nothing")
            << QList<json::Json> {alertJson(u"r"_s, 300, {}, true, false, true)} << QStringList {};
        QTest::newRow("plain unread: nothing") << QList<json::Json> {alertJson(u"n"_s, 300)} << QStringList {};
    }
    void aLoadOpensTheFirstUrgentUnreadAlert()
    {
        QFETCH(QList<json::Json>, alerts);
        QFETCH(QStringList, opened);
        auto recorded = std::make_shared<QStringList>();
        // Assigning alone would not do: the right-hand side is built first, so the old and the new
        // run would exist side by side for a moment.
        m_run.reset(); // one run at a time: each owns the logger
        // The opener is replaced when the run is constructed, so the one from init cannot be
        // reused. The new run has to be signed in again.
        m_run = std::make_unique<ql::test::InboxRun>(std::vector<ql::Override> {
            ql::app::openMessageProvider.overrideWith([recorded](ql::Ref&) -> std::shared_ptr<ql::app::OpenMessageHandler> {
                return std::make_shared<RecordingOpener>(recorded);
            }),
        });
        m_run->signIn();
        server().on("GET", kList, Reply::json(200, alertsJson(alerts)));
        for (const json::Json& alert : alerts)
            server().on("GET", kList + "/" + QByteArray::fromStdString(alert["id"].get<std::string>()),
                        Reply::json(200, json::dump(alert)));
        ql::test::run(inbox()->loadNewMessages());
        // Opening may finish after the load has returned, hence a comparison that retries.
        QL_TRY_COMPARE(*recorded, opened);
        // Lets pending events run once more, so a second opening, or a first one in the rows that
        // expect none, has a chance to show up before the final comparison.
        QTest::qWait(0);
        QCOMPARE(*recorded, opened); // and nothing more
    }

    // The answer arrives after logout with an alert in it. The load must still finish, yet the
    // state has to equal the initial one, so nothing from the old session comes back.
    void signOutResetsAndDropsLoadsInFlight()
    {
        server().on("GET", kList, ql::test::Action::hold());
        auto load = ql::test::observe(inbox()->refreshMessages());
        QVERIFY(server().waitForRequests(1));
        inbox()->logout();
        server().heldReplies().first()->reply(Reply::json(200, alertsJson({alertJson(u"a"_s, 1)})));
        QVERIFY(ql::test::spinUntil([&] { return load->done; }));
        QCOMPARE(*container().read(messageListProvider).latest(), MessageList::initialState());
    }

private:
    // These helpers go through m_run on each call because a test may replace the run; a reference
    // kept from before that would dangle.
    ql::ProviderContainer& container() { return m_run->container(); }
    ql::test::FakeApiServer& server() { return *m_run->server; }
    std::shared_ptr<MessageList> inbox() { return container().notifier(messageListProvider); }
    // Returns copies in the order the server recorded them, so a result does not change with later
    // requests. It may be empty, so callers that index it need to know a match exists.
    QList<ql::test::RecordedRequest> requestsWith(const QByteArray& method)
    {
        QList<ql::test::RecordedRequest> found;
        for (const auto& request : server().requests()) {
            if (request.method == method)
                found.append(request);
        }
        return found;
    }

    std::unique_ptr<ql::test::InboxRun> m_run;
};

#include "tst_message_list.moc"

} // namespace QL_FILE_SCOPE

// Stands outside the namespace because the macro defines main, hence the qualified class name. The
// guiless form creates a QCoreApplication, which gives the event loop the waits depend on without
// needing a display.
QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestMessageList)
