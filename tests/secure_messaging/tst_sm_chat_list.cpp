// The chat list's states over the chat engine and the loopback chat server, on a fixed clock: row
// titles and previews, leading avatars, last message times and badges, the segments, pull to refresh,
// a failed load with its retry, a failed unread set, and where the list's taps lead.

#include "chat_list_fixture.h"
#include "kit/isolates.h"
#include "kit/patience.h"
#include "ql_secure_messaging/routing/ql_secure_messaging_routes.h"
#include "ql_secure_messaging/view/ql_chat_list_state.h"
#include "router/router_providers.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

namespace QL_FILE_SCOPE {

using ql::test::withIsolates;
using namespace Qt::StringLiterals;
using namespace ql::sm;
using ql::test::ChatFixture;
using ql::test::ChatListRun;
using ql::test::Reply;

namespace {

QStringList channelsOf(const QLChatListViewState& page)
{
    QStringList channels;
    const QLChatListModel& rows = *page.chats();
    for (int i = 0; i < rows.rowCount(); ++i)
        channels.append(rows.data(rows.index(i), QLChatListModel::ChannelRole).toString());
    return channels;
}

QStringList stateChannels(const QLChatListViewState& page)
{
    QStringList channels;
    for (const QLConversation& conversation : page.conversations())
        channels.append(conversation.dto.channel);
    return channels;
}

QStringList idsOf(const QVariantList& users)
{
    QStringList ids;
    for (const QVariant& user : users)
        ids.append(user.toMap().value(u"id"_s).toString());
    return ids;
}

ChatUserSet usersNamed(int count)
{
    ChatUserSet users;
    for (int i = 1; i <= count; ++i)
        users.append(ChatUser {QString::number(i), u"F"_s, u"L"_s, ChatUserMetadata {true, {}}});
    return users;
}

} // namespace

class TestChatList : public QObject {
    Q_OBJECT

    std::unique_ptr<ChatListRun> m_run;

    ql::ProviderContainer& container() { return m_run->container(); }

    /// A started chat with its messages, and the page over it once its list is shown.
    std::unique_ptr<QLChatListViewState> loadedPage()
    {
        m_run = std::make_unique<ChatListRun>();
        m_run->startChat();
        m_run->loadMessages();
        auto page = std::make_unique<QLChatListViewState>(&container(), nullptr);
        [&] { QVERIFY(ChatFixture::waitFor([&] { return !page->loading(); })); }();
        return page;
    }

    template<typename State>
    std::unique_ptr<State> rowOf(const QString& channel)
    {
        auto state = std::make_unique<State>(&container(), nullptr);
        state->setChannel(channel);
        return state;
    }

    std::unique_ptr<QLChatListBadgeState> badgeOf(const QString& channel)
    {
        auto badge = std::make_unique<QLChatListBadgeState>(&container(), nullptr);
        badge->setChannel(channel);
        badge->setContextString(u"ctx-"_s + channel);
        [&] { QVERIFY(ChatFixture::waitFor([&] { return !badge->loading(); })); }();
        return badge;
    }

private slots:
    void cleanup() { m_run.reset(); }

    // The " (n)" rule and the avatars' layout on their own, for every size of chat.
    void avatarsLayout_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("shape");
        QTest::addColumn<int>("shown");
        QTest::addColumn<QString>("more");
        QTest::addColumn<QString>("title");
        QTest::newRow("nobody") << 0 << int(QLChatListAvatarsShape::none) << 0 << QString() << u"Team"_s;
        QTest::newRow("one") << 1 << int(QLChatListAvatarsShape::single) << 1 << QString() << u"Team"_s;
        QTest::newRow("two") << 2 << int(QLChatListAvatarsShape::pair) << 2 << QString() << withIsolates(u"[Team] (2)"_s);
        QTest::newRow("three") << 3 << int(QLChatListAvatarsShape::triangle) << 3 << QString() << withIsolates(u"[Team] (3)"_s);
        QTest::newRow("four: the fourth avatar")
            << 4 << int(QLChatListAvatarsShape::grid) << 4 << QString() << withIsolates(u"[Team] (4)"_s);
        QTest::newRow("five: +2") << 5 << int(QLChatListAvatarsShape::grid) << 3 << u"+2"_s << withIsolates(u"[Team] (5)"_s);
        QTest::newRow("eight: +5") << 8 << int(QLChatListAvatarsShape::grid) << 3 << u"+5"_s << withIsolates(u"[Team] (8)"_s);
    }
    void avatarsLayout()
    {
        QFETCH(int, count);
        QFETCH(int, shape);
        QFETCH(int, shown);
        QFETCH(QString, more);
        QFETCH(QString, title);
        const QLChatListAvatars avatars = chatListAvatars(usersNamed(count));
        QCOMPARE(int(avatars.shape), shape);
        QCOMPARE(avatars.shown, usersNamed(shown)); // the first ones, in the set's order
        QCOMPARE(avatars.moreText, more);
        QCOMPARE(chatListTitle(u"Team"_s, count), title);
    }

