// Two chat engines in one process, each with its own container, home and in-memory secure store, as the
// members "demo" (A) and "demo2" (B) of the kit's stateful fake chat server: A creates a directory chat
// with B, B joins from the invitation on its organisation channel, A sends a text through its
// conversation, B sees it unread, B's read receipt reaches A's receipts, and the text never travels in
// the clear.

#include "chat_fixture.h"
#include "chat_texts_fixture.h"
#include "kit/fake_chat_server.h"
#include "ql_secure_messaging/l10n/lookup_ql_chat_l10n.h"
#include "ql_secure_messaging/ql_chat_user_provider.h"
#include "ql_secure_messaging/state/ql_content_state.h"
#include "ql_secure_messaging/state/ql_receipts_state.h"

#include <QTest>

#include <algorithm>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using namespace ql::sm;
using ql::test::ChatFixture;
using ql::test::FakeChatServer;
using ql::test::FakePubSubService;
using ql::test::run;
using ql::test::runToEnd;

namespace {

const QString kTwoMembersText = u"hello"_s;

/// The first text message of `messages` with `text`; none when absent.
std::optional<ChatViewMessage> textIn(const QList<ChatViewMessage>& messages, const QString& text)
{
    for (const ChatViewMessage& message : messages) {
        if (message.kind == ChatViewMessageKind::text && message.text == text)
            return message;
    }
    return std::nullopt;
}

} // namespace

