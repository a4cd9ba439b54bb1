/*
 * Scripts a loopback server, a router and a chat container in one fixed order, then gives tests
 * the conversation's view state and ways to read back the result. startChat has to run first,
 * because it creates m_fx, which the other methods dereference. After it, openView builds a view
 * on that container, settle waits out the requests, and badge, content and shown read the
 * providers of the same chat. The free functions read the server's own messages on the "-utility"
 * channel, so they report what was really published.
 */
#pragma once

// The conversation screen's run: one chat engine signed in as contact 456 with the directory chat "b"
// (context "ctx-b") loaded from the loopback server with its unread ids, the peer 789 ("Olga Other")
// cached, the screens' own failed-message sheet and a router showing "/" with "/chat" on top.

#include "chat_fixture.h"
#include "ql_secure_messaging/ql_chat_user_provider.h"
#include "ql_secure_messaging/ql_secure_messaging_cache.h"
#include "ql_secure_messaging/routing/ql_secure_messaging_routes.h"
#include "ql_secure_messaging/state/ql_content_state.h"
#include "ql_secure_messaging/view/ql_conversation_sheet.h"
#include "ql_secure_messaging/view/ql_conversation_view.h"

#include <QTest>

namespace ql::test {

using namespace Qt::StringLiterals;
using namespace ql::sm;

// The server replies and the PUT path below spell "b", "ctx-b" and 789 as literals, so a change to
// these constants must be made there too.
inline const QString kConvChannel = u"b"_s;
inline const QString kConvContext = u"ctx-b"_s;
inline const QString kConvPeer = u"789"_s;

inline QByteArray conversationJoinReply(const json::Json& cipher)
{
    return json::dump(
        json::Json {{"channelName", "Chat b"},
                    {"contextString", "ctx-b"},
                    {"chatType", "DIRECTORY"},
                    {"cipher", cipher},
                    {"contactIds", json::Json::array({456, 789})},
                    {"invitedContactIds", json::Json::array({456, 789})},
                    {"joinedAt", 1700000000000},
                    {"pubNub", json::Json {{"authKey", "a"},
                                           {"channel", "b"},
                                           {"publishKey", "pk-1"},
                                           {"subscribeKey", "sk-1"},
                                           {"devKeySet", json::Json {{"publishKey", "p"}, {"subscribeKey", "s"}}}}}});
}

// One complete but empty page. The peer reaches the cache through saveContacts in startChat
// instead.
inline QByteArray noContacts()
{
    return ql::test::sq("{'active': [], 'inactive': [], 'pageSize': 500, 'totalPageCount': 1, 'pageNo': 1, "
                        "'resultTimestamp': '2026-12-15T10:00:00Z'}");
}

/// The read receipts published on the chat's utility channel: each one's ids.
inline QList<QStringList> readReceiptsOn(const ChatFixture& fx, const QString& channel)
{
    QList<QStringList> receipts;
    for (const auto& message : fx.server->messages(channel + u"-utility"_s)) {
        // A payload without "type" falls back to the default and is skipped.
        if (message.payload.value("type", std::string()) != "READ_RECEIPT")
            continue;
        QStringList ids;
        for (const auto& id : message.payload["messageIds"])
            ids.append(QString::fromStdString(id.get<std::string>()));
        // Sorted as text so a test can compare ids whatever their order in the payload: "m-10"
        // comes before "m-2". The receipts themselves keep the server's order.
        ids.sort();
        receipts.append(ids);
    }
    return receipts;
}

/// The typing flags published on the chat's utility channel, in order.
inline QList<bool> typingFlagsOn(const ChatFixture& fx, const QString& channel)
{
    QList<bool> flags;
    for (const auto& message : fx.server->messages(channel + u"-utility"_s)) {
        // Presence of the key decides, not its value, so a false flag is listed as well.
        if (message.payload.contains("typing"))
            flags.append(message.payload["typing"].get<bool>());
    }
    return flags;
}

// Only builds a delivered message in chat "b"; the caller has to save it.
inline QLMessage storedTextFrom(const QString& contactId, const QString& id, qint64 createdAt)
{
    QLPubNubMessage record = QLPubNubMessage::text(contactId, u"hello"_s);
    record.id = id;
    return QLMessage {record, createdAt, QLPubNubMessageState::delivered, kConvChannel};
}

inline ql::router::PageSpec conversationTestPage(const ql::router::RouteState&)
{
    return {};
}

class ConversationRun {
public:
    // Declared before m_fx and so destroyed after it: the router outlives the container that
    // handed it out.
    std::shared_ptr<ql::router::AppRouter> m_router;
    std::unique_ptr<ChatFixture> m_fx;