    // Each row over the engine: title, preview, avatars, time and badge.
    void rows_data()
    {
        QTest::addColumn<QString>("channel");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("preview");
        QTest::addColumn<QStringList>("avatars");
        QTest::addColumn<QString>("more");
        QTest::addColumn<QString>("time");
        QTest::addColumn<int>("badge");
        QTest::newRow("three others, unread")
            << u"team"_s << withIsolates(u"[Team] (3)"_s) << withIsolates(u"[Ann Lee]: [hello]"_s)
            << QStringList {u"1"_s, u"2"_s, u"3"_s} << QString() << u"8:15 AM"_s << 2;
        QTest::newRow("one other, own message")
            << u"duo"_s << u"Duo"_s << withIsolates(u"You: [hi]"_s) << QStringList {u"1"_s} << QString() << u"Yesterday"_s << 0;
        QTest::newRow("only failed messages") << u"failed"_s << withIsolates(u"[Failed] (2)"_s) << QString()
                                              << QStringList {u"2"_s, u"3"_s} << QString() << u"9:01 AM"_s << 2;
        QTest::newRow("eight others") << u"big"_s << withIsolates(u"[Big] (8)"_s) << withIsolates(u"[Ann Lee]: [all]"_s)
                                      << QStringList {u"1"_s, u"2"_s, u"3"_s} << u"+5"_s << u"Tuesday"_s << 0;
    }
    void rows()
    {
        QFETCH(QString, channel);
        QFETCH(QString, title);
        QFETCH(QString, preview);
        QFETCH(QStringList, avatars);
        QFETCH(QString, more);
        QFETCH(QString, time);
        QFETCH(int, badge);
        const auto page = loadedPage();
        QVERIFY(channelsOf(*page).contains(channel));

        const auto row = rowOf<QLChatListRowState>(channel);
        const auto leading = rowOf<QLChatListAvatarsState>(channel);
        QVERIFY(ChatFixture::waitFor([&] { return !leading->loading(); }));
        QCOMPARE(row->title(), title);
        QCOMPARE(row->preview(), preview);
        QCOMPARE(idsOf(leading->users()), avatars);
        QCOMPARE(leading->moreText(), more);
        QVERIFY(!leading->failed());

        const auto trailing = rowOf<QLChatListTimeState>(channel);
        QVERIFY(trailing->hasTime());
        QCOMPARE(trailing->label(), time);
        const auto count = badgeOf(channel);
        QVERIFY(!count->failed());
        QCOMPARE(count->count(), badge);
    }

    // A newer message moves its chat to the top and becomes its preview and time.
    void newerMessage()
    {
        const auto page = loadedPage();
        const auto row = rowOf<QLChatListRowState>(u"big"_s);
        const auto trailing = rowOf<QLChatListTimeState>(u"big"_s);
        const ChatUser bob {u"2"_s, u"Bob"_s, u"Ray"_s, ChatUserMetadata {true, {}}};
        m_run->history(u"big"_s, {chatTextMessage(bob, ChatListRun::localMs(0, 9, 20), u"b-2"_s, u"news"_s)});
        QLMessage message;
        message.createdAt = ChatListRun::localMs(0, 9, 20);
        container().notifier(QLChatLastMessageTimestampStateFamily(u"big"_s))->updateLastTimestamp(message);
        QCOMPARE(channelsOf(*page).first(), u"big"_s);
        QCOMPARE(row->preview(), withIsolates(u"[Bob Ray]: [news]"_s));
        QCOMPARE(trailing->label(), u"9:20 AM"_s);
    }

