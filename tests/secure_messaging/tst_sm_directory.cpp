// The contact directory's state on the fake chat server: the 99-people limit with the existing
// participants counted, the name check, the selection strip, the search, creating a chat (joined five
// seconds later, then shown in place of the directory) and adding people (the earlier participants stay).

#include "directory_fixture.h"
#include "kit/isolates.h"

#include "ql_secure_messaging/view/ql_directory_state.h"

#include <QTest>

namespace QL_FILE_SCOPE {

using ql::test::withIsolates;
using namespace Qt::StringLiterals;
using namespace ql::sm;
namespace json = ql::json;
using ql::test::ChatFixture;
using ql::test::ChatScreensRun;
using ql::test::run;

namespace {

// Gives count consecutive ids starting at first: idRange(500, 3) is 500, 501, 502. A count of zero
// gives an empty list.
QList<qint64> idRange(qint64 first, int count)
{
    QList<qint64> ids;
    for (int i = 0; i < count; ++i)
        ids.append(first + i);
    return ids;
}

// Keeps the order of the rows, so comparing the result checks the order as well as who is offered.
QStringList rowIds(const QVariantList& rows)
{
    QStringList ids;
    for (const QVariant& row : rows)
        ids.append(row.toMap().value(u"id"_s).toString());
    return ids;
}

// Looks a row up by id, so the tests do not depend on how the list is sorted. An id that is not
// listed gives an empty map, whose values read as false or an empty string.
QVariantMap rowOf(const QLContactDirectoryState& state, const QString& id)
{
    for (const QVariant& row : state.rows()) {
        if (row.toMap().value(u"id"_s).toString() == id)
            return row.toMap();
    }
    return {};
}

} // namespace

// The selection limit and the merging of ids are tested on their own; the other tests put a
// QLContactDirectoryState on a running fake server. There the contacts and chats are added before
// start, and setContextString then picks the mode: an empty string creates a chat, a chat's
// context string adds people to it.
class TestDirectory : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this after each test and each data row, also when a check failed and returned
    // early. The state objects are locals of the tests, so they are gone before the container they
    // point to is destroyed here.
    void cleanup() { m_run.reset(); }

    // Ticks are refused once the existing participants and the picked people reach 99.
    void selectionLimit_data()
    {
        QTest::addColumn<QList<qint64>>("existing");
        QTest::addColumn<QList<qint64>>("ticks");
        QTest::addColumn<QList<qint64>>("selected");
        QTest::addColumn<int>("count");
        // 97 existing plus 500 and 501 make 99, so 502 is refused. The count covers existing and
        // picked people, while the selected list holds the picked ones alone.
        QTest::newRow("97 existing: two more")
            << idRange(1, 97) << QList<qint64> {500, 501, 502} << QList<qint64> {500, 501} << 99;
        // The ticks are 500 to 599. The hundredth, 599, finds the list full, which leaves 500 to
        // 598.
        QTest::newRow("none existing: 99 picked") << QList<qint64> {} << idRange(500, 100) << idRange(500, 99) << 99;
        // 7 already takes a place as an existing participant, so ticking it changes nothing; with
        // 8 the count is 1 + 1 = 2.
        QTest::newRow("existing participant cannot be picked")
            << QList<qint64> {7} << QList<qint64> {7, 8} << QList<qint64> {8} << 2;
        QTest::newRow("picked twice counts once") << QList<qint64> {} << QList<qint64> {8, 8, 9} << QList<qint64> {8, 9} << 2;
        // The limit is reached before the first tick, so the selection stays empty and the count
        // stays at 99.
        QTest::newRow("99 existing: nobody") << idRange(1, 99) << QList<qint64> {500} << QList<qint64> {} << 99;
    }

    void selectionLimit()
    {
        QFETCH(QList<qint64>, existing);
        QFETCH(QList<qint64>, ticks);
        QFETCH(QList<qint64>, selected);
        QFETCH(int, count);
        QLDirectorySelection selection;
        // The existing ids go in before the ticks, because both the free places and the refusal of
        // existing people depend on them.
        selection.setExisting(existing);
        for (qint64 id : ticks)
            selection.select(id);
        // The lists are compared element by element, so the picking order has to be kept too.
        QCOMPARE(selection.selected(), selected);
        QCOMPARE(selection.count(), count);
        // A cleared box frees a place; an existing participant cannot be cleared.
        if (!existing.isEmpty())
            QVERIFY(!selection.unselect(existing.first()));
    }

