// The chat routes in the app's router (no window): names, pages, the route checks, percent-encoded
// path parameters and the chat navigation operations.

#include "sm_routes_fixture.h"

#include "kit/task_outcome.h"
#include "router/route_table.h"

#include <QtTest>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using namespace ql;
using namespace ql::sm;
using ql::test::ChatRouterRun;
using ql::test::run;

namespace {

// Converted once to a QString, so it can be compared directly with the router's topPage.
const QString kErrorPageUrl = QString::fromLatin1(router::kErrorPage);

// Takes both values from the caller, because the tests here read them back from the shown page or
// from the route's state.
QVariantMap chatExtra(const QString& channel, const QString& title)
{
    return {{u"channel"_s, channel}, {u"appBarTitle"_s, title}};
}

/// The page a chat screen is shown with: its file in the chat screens' module.
QString expectedPage(const QString& screen)
{
    // For example, QLChatListView gives
    // qrc:/qt/qml/Quillorane/SecureMessaging/view/QLChatListView.qml. Moving or renaming a
    // screen's file makes the route test fail here.
    return u"qrc:/qt/qml/Quillorane/SecureMessaging/view/"_s + screen + u".qml"_s;
}

} // namespace

// Each test function builds its own ChatRouterRun, whose router starts with /home as its one page.
// Depths in these tests count that page, so a single push gives 2.
class TestSmRoutes : public QObject {
    Q_OBJECT

private slots:
    void routesResolveByName_data()
    {
        // An invalid QVariant in the extra column means that the route is pushed without extras,
        // and properties lists the values the page must receive.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariantMap>("parameters");
        QTest::addColumn<QVariant>("extra");
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QVariantMap>("properties");

        QTest::newRow("chat") << u"chat"_s << QVariantMap {{u"organizationId"_s, u"123"_s}, {u"contextString"_s, u"ctx-a"_s}}
                              << QVariant(chatExtra(u"a"_s, u"Chat a"_s)) << u"/123/chat/ctx-a"_s << u"QLSecureMessagingView"_s
                              << QVariantMap {{u"channel"_s, u"a"_s},
                                              {u"contextString"_s, u"ctx-a"_s},
                                              {u"organizationId"_s, u"123"_s},
                                              {u"appBarTitle"_s, u"Chat a"_s}};
        // The channel "a" is in neither the parameters nor an extra: the route has to take it from
        // the cached conversation of ctx-a.
        QTest::newRow("chatDetail") << u"chatDetail"_s
                                    << QVariantMap {{u"organizationId"_s, u"123"_s}, {u"contextString"_s, u"ctx-a"_s}}
                                    << QVariant() << u"/123/chat/ctx-a/detail"_s << u"QLChatSettingsView"_s
                                    << QVariantMap {{u"contextString"_s, u"ctx-a"_s},
                                                    {u"organizationId"_s, u"123"_s},
                                                    {u"channel"_s, u"a"_s}};
        // Opened without a conversation, the directory gets an empty context string. With one it
        // gets that chat's, as directoryForAChatNamesIt checks.
        QTest::newRow("directory create") << u"directory"_s << QVariantMap() << QVariant() << u"/chat/contact/directory"_s
                                          << u"QLContactDirectoryView"_s << QVariantMap {{u"contextString"_s, u""_s}};
        QTest::newRow("chatList") << u"chatList"_s << QVariantMap {{u"organizationId"_s, u"123"_s}} << QVariant()
                                  << u"/chats/123"_s << u"QLChatListView"_s << QVariantMap {{u"organizationId"_s, u"123"_s}};
        QTest::newRow("awayMessage") << u"awayMessage"_s << QVariantMap {{u"organizationId"_s, u"123"_s}} << QVariant()
                                     << u"/chats/123/settings"_s << u"QLAwayMessageSettingsView"_s << QVariantMap();
    }