class TestTwoMembers : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        m_texts = std::make_unique<ql::test::ChatTexts>();
        m_a = std::make_unique<ChatFixture>(false);
        m_b = std::make_unique<ChatFixture>(m_a->server, u"b-1"_s, u"b"_s);
        m_chat = std::make_unique<FakeChatServer>(*m_a->server, *m_a->server);
        const QString tokenA = ql::test::signIn(u"a-1"_s, "123", u"t"_s).accessToken.value;
        const QString tokenB = ql::test::signIn(u"b-1"_s, "123", u"b"_s).accessToken.value;
        QVERIFY(tokenA != tokenB);
        m_chat->addMember({u"demo"_s, {tokenA}, u"1001"_s, u"Demo"_s, u"Member"_s});
        m_chat->addMember({u"demo2"_s, {tokenB}, u"1002"_s, u"Dana"_s, u"Second"_s});
        m_a->server->on("POST", "/api/v2/organizations/settings",
                        ql::test::Reply::json(200, "{\"organizationId\": 123, \"enableSecureChat\": true}"));
    }

    void cleanup()
    {
        m_chat.reset();
        m_b.reset();
        m_a.reset();
        m_texts.reset();
    }

    void directoryChatFromCreationToReadReceipt()
    {
        // Both members start their chat: device registered, contacts and chats loaded, channels subscribed.
        startChat(*m_a, {u"a-1"_s, u"1001"_s, u"Demo"_s, u"Member"_s, u"Active"_s, QString()}, u"demo"_s, u"dev-a"_s);
        startChat(*m_b, {u"b-1"_s, u"1002"_s, u"Dana"_s, u"Second"_s, u"Active"_s, QString()}, u"demo2"_s, u"dev-b"_s);
        QCOMPARE(m_chat->devices(u"demo"_s).size(), 1);
        QCOMPARE(m_chat->devices(u"demo2"_s).size(), 1);

        // A creates the chat with B; the join waits five seconds on A's clock.
        const auto texts = std::shared_ptr<const ql::QLChatL10n>(ql::lookupQLChatL10n(ql::LocaleId::parse(u"en"_s)));
        const auto created = ql::test::observe(m_a->facade()->createDirectoryChat({1002}, u"Pair"_s, texts));
        QVERIFY(ChatFixture::waitFor([&] {
            const auto& sleeps = m_a->fx->clock.sleeps();
            return std::find(sleeps.begin(), sleeps.end(), std::chrono::milliseconds(5000)) != sleeps.end();
        }));
        QCOMPARE(m_chat->chats().size(), 1);
        m_a->fx->clock.advance(std::chrono::milliseconds(5000));
        QVERIFY(ChatFixture::waitFor([&] { return created->done; }));
        QVERIFY(!created->failure);
        QVERIFY(*created->value);
        const QLConversation chatOfA = **created->value;
        const QString context = chatOfA.dto.contextString;
        const QString channel = chatOfA.dto.channel;
        QCOMPARE(m_chat->chats().first().contextString, context);

        // B joins from the invitation on its organisation channel and then lists the chat.
        QVERIFY(ChatFixture::waitFor([&] { return m_chat->chat(context)->contactIds.contains(u"1002"_s); }));
        QVERIFY(ChatFixture::waitFor([&] { return m_b->pubSub()->subscribedChannels().contains(channel); }));
        const QList<QLConversation> chatsOfB = run(m_b->facade()->getAllChats());
        QCOMPARE(chatsOfB.size(), 1);
        QCOMPARE(chatsOfB.first().dto.contextString, context);
        QVERIFY(ChatFixture::waitFor([&] { return m_a->pubSub()->subscribedChannels().contains(channel); }));

        // A's receipts of its message are watched before B reads it.
        const auto conversationA = m_a->container().notifier(QLSecureMessagingContentStateFamily(channel));
        const auto conversationB = m_b->container().notifier(QLSecureMessagingContentStateFamily(channel));
        run(conversationA->sendMessage(kTwoMembersText));
        const auto sent = textIn(m_a->container().read(QLSecureMessagingContentStateFamily(channel)), kTwoMembersText);
        QVERIFY(sent);
        QCOMPARE(sent->author.id, u"1001"_s);
        QVERIFY(sent->status != ChatViewMessageStatus::error);

        // B's conversation shows it by A, and it counts as unread for B.
        QVERIFY(ChatFixture::waitFor([&] {
            return textIn(m_b->container().read(QLSecureMessagingContentStateFamily(channel)), kTwoMembersText).has_value();
        }));
        const ChatViewMessage received =
            *textIn(m_b->container().read(QLSecureMessagingContentStateFamily(channel)), kTwoMembersText);
        QCOMPARE(received.id, sent->id);
        QCOMPARE(received.author.id, u"1001"_s);
        QCOMPARE(received.author.firstName, std::optional<QString>(u"Demo"_s));
        const auto unreadB = m_b->container().notifier(QLUnreadMessageStateFamily(context));
        QVERIFY(ChatFixture::waitFor([&] {
            const auto state = unreadB->state();
            return state.hasValue() && state.value().contains(sent->id);
        }));

        // B reads it: A's receipts state of the message gets B's read time, the receipt's timetoken.
        const QLReceiptsKey key {channel, sent->id, m_a->container().read(qlChatUserProvider)};
        const auto receiptsA = m_a->container().notifier(QLSecureMessagingReceiptsStateFamily(key));
        QVERIFY(ChatFixture::waitFor([&] { return !receiptsA->state().isLoading(); }));
        const QList<qint64> readAt = run(m_b->pubSub()->sendReadReceipt(channel, {sent->id}, u"1002"_s));
        QCOMPARE(readAt.size(), 1);
        QVERIFY(readAt.first() > 0);
        QVERIFY(ChatFixture::waitFor([&] {
            const auto state = receiptsA->state();
            if (!state.hasValue())
                return false;
            for (const auto& receipt : state.value()) {
                if (receipt.contactId == u"1002"_s && receipt.readAt && receipt.readAt->toInteger() == readAt.first())
                    return true;
            }
            return false;
        }));
        QCOMPARE(seenCount(receiptsA->state().value()), 1);

        // Nothing either engine sent carries the text in the clear.
        QVERIFY(!m_a->server->requests().isEmpty());
        for (const auto& request : m_a->server->requests()) {
            QVERIFY2(!request.rawTarget.contains(kTwoMembersText.toUtf8()), request.rawTarget.constData());
            QVERIFY2(!request.path.contains(kTwoMembersText), request.rawTarget.constData());
            QVERIFY2(!request.body.contains(kTwoMembersText.toUtf8()), request.rawTarget.constData());
        }
        bool published = false;
        for (const auto& message : m_a->server->messages(channel)) {
            const auto opened = FakeChatServer::openRecord(message.payload, m_chat->chat(context)->key);
            const auto content = opened ? opened->find("content") : FakeChatServer::Json::const_iterator();
            if (opened && content != opened->end() && content->is_string() && content->get<std::string>() == "hello")
                published = message.publisher == u"1001"_s;
        }
        QVERIFY(published);
    }

    /// A flood of texts from demo2: the member's engine shows them all, sends at most one download receipt
    /// for each and asks the member API nothing per message (its own receipts coming back are dropped; no
    /// screen shows the receipts of these messages).
    void floodAsksNothingPerMessage()
    {
        const QString context = m_chat->createChat(u"demo"_s, {u"demo2"_s}, u"Flood"_s, u"DIRECTORY"_s, true);
        const QString channel = m_chat->chat(context)->channel;
        startChat(*m_a, {u"a-1"_s, u"1001"_s, u"Demo"_s, u"Member"_s, u"Active"_s, QString()}, u"demo"_s, u"dev-a"_s);
        QVERIFY(ChatFixture::waitFor([&] { return m_a->pubSub()->subscribedChannels().contains(channel); }));
        const qsizetype requestsBefore = m_a->server->requests().size();

        const int count = 300;
        QSet<QString> sent;
        for (int i = 0; i < count; ++i)
            sent.insert(m_chat->postText(context, u"demo2"_s, u"flood "_s + QString::number(i)));
        const auto shownTexts = [&] {
            int found = 0;
            for (const ChatViewMessage& message : m_a->container().read(QLSecureMessagingContentStateFamily(channel)))
                found += sent.contains(message.id) ? 1 : 0;
            return found;
        };
        QVERIFY(ChatFixture::waitFor([&] { return shownTexts() == count; }, 60'000));
        QMap<QString, int> downloadReceipts;
        ChatFixture::waitFor(
            [&] {
                downloadReceipts.clear();
                for (const auto& message : m_a->server->messages(channel + u"-utility"_s)) {
                    if (message.publisher != u"1001"_s || message.payload.value("type", std::string()) != "DOWNLOAD_RECEIPT")
                        continue;
                    for (const auto& id : message.payload["messageIds"])
                        ++downloadReceipts[QString::fromStdString(id.get<std::string>())];
                }
                return downloadReceipts.size() == count;
            },
            20'000);
        // Never two for one message (publishes that wait for a retry on the test's clock may still be out).
        QVERIFY(!downloadReceipts.isEmpty());
        for (auto it = downloadReceipts.cbegin(); it != downloadReceipts.cend(); ++it)
            QCOMPARE(it.value(), 1);

        QStringList memberApi;
        for (qsizetype i = requestsBefore; i < m_a->server->requests().size(); ++i) {
            const auto& request = m_a->server->requests().at(i);
            if (request.path.startsWith(u"/api/"_s))
                memberApi.append(QString::fromUtf8(request.method) + u' ' + request.path);
        }
        QVERIFY2(memberApi.size() < 5, qPrintable(memberApi.join(u"\n"_s)));
    }

private:
    /// The member's chat start-up after sign-in (its own record as the sign-in fetched it, a device id),
    /// then the window in front: the organisation channel and every chat are subscribed.
    void startChat(ChatFixture& member, const ql::rest::QLMyContactDto& me, const QString& name, const QString& deviceId)
    {
        run(member.fx->accounts()->saveMe(me));
        run(member.fx->accounts()->setDeviceId(deviceId));
        startChatForSignedInMember(member.container(), true);
        const auto unread = runToEnd(member.container().notifier(qLAllUnreadMessageStateProvider)->future());
        QVERIFY(!unread->failure);
        run(member.facade()->onAppResumed());
        const QString orgChannel = m_chat->organizationChannel(name);
        QVERIFY(member.pubSub()->subscribedChannels().contains(orgChannel));
        // Listening from now on: the subscription's first poll has fetched the present timetoken.
        QVERIFY(ChatFixture::waitFor([&] {
            for (const auto& poll : m_a->server->requestsOf(FakePubSubService::Operation::subscribe)) {
                if (poll.path.contains(orgChannel) && FakePubSubService::queryValue(poll, u"tt"_s).value_or(u"0"_s) != u"0"_s)
                    return true;
            }
            return false;
        }));
    }

    std::unique_ptr<ql::test::ChatTexts> m_texts;
    std::unique_ptr<ChatFixture> m_a;
    std::unique_ptr<ChatFixture> m_b;
    std::unique_ptr<FakeChatServer> m_chat;
};

#include "tst_sm_two_members.moc"

} // namespace QL_FILE_SCOPE

QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestTwoMembers)