    void appendInvited_data()
    {
        QTest::addColumn<QList<qint64>>("existing");
        QTest::addColumn<QList<qint64>>("added");
        QTest::addColumn<QList<qint64>>("expected");
        QTest::newRow("appended") << QList<qint64> {1001, 1002} << QList<qint64> {5, 6} << QList<qint64> {1001, 1002, 5, 6};
        // 5 is already there and keeps its place; 6 is asked for twice and appended once, giving
        // 1001, 5, 6.
        QTest::newRow("no duplicates") << QList<qint64> {1001, 5} << QList<qint64> {5, 6, 6} << QList<qint64> {1001, 5, 6};
        QTest::newRow("none before") << QList<qint64> {} << QList<qint64> {5} << QList<qint64> {5};
    }

    void appendInvited()
    {
        QFETCH(QList<qint64>, existing);
        QFETCH(QList<qint64>, added);
        QFETCH(QList<qint64>, expected);
        QCOMPARE(appendInvitedIds(existing, added), expected);
    }

    // On the page: 97 other participants, two more ticked, the third refused (its box stays clear).
    void ninetySevenExistingTakeTwoMore()
    {
        m_run = std::make_unique<ChatScreensRun>();
        QStringList invited {u"demo2"_s};
        // The ids run from 3000 to 3098. The first 96, up to 3095, are invited and make 97 with
        // demo2, which leaves 3096, 3097 and 3098 outside the chat.
        for (int i = 0; i < 99; ++i) {
            const QString id = QString::number(3000 + i);
            m_run->chat->addContact(id, u"P"_s + id, u"Person"_s);
            if (i < 96)
                invited.append(id);
        }
        const QString big = m_run->chat->createChat(u"demo"_s, invited, u"Big"_s, u"DIRECTORY"_s, true);
        m_run->start();
        QLContactDirectoryState state(&m_run->container(), nullptr);
        // A context string that is not empty switches the state to add mode, as the next check
        // confirms.
        state.setContextString(big);
        QVERIFY(!state.createMode());
        // The participants load asynchronously. The limit and the offered rows depend on them, so
        // nothing is ticked before the count is in. The member is not counted: the 97 are the
        // invited people.
        QVERIFY(ChatFixture::waitFor([&] { return state.participantCount() == 97; }));
        // The existing participants are never offered.
        QVERIFY(!rowIds(state.rows()).contains(u"1002"_s));
        QVERIFY(!rowIds(state.rows()).contains(u"3000"_s));
        // The directory holds 99 added contacts and Dana, 100 in all; without the 97 participants
        // three remain.
        QCOMPARE(rowIds(state.rows()).size(), 3);

        // setChecked reports whether the tick was accepted. The count goes from 97 to 98 to 99,
        // and the third call has no place left.
        QVERIFY(state.setChecked(u"3096"_s, true));
        QVERIFY(state.setChecked(u"3097"_s, true));
        QVERIFY(!state.setChecked(u"3098"_s, true));
        QCOMPARE(state.participantCount(), 99);
        QCOMPARE(rowOf(state, u"3098"_s).value(u"checked"_s).toBool(), false);
        QCOMPARE(m_run->l10n().userCountLabel(state.participantCount(), state.maxPeople()), u"99/99"_s);
        // A full chat can still be submitted, and add mode asks for no name: the two picked people
        // are enough.
        QVERIFY(state.canSubmit());
    }