    // The rows change by rows, never by a reset: a newer message moves its chat up, a segment removes
    // and inserts rows.
    void listChangesByRows()
    {
        const auto page = loadedPage();
        QLChatListModel& rows = *page->chats();
        QAbstractItemModelTester tester(&rows, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy resets(&rows, &QAbstractItemModel::modelReset);
        QSignalSpy moves(&rows, &QAbstractItemModel::rowsMoved);
        QSignalSpy inserts(&rows, &QAbstractItemModel::rowsInserted);
        QSignalSpy removals(&rows, &QAbstractItemModel::rowsRemoved);
        QSignalSpy flags(page.get(), &QLChatListViewState::chatsChanged);
        QCOMPARE(channelsOf(*page), (QStringList {u"team"_s, u"duo"_s, u"failed"_s, u"quiet"_s, u"big"_s}));
        QCOMPARE(rows.roleNames().value(QLChatListModel::ContextStringRole), QByteArray("contextString"));

        QLMessage message;
        message.createdAt = ChatListRun::localMs(0, 9, 20);
        container().notifier(QLChatLastMessageTimestampStateFamily(u"big"_s))->updateLastTimestamp(message);
        // Reordered by last message time, "big" first: rows moved, none inserted or removed.
        const QStringList reordered = channelsOf(*page);
        QCOMPARE(reordered.first(), u"big"_s);
        QCOMPARE(reordered.size(), 5);
        QCOMPARE(reordered, stateChannels(*page));
        QVERIFY(!moves.isEmpty());
        QCOMPARE(inserts.size() + removals.size(), 0);
        // The same order again: nothing changes.
        const qsizetype movesBefore = moves.size();
        container().notifier(QLChatLastMessageTimestampStateFamily(u"big"_s))->updateLastTimestamp(message);
        QCOMPARE(moves.size(), movesBefore);
        QCOMPARE(flags.size(), 0); // loading and failure did not change

        page->selectSegment(1);
        QCOMPARE(channelsOf(*page), QStringList {u"inc"_s});
        page->selectSegment(0);
        QCOMPARE(channelsOf(*page), stateChannels(*page));
        QCOMPARE(channelsOf(*page).size(), 5);
        QVERIFY(!removals.isEmpty());
        QVERIFY(!inserts.isEmpty());
        QCOMPARE(rows.data(rows.index(0), QLChatListModel::ContextStringRole).toString(),
                 page->conversations().first().dto.contextString);
        QCOMPARE(resets.size(), 0);
    }

    // No last message time: no time, and the page shows no badge (the trailing column is empty),
    // though the chat has an unread message.
    void noLastMessageTime()
    {
        const auto page = loadedPage();
        m_run->history(u"quiet"_s, {}); // its one message is known only from the server's list
        const auto trailing = rowOf<QLChatListTimeState>(u"quiet"_s);
        QVERIFY(!trailing->hasTime());
        QCOMPARE(trailing->label(), QString());
        QCOMPARE(badgeOf(u"quiet"_s)->count(), 1); // what the hidden badge would count
    }

    // The label of a last message seen from now.
    void timeLabels_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<QString>("label");
        const QDateTime late(QDate(2024, 3, 15), QTime(23, 30), Qt::LocalTime);
        const QDateTime morning(QDate(2024, 3, 15), QTime(9, 30), Qt::LocalTime);
        QTest::newRow("23 h ago, previous day") << morning << morning.addSecs(-23 * 3600) << u"Yesterday"_s;
        QTest::newRow("23 h ago, same day") << late << late.addSecs(-23 * 3600) << u"12:30 AM"_s;
        // Whole days of 24 hours: the clocks went forward on 10 March.
        QTest::newRow("6 days ago") << morning << morning.addSecs(-6 * 86400) << u"Saturday"_s;
        QTest::newRow("7 days ago") << morning << morning.addSecs(-7 * 86400) << u"3/8/2024"_s;
        QTest::newRow("7 calendar days, 167 h ago") << morning << morning.addDays(-7) << u"Friday"_s;
        QTest::newRow("2 days ahead") << morning << morning.addSecs(2 * 86400) << u"3/17/2024"_s;
    }
    void timeLabels()
    {
        QFETCH(QDateTime, now);
        QFETCH(QDateTime, time);
        QFETCH(QString, label);
        const auto page = loadedPage();
        m_run->fx->fx->clock.setNow(now);
        QLMessage message;
        message.createdAt = time.toMSecsSinceEpoch();
        container().invalidate(QLChatLastMessageTimestampStateFamily(u"quiet"_s));
        container().notifier(QLChatLastMessageTimestampStateFamily(u"quiet"_s))->updateLastTimestamp(message);
        const auto trailing = rowOf<QLChatListTimeState>(u"quiet"_s);
        QCOMPARE(trailing->label(), label);
    }