    void routesResolveByName()
    {
        QFETCH(QString, name);
        QFETCH(QVariantMap, parameters);
        QFETCH(QVariant, extra);
        QFETCH(QString, location);
        QFETCH(QString, screen);
        QFETCH(QVariantMap, properties);
        ChatRouterRun r;
        r.chat.cacheChat(u"a"_s);

        // Building the location does not navigate. Pushing by the same name and parameters must
        // then arrive at exactly this location.
        QCOMPARE(r.router->namedLocation(name, parameters), location);
        run(r.router->pushNamed(name, parameters, extra));

        QCOMPARE(r.router->location(), location);
        QCOMPARE(r.router->depth(), 2);
        QCOMPARE(r.router->top()->state.name, name);
        QCOMPARE(r.router->topPage(), expectedPage(screen));
        // Goes through the expected properties, so a page may have others as well. A missing one
        // reads as an invalid value and fails the comparison.
        const QVariantMap shown = r.router->topProperties();
        for (auto it = properties.cbegin(); it != properties.cend(); ++it)
            QCOMPARE(shown.value(it.key()), it.value());
    }

    void directoryForAChatNamesIt()
    {
        ChatRouterRun r;
        r.chat.cacheChat(u"a"_s);
        // The chat must have been cached just before, since the result of the lookup is
        // dereferenced without a check.
        const QLConversation conversation = *r.chat.cache()->getConversationByContextString(u"ctx-a"_s);
        run(RouterExtension::pushDirectory(r.router, conversation));
        QCOMPARE(r.router->location(), u"/chat/contact/directory"_s);
        QCOMPARE(r.router->topProperties().value(u"contextString"_s).toString(), u"ctx-a"_s);
        // The directory's location names no chat, so the conversation has to travel in the route's
        // state and come out unchanged.
        QCOMPARE(RouterStateX(r.router->top()->state).conversation(), conversation);
    }