    // Create mode: the button needs a name and somebody picked; the name's error shows once touched.
    void createNeedsANameOnceTouched_data()
    {
        // The typed column lists the texts set one after the other; an empty error column means
        // that no error may show.
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<bool>("pick");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("canSubmit");
        // Somebody is picked and no name was ever set: the button is blocked, but no error shows
        // yet.
        QTest::newRow("untouched") << QStringList {} << true << QString() << false;
        // The last text is what counts: setting T and then an empty string leaves a touched, empty
        // name, which brings up the error.
        QTest::newRow("typed then cleared") << QStringList {u"T"_s, u""_s} << true << u"Please enter a chat name."_s << false;
        QTest::newRow("named, nobody picked") << QStringList {u"Team"_s} << false << QString() << false;
        QTest::newRow("named and picked") << QStringList {u"Team"_s} << true << QString() << true;
        // Two spaces are accepted, so the name is not trimmed before this check. Trimming it would
        // change this row.
        QTest::newRow("blanks are a name") << QStringList {u"  "_s} << true << QString() << true;
    }

    void createNeedsANameOnceTouched()
    {
        QFETCH(QStringList, typed);
        QFETCH(bool, pick);
        QFETCH(QString, error);
        QFETCH(bool, canSubmit);
        m_run = std::make_unique<ChatScreensRun>();
        m_run->start();
        QLContactDirectoryState state(&m_run->container(), nullptr);
        state.setContextString(QString());
        QVERIFY(state.createMode());
        // The member is not counted in create mode either, so the count starts at zero.
        QCOMPARE(state.participantCount(), 0);
        // With an empty list setChatName is not called at all, which is what keeps the name
        // untouched.
        for (const QString& text : typed)
            state.setChatName(text);
        if (pick)
            QVERIFY(state.setChecked(u"1002"_s, true));
        QCOMPARE(state.nameError(), error);
        QCOMPARE(state.canSubmit(), canSubmit);
    }

    // The strip lists the picked people in picking order; removing one clears that row's box.
    void stripRemovalClearsTheBox()
    {
        m_run = std::make_unique<ChatScreensRun>();
        m_run->chat->addContact(u"2001"_s, u"Ana"_s, u"Berg"_s, {u"Nurses"_s, u"Night"_s});
        m_run->start();
        QLContactDirectoryState state(&m_run->container(), nullptr);
        state.setContextString(QString());
        QVERIFY(ChatFixture::waitFor([&] { return rowIds(state.rows()).contains(u"2001"_s); }));
        // The subtitle puts each group name in brackets and joins them with a comma.
        QCOMPARE(rowOf(state, u"2001"_s).value(u"subtitle"_s).toString(), withIsolates(u"[Nurses], [Night]"_s));
        QCOMPARE(rowOf(state, u"1002"_s).value(u"title"_s).toString(), u"Dana Second"_s);
        // The member is never offered.
        QVERIFY(!rowIds(state.rows()).contains(u"1001"_s));

        // The higher id is ticked first, so a strip sorted by id instead of by picking order would
        // fail the comparison below.
        state.setChecked(u"2001"_s, true);
        state.setChecked(u"1002"_s, true);
        QStringList names;
        for (const QVariant& person : state.strip())
            names.append(person.toMap().value(u"name"_s).toString());
        QCOMPARE(names, (QStringList {u"Ana Berg"_s, u"Dana Second"_s}));

        // The removal comes from the strip, not from the row's box. The row, the strip and the
        // count must all follow it, while Dana's tick stays.
        state.removeSelected(u"2001"_s);
        QCOMPARE(rowOf(state, u"2001"_s).value(u"checked"_s).toBool(), false);
        QCOMPARE(rowOf(state, u"1002"_s).value(u"checked"_s).toBool(), true);
        QCOMPARE(state.strip().size(), 1);
        QCOMPARE(state.participantCount(), 1);
    }