    // Incidents and back: the list follows the segment, the rows keep their previews and badges.
    void segments()
    {
        const auto page = loadedPage();
        QCOMPARE(page->selectedSegment(), 0);
        QCOMPARE(channelsOf(*page), (QStringList {u"team"_s, u"duo"_s, u"failed"_s, u"quiet"_s, u"big"_s}));
        const auto before = rowOf<QLChatListRowState>(u"team"_s);

        page->selectSegment(1);
        QCOMPARE(page->selectedSegment(), 1);
        QCOMPARE(channelsOf(*page), QStringList {u"inc"_s});
        QCOMPARE(rowOf<QLChatListRowState>(u"inc"_s)->title(), u"Incident 7"_s);
        QCOMPARE(badgeOf(u"inc"_s)->count(), 1);
        // A page opened again starts from the segment the list keeps.
        QCOMPARE(QLChatListViewState(&container(), nullptr).selectedSegment(), 1);

        page->selectSegment(0);
        QCOMPARE(channelsOf(*page), (QStringList {u"team"_s, u"duo"_s, u"failed"_s, u"quiet"_s, u"big"_s}));
        const auto after = rowOf<QLChatListRowState>(u"team"_s);
        QCOMPARE(after->preview(), withIsolates(u"[Ann Lee]: [hello]"_s));
        QCOMPARE(after->preview(), before->preview());
        QCOMPARE(badgeOf(u"team"_s)->count(), 2);
        QCOMPARE(badgeOf(u"failed"_s)->count(), 2);
        page->selectSegment(5); // no such segment
        QCOMPARE(page->selectedSegment(), 0);
    }

    // Pull to refresh fetches the chats once more and keeps the segment.
    void pullToRefresh()
    {
        const auto page = loadedPage();
        page->selectSegment(1);
        const int before = m_run->requestsTo("GET", u"/api/v2/secure-chats/chats"_s);
        page->refresh();
        QVERIFY(ChatFixture::waitFor([&] { return m_run->requestsTo("GET", u"/api/v2/secure-chats/chats"_s) == before + 1; }));
        QVERIFY(ChatFixture::waitFor([&] { return !page->loading() && page->chats()->count() == 1; }));
        QCOMPARE(channelsOf(*page), QStringList {u"inc"_s});
        QCOMPARE(m_run->requestsTo("GET", u"/api/v2/secure-chats/chats"_s), before + 1);
    }