    // A route whose inputs are missing shows the error page; the process goes on.
    void routeChecksShowTheErrorPage_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QVariant>("extra");
        QTest::newRow("chat without extra") << u"/123/chat/ctx-a"_s << QVariant();
        QTest::newRow("chat without channel") << u"/123/chat/ctx-a"_s << QVariant(QVariantMap {{u"appBarTitle"_s, u"T"_s}});
        QTest::newRow("chat without title") << u"/123/chat/ctx-a"_s << QVariant(QVariantMap {{u"channel"_s, u"a"_s}});
        // A value under the right key is not enough: the number 7 is not taken as a channel text.
        QTest::newRow("chat with a number as channel")
            << u"/123/chat/ctx-a"_s << QVariant(QVariantMap {{u"channel"_s, 7}, {u"appBarTitle"_s, u"T"_s}});
        QTest::newRow("detail of an uncached chat") << u"/123/chat/ctx-zzz/detail"_s << QVariant();
    }

    void routeChecksShowTheErrorPage()
    {
        QFETCH(QString, location);
        QFETCH(QVariant, extra);
        ChatRouterRun r;
        r.chat.cacheChat(u"a"_s);

        run(r.router->push(location, extra));

        // The location remains the one asked for and only the page is exchanged, so the failed
        // route is still on the stack and can be popped like another.
        QCOMPARE(r.router->location(), location);
        QCOMPARE(r.router->topPage(), kErrorPageUrl);
    }

    void pathParametersArePercentEncoded()
    {
        ChatRouterRun r;

        // The slash becomes %2F and the question mark %3F, which keeps "a/b?c" a single path
        // segment.
        QCOMPARE(r.router->namedLocation(u"chat"_s, {{u"organizationId"_s, u"DEMO"_s}, {u"contextString"_s, u"a/b?c"_s}}),
                 u"/DEMO/chat/a%2Fb%3Fc"_s);
        run(r.router->pushNamed(u"chat"_s, {{u"organizationId"_s, u"DEMO"_s}, {u"contextString"_s, u"a/b?c"_s}},
                                chatExtra(u"ch"_s, u"T"_s)));

        QCOMPARE(r.router->location(), u"/DEMO/chat/a%2Fb%3Fc"_s);
        QCOMPARE(r.router->topPage(), expectedPage(u"QLSecureMessagingView"_s));
        const RouterStateX state(r.router->top()->state);
        // The state gives back the decoded text, so callers work with the plain context string and
        // never with its encoded form.
        QCOMPARE(state.contextString(), u"a/b?c"_s);
        QCOMPARE(state.organizationId(), u"DEMO"_s);
        QCOMPARE(state.channel(), std::optional<QString>(u"ch"_s));
        QVERIFY(RouterExtension::isConversationOnCurrentRoute(*r.router, u"a/b?c"_s));
        // The encoded form is not accepted as another name of the same chat, and the last check
        // makes sure that "c", the end of the text, does not match either.
        QVERIFY(!RouterExtension::isConversationOnCurrentRoute(*r.router, u"a%2Fb%3Fc"_s));
        QVERIFY(r.handler->isCurrentRouteChatScreen(u"a/b?c"_s));
        QVERIFY(!r.handler->isCurrentRouteChatScreen(u"c"_s));
    }

    void namedLocationRefusesWhatItCannotBuild()
    {
        ChatRouterRun r;
        // Three different refusals: an unknown route name, a parameter left out, and a parameter
        // that is there but empty. An empty one would leave a segment of the path blank.
        QVERIFY_THROWS_EXCEPTION(StateError, r.router->namedLocation(u"nope"_s, {}));
        QVERIFY_THROWS_EXCEPTION(StateError, r.router->namedLocation(u"chat"_s, {{u"organizationId"_s, u"1"_s}}));
        QVERIFY_THROWS_EXCEPTION(
            StateError, r.router->namedLocation(u"chat"_s, {{u"organizationId"_s, u"1"_s}, {u"contextString"_s, u""_s}}));
    }

    // Which locations count as the chat's own screen, and which as a chat route at all.
    void screenTests_data()
    {
        // The three questions are close but not equal, so each row answers all of them for one
        // location and one context string.
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("contextString");
        QTest::addColumn<bool>("onScreen");       // isCurrentRouteChatScreen
        QTest::addColumn<bool>("chatRoute");      // isChatRoute
        QTest::addColumn<bool>("onCurrentRoute"); // isConversationOnCurrentRoute

        QTest::newRow("its chat") << u"/123/chat/ibc_123"_s << u"ibc_123"_s << true << true << true;
        // The handler counts the detail page as looking at the chat, while
        // isConversationOnCurrentRoute does not, since the context string is not the last segment
        // there.
        QTest::newRow("its detail page") << u"/123/chat/ibc_123/detail"_s << u"ibc_123"_s << true << true << false;
        // ibc_12 is the beginning of ibc_123 and must not match it, neither here nor on the detail
        // page.
        QTest::newRow("a longer context string") << u"/123/chat/ibc_123"_s << u"ibc_12"_s << false << true << false;
        QTest::newRow("detail of a longer one") << u"/123/chat/ibc_123/detail"_s << u"ibc_12"_s << false << true << false;
        QTest::newRow("another chat") << u"/123/chat/ctx-b"_s << u"ctx-a"_s << false << true << false;
        // The directory is a chat route but no chat's screen. Its last segment is "directory", so
        // isConversationOnCurrentRoute says yes to that word while the handler says no.
        QTest::newRow("the directory") << u"/chat/contact/directory"_s << u"directory"_s << false << true << true;
        QTest::newRow("the directory, another") << u"/chat/contact/directory"_s << u"ctx-a"_s << false << true << false;
        QTest::newRow("the chat list") << u"/chats/123"_s << u"123"_s << false << false << false;
        QTest::newRow("home") << u"/home"_s << u"home"_s << false << false << false;
    }

    void screenTests()
    {
        QFETCH(QString, location);
        QFETCH(QString, contextString);
        QFETCH(bool, onScreen);
        QFETCH(bool, chatRoute);
        QFETCH(bool, onCurrentRoute);
        ChatRouterRun r;
        r.chat.cacheChat(u"a"_s);

        // The extras go along for each location because the chat route needs them.
        run(r.router->push(location, chatExtra(u"c"_s, u"t"_s)));

        QCOMPARE(r.handler->isCurrentRouteChatScreen(contextString), onScreen);
        QCOMPARE(RouterExtension::isChatRoute(*r.router), chatRoute);
        QCOMPARE(RouterExtension::isConversationOnCurrentRoute(*r.router, contextString), onCurrentRoute);
    }

    void popUntilChatList_data()
    {
        QTest::addColumn<QStringList>("stack"); // pushed over "/home"
        QTest::addColumn<QString>("organizationId");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("depth");

        // From home, list, directory and chat, two pages are popped, which leaves the list on top
        // at depth 2.
        QTest::newRow("its list is stacked") << QStringList {u"/chats/123"_s, u"/chat/contact/directory"_s, u"/123/chat/ctx-a"_s}
                                             << u"123"_s << u"/chats/123"_s << 2;
        // The list of organisation 9 is not the one asked for, so it is popped as well and home is
        // left alone at depth 1.
        QTest::newRow("another organisation's list")
            << QStringList {u"/chats/9"_s, u"/123/chat/ctx-a"_s} << u"123"_s << u"/home"_s << 1;
        QTest::newRow("no list") << QStringList {u"/123/chat/ctx-a"_s} << u"123"_s << u"/home"_s << 1;
        QTest::newRow("on the list already") << QStringList {u"/chats/123"_s} << u"123"_s << u"/chats/123"_s << 2;
        // An empty organisation matches no list: even the stacked /chats/123 is popped.
        QTest::newRow("no organisation") << QStringList {u"/chats/123"_s, u"/123/chat/ctx-a"_s} << u""_s << u"/home"_s << 1;
    }

    void popUntilChatList()
    {
        QFETCH(QStringList, stack);
        QFETCH(QString, organizationId);
        QFETCH(QString, expected);
        QFETCH(int, depth);
        ChatRouterRun r;
        for (const QString& location : stack)
            run(r.router->push(location, chatExtra(u"a"_s, u"t"_s)));

        run(RouterExtension::popUntilChatList(r.router, organizationId));

        QCOMPARE(r.router->location(), expected);
        QCOMPARE(r.router->depth(), depth);
    }

    // A page that refuses to be popped ends the popping instead of being asked for ever.
    void popUntilChatListStopsAtARefusingPage()
    {
        ChatRouterRun r;
        run(r.router->push(u"/chats/123"_s));
        run(r.router->push(u"/123/chat/ctx-a"_s, chatExtra(u"a"_s, u"t"_s)));
        // Counts how often the page is asked whether it may be popped. It refuses each time, so
        // popping that merely went on until the list is on top would never end.
        int asked = 0;
        r.router->setMayPop(r.router->top()->id, [&asked]() -> QCoro::Task<bool> {
            ++asked;
            co_return false;
        });

        run(RouterExtension::popUntilChatList(r.router, u"123"_s));

        // One refusal is enough to stop, and the chat stays on top although its list lies right
        // below.
        QCOMPARE(asked, 1);
        QCOMPARE(r.router->location(), u"/123/chat/ctx-a"_s);
    }

    void navigationOperations()
    {
        ChatRouterRun r;
        r.chat.cacheChat(u"a"_s);
        QLConversation joined = *r.chat.cache()->getConversationByContextString(u"ctx-a"_s);

        run(RouterExtension::pushChatList(r.router, u"123"_s));
        QCOMPARE(r.router->location(), u"/chats/123"_s);
        run(RouterExtension::pushAwayMessageSettings(r.router, u"123"_s));
        QCOMPARE(r.router->location(), u"/chats/123/settings"_s);
        // The conversation is already joined and cached, so the page can open with its title "Chat
        // a" from the start.
        run(RouterExtension::pushChat(r.router, u"123"_s, joined, r.chat.cache(), r.chat.pubSub()));
        QCOMPARE(r.router->location(), u"/123/chat/ctx-a"_s);
        QCOMPARE(RouterStateX(r.router->top()->state).appBarTitle(), std::optional<QString>(u"Chat a"_s));
        run(RouterExtension::pushChatDetails(r.router, u"123"_s, u"ctx-a"_s));
        QCOMPARE(r.router->location(), u"/123/chat/ctx-a/detail"_s);
        // Home, chat list, away message settings, chat and chat details make five pages.
        QCOMPARE(r.router->depth(), 5);

        // A replacement takes the top page's place: the depth stays.
        joined.dto.channelName = u"Renamed"_s;
        // The new chat page takes the place of the details page. Its title comes from the
        // conversation passed in, so the changed name shows at once.
        RouterExtension::pushChatReplacement(*r.router, u"123"_s, joined);
        QCOMPARE(r.router->location(), u"/123/chat/ctx-a"_s);
        QCOMPARE(r.router->depth(), 5);
        QCOMPARE(r.router->topProperties().value(u"appBarTitle"_s).toString(), u"Renamed"_s);
        QVERIFY(run(r.router->pop()));
        // The same location as before the pop, but another page: the replacement is gone and the
        // chat pushed earlier is on top again.
        QCOMPARE(r.router->location(), u"/123/chat/ctx-a"_s);
    }
};

#include "tst_sm_routes.moc"

} // namespace QL_FILE_SCOPE

// No window is created here, so an application object without GUI support is enough.
QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestSmRoutes)