    // Every change of the search text searches at once; the picked people stay picked.
    void searchOnEveryChange()
    {
        m_run = std::make_unique<ChatScreensRun>();
        m_run->chat->addContact(u"2001"_s, u"Ana"_s, u"Berg"_s, {u"Night"_s});
        m_run->chat->addContact(u"2002"_s, u"Bo"_s, u"Lund"_s);
        m_run->start();
        QLContactDirectoryState state(&m_run->container(), nullptr);
        state.setContextString(QString());
        // The three rows are Dana, who is on the fake server from the start, and the two contacts
        // added above.
        QVERIFY(ChatFixture::waitFor([&] { return state.rows().size() == 3; }));
        state.setChecked(u"2002"_s, true);

        state.search(u"n"_s);
        QVERIFY(ChatFixture::waitFor([&] { return state.rows().size() == 3; })); // Dana, Ana (Berg/Night), Lund
        // Nobody's name contains "ni"; Ana is found through her group Night. The search therefore
        // covers group names and ignores case.
        state.search(u"ni"_s);
        QVERIFY(ChatFixture::waitFor([&] { return rowIds(state.rows()) == QStringList {u"2001"_s}; }));
        // Bo was ticked before the searches and was filtered out by the previous one. His tick has
        // to come from the selection, since his row was gone in between.
        state.search(u"lund"_s);
        QVERIFY(ChatFixture::waitFor([&] { return rowIds(state.rows()) == QStringList {u"2002"_s}; }));
        QCOMPARE(rowOf(state, u"2002"_s).value(u"checked"_s).toBool(), true);
    }

    // Create: the invitation is posted, the chat joined five seconds later and shown in place of the
    // directory; the search state is dropped.
    void createPostsJoinsLaterAndReplacesTheDirectory()
    {
        m_run = std::make_unique<ChatScreensRun>();
        m_run->chat->addContact(u"2001"_s, u"Ana"_s, u"Berg"_s);
        m_run->start();
        // The chat list goes under the directory, so the final stack can show that the new chat
        // took the directory's place and left the page below alone.
        run(m_run->router->push(u"/chats/123"_s));
        run(m_run->router->push(u"/chat/contact/directory"_s));
        QLContactDirectoryState state(&m_run->container(), nullptr);
        state.setContextString(QString());
        state.setChatName(u"Night shift"_s);
        // Ana is ticked before Dana, and the posted contactIds must repeat that order: 2001, 1002.
        state.setChecked(u"2001"_s, true);
        state.setChecked(u"1002"_s, true);
        // The submit is observed rather than run to its end, because the test has to move the fake
        // clock while it is in progress.
        const auto outcome = ql::test::observe(state.runSubmit());
        QVERIFY(state.busy());

        // The request goes out asynchronously; waiting for it keeps first() below from being
        // called on an empty list.
        QVERIFY(ChatFixture::waitFor([&] { return !m_run->requests("POST", u"/secure-chats/chats/invitations"_s).isEmpty(); }));
        const json::Json body = json::parse(m_run->requests("POST", u"/secure-chats/chats/invitations"_s).first().body);
        QCOMPARE(json::dump(body.at("contactIds")), "[2001,1002]"_ba);
        QCOMPARE(QString::fromStdString(body.at("displayName").get<std::string>()), u"Night shift"_s);
        QCOMPARE(QString::fromStdString(body.at("chatType").get<std::string>()), u"DIRECTORY"_s);
        // The context string of the new chat is not known beforehand, so it is read from the last
        // chat on the fake server.
        const QString created = m_run->chat->chats().last().contextString;
        // The wait starts once the reply is in.
        QVERIFY(ChatFixture::waitFor([&] { return m_run->fx->fx->clock.pendingSleepers() > 0; }));
        // 4999 ms leave the wait one millisecond short; the next step brings the total to 5000 ms
        // and lets the join go out. Moving the clock before the wait was registered would not
        // count towards it.
        m_run->fx->fx->clock.advance(std::chrono::milliseconds(4999));
        QTest::qWait(50); // checks an absence: no join before the five seconds end
        QVERIFY(m_run->requests("PUT", u"/secure-chats/chats/"_s + created).isEmpty());
        m_run->fx->fx->clock.advance(std::chrono::milliseconds(1));
        QVERIFY(ChatFixture::waitFor([&] { return outcome->done; }));
        QVERIFY(!outcome->failure);
        // The PUT on the chat is the join, and it must go out exactly once.
        QCOMPARE(m_run->requests("PUT", u"/secure-chats/chats/"_s + created).size(), 1);
        // Three entries and no directory among them: the chat replaced it instead of being pushed
        // on top.
        QCOMPARE(m_run->stack(), (QStringList {u"/home"_s, u"/chats/123"_s, u"/123/chat/"_s + created}));
        // The typed name travels with the route, so the chat page has its title at hand.
        QCOMPARE(m_run->router->top()->state.extra.toMap().value(u"appBarTitle"_s).toString(), u"Night shift"_s);
        // In create mode the search state is keyed by the empty context string.
        QVERIFY(!m_run->container().exists(QLDirectoryChatSearchStateFamily(QString())));
        QVERIFY(!state.busy());
    }