    /// Signed in as contact 456 with chat "b" (context "ctx-b") loaded, its unread ids `unread`, and
    /// the router showing "/" with "/chat" on top.
    void startChat(const QStringList& unread, std::vector<ql::Override> overrides = {})
    {
        overrides.push_back(qlFailedMessagePresenterProvider.overrideWithValue(makeFailedMessageSheetPresenter()));
        // "/" and "/chat", then the program's chat routes.
        overrides.push_back(qlRouterProvider.overrideWith([](Ref& ref) {
            std::vector<ql::router::Route> routes {{u"/"_s, &conversationTestPage}, {u"/chat"_s, &conversationTestPage}};
            for (ql::router::Route& route : qlSecureMessagingRoutes(ref))
                routes.push_back(std::move(route));
            return std::make_shared<ql::router::AppRouter>(std::move(routes));
        }));
        // The overrides move into the fixture here, so they must be complete by now.
        m_fx = std::make_unique<ChatFixture>(true, std::move(overrides));
        m_router = m_fx->container().read(qlRouterProvider);
        run(m_router->start());
        run(m_router->push(u"/chat"_s));
        run(m_fx->fx->accounts()->saveMe(
            rest::QLMyContactDto {u"a-1"_s, ChatFixture::contactId(), u"Me"_s, u"Member"_s, u"Active"_s, QString()}));
        // Drops any user computed before the account was saved, so the next read works from
        // contact 456.
        m_fx->container().invalidate(qlChatUserProvider);
        rest::QLContact peer;
        peer.dto = rest::QLContactDto {kConvPeer, u"Olga"_s, u"Other"_s, {}, true};
        peer.organizationId = u"123"_s;
        m_fx->server->on("GET", "/api/v2/secure-chats/contacts", Reply::json(200, noContacts()));
        json::Json entry = m_fx->chatEntry(kConvChannel);
        entry["invitedContactIds"] = json::Json::array({456, 789});
        const json::Json page {{"content", json::Json::array({entry})},
                               {"pageNumber", 0},
                               {"pageSize", 50},
                               {"totalElements", 1},
                               {"totalPages", 1}};
        m_fx->server->on("GET", "/api/v2/secure-chats/chats", Reply::json(200, json::dump(page)));
        json::Json ids = json::Json::array();
        // An empty list still sends a record for "ctx-b", with "unread" as an empty array.
        for (const QString& id : unread)
            ids.push_back(id.toStdString());
        const json::Json records = json::Json::array({json::Json {{"contextString", "ctx-b"}, {"unread", ids}}});
        m_fx->server->on("POST", "/api/v2/secure-chats/chats/me", Reply::json(200, json::dump(records)));
        m_fx->server->on("POST", "/api/v2/organizations/settings", Reply::json(200, ql::test::sq("{'organizationId': 123}")));
        m_fx->server->on("PUT", "/api/v2/secure-chats/chats/ctx-b",
                         Reply::json(200, conversationJoinReply(m_fx->chatEntry(kConvChannel)["cipher"])));
        // Waiting on this future runs the start-up, so every reply has to be scripted above it.
        const auto outcome = ql::test::runToEnd(m_fx->container().notifier(qLAllUnreadMessageStateProvider)->future());
        // On failure this returns from startChat only, before the peer is saved; the caller
        // carries on.
        QVERIFY(!outcome->failure);
        // Saved last, so the empty contacts reply has been handled before the peer goes in.
        run(m_fx->cache()->saveContacts({peer}));
    }

    // The caller owns the view and must destroy it before m_fx, whose container it was given.
    // Visibility is set before start(), so the view starts with it known.
    std::unique_ptr<QLConversationViewState> openView(bool shown = true)
    {
        auto view = std::make_unique<QLConversationViewState>(&m_fx->container(), kConvChannel, kConvContext, u"123"_s);
        view->setWindowShown(shown);
        view->start();
        return view;
    }

    QSet<QString> badge()
    {
        const auto state = m_fx->container().read(QLUnreadMessageStateFamily(kConvContext));
        // A state without a value gives a marker id, so it cannot pass for an empty unread set.
        return state.hasValue() ? state.value() : QSet<QString> {u"<loading>"_s};
    }

    /// Lets every request the screen started finish (the subscription's held polls aside).
    void settle()
    {
        ChatFixture::waitFor(
            [this] {
                // Replies are children of their manager, and finished ones may still be listed,
                // hence the isFinished test. Subscribe polls stay open by design and would hold
                // the wait until its limit.
                for (QNetworkReply* reply : m_fx->manager->findChildren<QNetworkReply*>()) {
                    if (!reply->isFinished() && !reply->url().path().startsWith(u"/v2/subscribe/"_s))
                        return false;
                }
                return true;
            },
            5'000);
        // Delivers events that the last replies left queued.
        QCoreApplication::processEvents();
    }

    // The notifier, for feeding history in; shown() reads the message list it currently holds.
    std::shared_ptr<QLSecureMessagingContentState> content()
    {
        return m_fx->container().notifier(QLSecureMessagingContentStateFamily(kConvChannel));
    }
    QList<ChatViewMessage> shown() { return m_fx->container().read(QLSecureMessagingContentStateFamily(kConvChannel)); }
};

} // namespace ql::test