    // A failed load is shown as a failure of the right kind; the retry loads the list again.
    void failedLoadAndRetry_data()
    {
        QTest::addColumn<bool>("offline");
        QTest::newRow("server error") << false;
        QTest::newRow("no connection") << true;
    }
    void failedLoadAndRetry()
    {
        QFETCH(bool, offline);
        m_run = std::make_unique<ChatListRun>(false);
        m_run->fx->fx->clock.setAutoAdvance(true);
        m_run->fx->service.on("GET", "/api/v2/secure-chats/chats", Reply::json(500, "{}"));
        if (offline)
            m_run->fx->connectivity->report({u"none"_s});
        QLChatListViewState page(&container(), nullptr);
        QVERIFY(ChatFixture::waitFor([&] { return page.failed(); }));
        QCOMPARE(page.errorKind(), offline ? u"noConnectivity"_s : u"tryAgain"_s);
        QCOMPARE(page.chats()->count(), 0);
        const int failedGets = m_run->requestsTo("GET", u"/api/v2/secure-chats/chats"_s);
        QCOMPARE(failedGets, offline ? 0 : 3);

        m_run->fx->service.on("GET", "/api/v2/secure-chats/chats", Reply::json(200, m_run->chatsPage()));
        m_run->fx->service.on("GET", "/api/v2/secure-chats/contacts", Reply::json(200, m_run->contactsPage()));
        m_run->fx->service.on("POST", "/api/v2/secure-chats/chats/me", Reply::json(200, ChatListRun::unreadRecords()));
        if (offline)
            m_run->fx->connectivity->report({u"wifi"_s});
        page.retry();
        QVERIFY(ChatFixture::waitFor([&] { return !page.loading() && !page.failed() && page.chats()->count() > 0; }));
        QCOMPARE(page.errorKind(), QString());
        QCOMPARE(channelsOf(page), (QStringList {u"team"_s, u"duo"_s, u"failed"_s, u"quiet"_s, u"big"_s}));
        QVERIFY(m_run->requestsTo("GET", u"/api/v2/secure-chats/chats"_s) > failedGets);
    }

    // A failed unread set: the badge shows its error and logs it; the row's other parts are unaffected.
    void failedUnreadSet()
    {
        m_run = std::make_unique<ChatListRun>(false);
        m_run->fx->service.on("GET", "/api/v2/secure-chats/contacts", Reply::json(200, m_run->contactsPage()));
        m_run->fx->service.on("GET", "/api/v2/secure-chats/chats", Reply::json(200, m_run->chatsPage()));
        m_run->fx->service.on("POST", "/api/v2/secure-chats/chats/me", Reply::json(500, "{}"));
        const auto badge = badgeOf(u"team"_s);
        QVERIFY(badge->failed());
        const QStringList logged = m_run->fx->fx->log->linesAt(ql::LogLevel::Error).filter(u"[QLChatListBadge]"_s);
        QCOMPARE(logged.size(), 1);
        QVERIFY(logged.first().contains(u"qLUnreadMessageStateProvider:ctx-team"_s));
        QCOMPARE(rowOf<QLChatListRowState>(u"team"_s)->title(), withIsolates(u"[Team] (3)"_s));
    }

    // The row, the new-chat button and the gear lead to the chat, the directory in create mode and
    // the away settings of the organisation.
    void navigation()
    {
        // The program's router with the chat routes, as the desktop start-up installs it.
        m_run = std::make_unique<ChatListRun>(true, std::vector<ql::Override> {qlRouterProvider.overrideWith(
                                                        [](ql::Ref& ref) { return ref.watch(ql::router::appRouterProvider); })});
        const auto router = container().read(qlRouterProvider);
        ql::test::run(router->go(u"/chats/123"_s));
        m_run->startChat();
        QLChatListViewState page(&container(), nullptr);
        page.setOrganizationId(u"123"_s);
        QVERIFY(ChatFixture::waitFor([&] { return !page.loading(); }));

        page.openChat(0);
        QL_TRY_COMPARE(router->location(), u"/123/chat/ctx-team"_s);
        QCOMPARE(router->top()->state.extra.toMap().value(u"channel"_s).toString(), u"team"_s);
        QCOMPARE(router->top()->state.extra.toMap().value(u"appBarTitle"_s).toString(), u"Team"_s);
        ql::test::run(router->pop());
        page.openChat(99); // no such row
        page.openNewChat();
        QL_TRY_COMPARE(router->location(), u"/chat/contact/directory"_s);
        QVERIFY(!router->top()->state.extra.toMap().contains(u"conversation"_s));
        ql::test::run(router->pop());
        page.openAwaySettings();
        QL_TRY_COMPARE(router->location(), u"/chats/123/settings"_s);
        QCOMPARE(router->depth(), 2);
        QCOMPARE(router->top()->state.name, u"awayMessage"_s);
    }
};

#include "tst_sm_chat_list.moc"

} // namespace QL_FILE_SCOPE

QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestChatList)