    // Add: the invitation is patched with the chat's type and the picked ids; the stored chat keeps its
    // earlier participants and gains the new ones; the directory pops.
    void addPatchesInvitesAndKeepsEarlierParticipants()
    {
        m_run = std::make_unique<ChatScreensRun>();
        m_run->chat->addContact(u"2001"_s, u"Ana"_s, u"Berg"_s);
        m_run->chat->addContact(u"2002"_s, u"Bo"_s, u"Lund"_s);
        const QString team = m_run->chat->createChat(u"demo"_s, {u"demo2"_s}, u"Team"_s, u"DIRECTORY"_s, true);
        m_run->start();
        // The ids are copied before the add, so the expected list can be built from what was
        // stored, in its stored order.
        const QList<qint64> before = m_run->fx->cache()->getConversationByContextString(team)->dto.invitedContactIds;
        // The chat's channel is listened to, so its invitation record arrives.
        const QString channel = m_run->fx->cache()->getConversationByContextString(team)->dto.channel;
        // A subscribe with tt=0 asks for a starting point. One with another value shows that the
        // subscription is running, so a record published by the add below will be received.
        QVERIFY(ChatFixture::waitFor([&] {
            for (const auto& poll : m_run->fx->service.requestsOf(ql::test::FakePubSubService::Operation::subscribe)) {
                if (poll.path.contains(channel) && !poll.queryValues().contains(qMakePair(u"tt"_s, u"0"_s)))
                    return true;
            }
            return false;
        }));
        QVERIFY(before.contains(1002));
        // The chat lies under the directory, so popping the directory after the add shows the chat
        // again.
        m_run->pushChat(team);
        run(m_run->router->push(u"/chat/contact/directory"_s));
        QLContactDirectoryState state(&m_run->container(), nullptr);
        state.setContextString(team);
        QVERIFY(ChatFixture::waitFor([&] { return state.participantCount() == 1; }));
        // The chat has its name already, but with nobody picked there is nothing to add.
        QVERIFY(state.canSubmit() == false);
        // Bo is ticked before Ana, so the order 2002, 2001 has to carry through to the request and
        // the stored chat.
        state.setChecked(u"2002"_s, true);
        state.setChecked(u"2001"_s, true);

        // Unlike in the create test, the clock is not moved by this test: adding people has no
        // five-second wait to get through.
        run(state.runSubmit());

        const auto patches = m_run->requests("PATCH", u"/secure-chats/chats/invitations/"_s + team);
        QCOMPARE(patches.size(), 1);
        // The body is compared as bytes, so the order of the keys and ids written as numbers are
        // part of the check. The earlier participants are not sent again.
        QCOMPARE(patches.first().body, "{\"chatType\":\"DIRECTORY\",\"contactsToAdd\":[2002,2001]}"_ba);
        QList<qint64> expected = before;
        expected << 2002 << 2001;
        QCOMPARE(m_run->fx->cache()->getConversationByContextString(team)->dto.invitedContactIds, expected);
        QCOMPARE(m_run->stack(), (QStringList {u"/home"_s, u"/123/chat/"_s + team}));
        // The participants are the old and the new ones.
        const auto users = m_run->container().notifier(QLSecureMessagingUsersStateFamily(state.channel()));
        // The one participant counted above and the two added make three. While the value is still
        // loading the pointer is null and the wait goes on.
        const bool three = ChatFixture::waitFor([&] {
            const auto* value = users->state().valueOrNull();
            return value && value->size() == 3;
        });
        QVERIFY(three);
    }

    // A refused create or add is logged and not shown; the directory closes without opening a chat.
    void refusedActionIsLoggedAndCloses_data()
    {
        QTest::addColumn<bool>("create");
        QTest::newRow("create") << true;
        QTest::newRow("add") << false;
    }

    void refusedActionIsLoggedAndCloses()
    {
        QFETCH(bool, create);
        m_run = std::make_unique<ChatScreensRun>();
        // The team chat starts with nobody invited, so Dana can be picked in add mode as well.
        const QString team = m_run->chat->createChat(u"demo"_s, {}, u"Team"_s, u"DIRECTORY"_s, true);
        m_run->start();
        // Both endpoints answer 500, and the mode decides which one is called. The paths here
        // carry the /api/v2 prefix, which requests() in the other tests leaves out.
        m_run->fx->service.on("POST", "/api/v2/secure-chats/chats/invitations", ql::test::Reply::json(500, "{}"));
        m_run->fx->service.on("PATCH", "/api/v2/secure-chats/chats/invitations/" + team.toUtf8(),
                              ql::test::Reply::json(500, "{}"));
        run(m_run->router->push(u"/chats/123"_s));
        run(m_run->router->push(u"/chat/contact/directory"_s));
        QLContactDirectoryState state(&m_run->container(), nullptr);
        state.setContextString(create ? QString() : team);
        state.setChatName(u"Team 2"_s);
        QVERIFY(state.setChecked(u"1002"_s, true));

        // The outcome is kept so that its failure can be checked: a refused request must not come
        // out of runSubmit as a failure.
        const auto outcome = ql::test::runToEnd(state.runSubmit());

        QVERIFY(!outcome->failure);
        // Exactly one error line must carry both the view's tag and the phrase, which is the same
        // for create and add.
        QCOMPARE(m_run->fx->fx->log->linesAt(ql::LogLevel::Error)
                     .filter(u"[QLContactDirectoryView]"_s)
                     .filter(u"add or create"_s)
                     .size(),
                 1);
        QCOMPARE(m_run->stack(), (QStringList {u"/home"_s, u"/chats/123"_s}));
        if (!create)
            QVERIFY(!m_run->fx->cache()->getConversationByContextString(team)->dto.invitedContactIds.contains(1002));
    }

    // Cancel drops the search state (the next opening starts from every contact) and pops.
    void cancelDropsTheSearchAndPops()
    {
        m_run = std::make_unique<ChatScreensRun>();
        m_run->chat->addContact(u"2001"_s, u"Ana"_s, u"Berg"_s);
        m_run->start();
        run(m_run->router->push(u"/chat/contact/directory"_s));
        {
            // The block ends the first state's life before the second one is made, as closing and
            // reopening the page would.
            QLContactDirectoryState state(&m_run->container(), nullptr);
            state.setContextString(QString());
            // The search is run on the shared search state itself, under the empty key of create
            // mode, and the directory state must follow it.
            run(m_run->container().notifier(QLDirectoryChatSearchStateFamily(QString()))->searchWithTerm(u"berg"_s));
            QVERIFY(ChatFixture::waitFor([&] { return state.rows().size() == 1; }));
            state.cancel();
            // The pop is not finished when cancel returns, so the depth is polled; a depth of 1
            // leaves the home page alone.
            QVERIFY(ChatFixture::waitFor([&] { return m_run->router->depth() == 1; }));
            QVERIFY(!m_run->container().exists(QLDirectoryChatSearchStateFamily(QString())));
        }
        QLContactDirectoryState again(&m_run->container(), nullptr);
        again.setContextString(QString());
        // Dana and Ana are both back. There is no wait here: the full list must be there as soon
        // as the context string is set.
        QCOMPARE(again.rows().size(), 2);
    }

private:
    // Holds the fake server, the container and the router of the current test. It stays null in
    // the tests that need no server.
    std::unique_ptr<ChatScreensRun> m_run;
};

#include "tst_sm_directory.moc"

} // namespace QL_FILE_SCOPE

// Runs with a core application: the tests need an event loop for their waits, but no window. The
// macro defines main, so it has to stand outside the namespace.
QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestDirectory)
