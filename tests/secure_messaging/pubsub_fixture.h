/*
 * Runs the real publish/subscribe client on the loopback service, while a chat state that only
 * records and a push fake stand at its edges. Constructing the fixture starts the service, puts
 * its overrides into the engine's container, signs in, initialises the cache and stores a device
 * record, so a test begins with the client ready to read. Tests then cache chats, seal records for
 * their channels as another member, and look at the recorder's lists or the message store for the
 * outcome. Service, engine and recorder share one set of fixed keys, ids and channels, and the
 * engine's clock also drives the client.
 */
#pragma once

// The chat engine's publish/subscribe client against the kit's loopback service: the engine of
// SmFixture with a signed-in account, a chat device record whose keys the service knows, the fake clock
// for the waits between attempts, a recording chat state and a fake push client.

#include "kernel/providers/provider_container.h"
#include "kit/fake_clock.h"
#include "kit/fake_pubsub_service.h"
#include "kit/patience.h"
#include "platform/push/fake_push_client.h"
#include "platform/push/installation_push_client.h"
#include "ql_secure_messaging/pubsub/ql_pubnub_service.h"
#include "ql_secure_messaging/pubsub/ql_pubsub_providers.h"
#include "sm_fixture.h"

#include <QNetworkAccessManager>
#include <QStringList>

namespace ql::test {

/// Records what the client hands on; last message times and contacts come from its maps.
class RecordingChatState final : public sm::QLPubSubChatState {
public:
    std::optional<QDateTime> lastMessageTimestamp(const QString& channel) override
    {
        // The lookup is by presence, not by value: a stored 0 comes back as the epoch itself, and
        // only a channel without an entry gives none.
        if (!lastTimes.contains(channel))
            return std::nullopt;
        return QDateTime::fromMSecsSinceEpoch(lastTimes.value(channel));
    }
    void updateLastTimestamp(const QString& channel, const sm::QLMessage& message) override
    {
        // Only the call is noted. `lastTimes` stays as the test filled it, so a later
        // `lastMessageTimestamp()` does not move with received messages.
        calls.append(QStringLiteral("lastTime:") + channel + u':' + message.payload.id);
    }
    QCoro::Task<void> onReceiveJoinOrLeaveMessage(QString channel, sm::QLMessage message) override
    {
        calls.append(QStringLiteral("joinOrLeave:") + channel + u':' + message.payload.id);
        co_return;
    }
    QCoro::Task<void> onReceiveTextMessage(QString channel, sm::QLMessage message, qint64) override
    {
        calls.append(QStringLiteral("text:") + channel + u':' + message.payload.id);
        // The bare id is kept as well, so order of arrival and duplicates can be compared without
        // taking the call strings apart.
        texts.append(message.payload.id);
        co_return;
    }
    QCoro::Task<void> onReceiveChatInvitation(QString channel, sm::QLMessage message) override
    {
        calls.append(QStringLiteral("invitation:") + channel + u':' + message.payload.id);
        co_return;
    }
    QCoro::Task<void> onReceiveNameChange(QString channel, sm::QLMessage, QString newName) override
    {
        // The last part is the new name here, not a message id as in the neighbouring entries.
        calls.append(QStringLiteral("nameChange:") + channel + u':' + newName);
        co_return;
    }
    QCoro::Task<void> onReceiveJoinMessage(QString channel, sm::QLMessage message) override
    {
        calls.append(QStringLiteral("join:") + channel + u':' + message.payload.id);
        co_return;
    }
    QCoro::Task<void> onReceiveLeaveMessage(QString channel, sm::QLMessage message) override
    {
        calls.append(QStringLiteral("leave:") + channel + u':' + message.payload.id);
        co_return;
    }
    QCoro::Task<void> onReceiveTypingPayload(QString chatChannel, sm::BaseMessage envelope) override
    {
        calls.append(QStringLiteral("typing:") + chatChannel);
        co_return;
    }
    QCoro::Task<void> onReceiveReceiptPayload(QString chatChannel, QString messageId, sm::BaseMessage) override
    {
        calls.append(QStringLiteral("receipt:") + chatChannel + u':' + messageId);
        co_return;
    }
    void invalidateUserAwayState(const QString& contactId) override { calls.append(QStringLiteral("away:") + contactId); }
    QCoro::Task<sm::QLConversation> joinChat(QString title, QString contextString) override
    {
        calls.append(QStringLiteral("joinChat:") + title + u':' + contextString);
        // The `co_return` below is never reached, but it makes this function a coroutine: the
        // exception is held in the task and comes out where the task is awaited. Without it the
        // throw would leave the call itself.
        throw Exception("no join in these tests");
        co_return {};
    }
    QCoro::Task<std::optional<rest::QLContact>> getChatContactDetail(QString contactId) override
    {
        if (!contacts.contains(contactId))
            co_return std::nullopt;
        co_return contacts.value(contactId);
    }
    QCoro::Task<void> addChat(sm::QLConversation) override { co_return; }
    QCoro::Task<std::optional<QList<sm::QLMessage>>> firstHistoryPage(QString) override { co_return std::nullopt; }

    // Keeps the order of the calls. Include the colon in the prefix: "join:" finds only join
    // messages, while "join" also finds "joinOrLeave:" and "joinChat:" entries.
    QStringList callsStartingWith(const QString& prefix) const
    {
        QStringList found;
        for (const QString& call : calls) {
            if (call.startsWith(prefix))
                found.append(call);
        }
        return found;
    }

    // Milliseconds since the epoch, keyed by channel.
    QHash<QString, qint64> lastTimes;
    QHash<QString, rest::QLContact> contacts;
    // One entry per recorded call, as a tag, a colon and the details, for example
    // "text:<channel>:<message id>".
    QStringList calls;
    QStringList texts;
};

/// The keys, ids and channels of the fixture's chat device record.
struct PubSubIds {
    static QString publishKey() { return QStringLiteral("pk-main-0001"); }
    static QString subscribeKey() { return QStringLiteral("sk-main-0001"); }
    static QString devPublishKey() { return QStringLiteral("pk-dev-0001"); }
    static QString devSubscribeKey() { return QStringLiteral("sk-dev-0001"); }
    static QString authKey() { return QStringLiteral("auth-key-0001"); }
    static QString contactId() { return QStringLiteral("456"); }
    static QString orgChannel() { return QStringLiteral("org-123"); }
    // A second member with an auth key of its own, so that a test can act as somebody other than
    // the signed-in contact.
    static QString otherMember() { return QStringLiteral("789"); }
    static QString otherAuthKey() { return QStringLiteral("auth-key-0789"); }
};

class PubSubFixture {
public:
    PubSubFixture()
    {
        service.start();
        service.addKeySet(PubSubIds::publishKey(), PubSubIds::subscribeKey());
        service.addKeySet(PubSubIds::devPublishKey(), PubSubIds::devSubscribeKey());
        service.grant(PubSubIds::authKey(), PubSubIds::contactId(), {QStringLiteral("*")});
        service.grant(PubSubIds::otherAuthKey(), PubSubIds::otherMember(), {QStringLiteral("*")});
        auto network = std::make_shared<sm::QLPubSubNetwork>();
        network->origin = service.origin();
        network->clock = &fx.clock;
        network->random = &random;
        network->manager = std::make_shared<QNetworkAccessManager>();
        this->network = network;
        // `start()` copies these into the container it builds, so they must be set before the call
        // below. The container that the constructor of `fx` made has none of them. They stay in
        // `fx`, so a later `fx.start()` applies them again with the same network, chat state and
        // push objects.
        fx.extraOverrides = {
            sm::networkModule.overrideWithValue(network),
            sm::qlPubSubChatStateProvider.overrideWithValue(state),
            pushClientProvider.overrideWithValue(std::static_pointer_cast<PushClient>(push)),
        };
        fx.start();
        // Organisation 123 and account a-1 are the ids that `addChat()` writes into its
        // conversations; keep them equal.
        fx.signIn(QStringLiteral("a-1"), "123", rest::QLRegion::eu);
        fx.initialize();
        // Comes last because the record is boxed for the device's public key, which
        // `deviceRecord()` reads from the cache.
        run(cache()->setDevice(deviceRecord()));
    }

    ~PubSubFixture()
    {
        // A test may have dropped the container already. Otherwise the subscriptions end here,
        // while the service and the random source still exist: both are destroyed before `fx`,
        // which owns the container.
        if (fx.container)
            pubSub()->unsubscribeAll();
        QCoreApplication::processEvents();
    }

    // These accessors read the current container on each call. After `fx.start()` they give the
    // new run's objects, while a pointer kept from before still belongs to the old run.
    std::shared_ptr<sm::QLSecureMessagingCache> cache() { return fx.cache(); }
    std::shared_ptr<sm::QLPubNubService> pubSub() { return fx.container->read(sm::qlPubNubServiceProvider); }
    std::shared_ptr<sm::QLPubSubClient> client() { return fx.container->read(sm::qlPubNubProvider); }

    rest::QLRegisterChatDeviceDto deviceRecord()
    {
        const sm::QLKeyPair pair = run(cache()->getAsymmetricKeyPair());
        rest::QLRegisterChatDeviceDto record;
        record.contactId = PubSubIds::contactId();
        record.authKey = QStringLiteral("device-auth");
        record.deviceId = QStringLiteral("dev-1");
        record.description = QStringLiteral("macos-dev-1");
        // The key is boxed as Base64 text, not as raw bytes: 32 bytes become 44 characters, and
        // the box adds a 16-byte tag, giving 60 bytes. The nonce is new on each call, so two
        // records differ in cipher but carry the same `orgKey`.
        record.cipher = server.box(orgKey.toBase64(), pair.publicKey);
        record.pubNub = rest::QLPubNubInfoDto {PubSubIds::authKey(),
                                               PubSubIds::orgChannel(),
                                               PubSubIds::publishKey(),
                                               PubSubIds::subscribeKey(),
                                               {PubSubIds::devPublishKey(), PubSubIds::devSubscribeKey()}};
        return record;
    }

    /// A cached chat on `channel` (context string "ctx-<channel>") with a fresh chat key.
    void addChat(const QString& channel, bool muted = false)
    {
        // The chat key has to be boxed for this device's public key, so the cache must be
        // initialised first.
        const sm::QLKeyPair pair = run(cache()->getAsymmetricKeyPair());
        sm::QLConversation conversation;
        conversation.dto = rest::QLChatInfoDto {.channel = channel,
                                                .contextString = QStringLiteral("ctx-") + channel,
                                                .channelName = QStringLiteral("Chat"),
                                                .chatType = rest::QLChatType::directory,
                                                .cipher = server.box(newChatKey().toBase64(), pair.publicKey)};
        conversation.organizationId = QStringLiteral("123");
        conversation.accountId = QStringLiteral("a-1");
        conversation.mutedNotifications = muted;
        run(cache()->upsertChat(conversation));
    }

    /// A record sealed for `channel` as another member's device would publish it.
    json::Json sealed(const QString& channel, const sm::QLPubNubMessage& record)
    {
        // Sealing goes through the cache under test, because the fixture keeps no copy of the key
        // that `addChat()` makes. A field absent from the envelope would turn into an empty string
        // here, not an error.
        const QMap<QString, QString> envelope = run(cache()->encryptMessage(channel, record));
        return json::Json {{"ciphertext", envelope.value(QStringLiteral("ciphertext")).toStdString()},
                           {"nonce", envelope.value(QStringLiteral("nonce")).toStdString()}};
    }

    static sm::QLPubNubMessage textFrom(const QString& contactId, const QString& id, const QString& text = QStringLiteral("hi"))
    {
        sm::QLPubNubMessage record = sm::QLPubNubMessage::text(contactId, text);
        // Replaces the id of the new record with the caller's, so the test knows which id to look
        // for in `texts` or to pass to `storedState()`.
        record.id = id;
        return record;
    }

    /// The stored message's state ("delivered", "error", …); empty when not stored.
    QString storedState(const QString& id)
    {
        const auto stored = cache()->database()->get(sm::QLSecureMessagingCache::messagesStoreName(), id);
        return stored ? QString::fromStdString(stored->at("state").get<std::string>()) : QString();
    }

    /// Turns the event loop until `done` or `ms` have passed.
    template<typename F>
    static bool waitFor(F done, int ms = patienceMs())
    {
        return spinUntil(done, std::chrono::milliseconds(ms));
    }

    // Declared first and so destroyed last. The network holds plain pointers to `fx.clock` and to
    // `random`, so neither may be replaced or moved while the client is in use.
    SmFixture fx;
    FakePubSubService service;
    ServerKeys server;
    // Made once per fixture, so each device record built by it hands out the same organisation
    // key.
    QByteArray orgKey = newChatKey();
    FixedRandomSource random {{0.25}};
    std::shared_ptr<sm::QLPubSubNetwork> network;
    // Outlives restarts of the engine: `calls` and `texts` keep growing across `fx.start()` unless
    // the test clears them.
    std::shared_ptr<RecordingChatState> state = std::make_shared<RecordingChatState>();
    std::shared_ptr<FakePushClient> push = std::make_shared<FakePushClient>();
};

} // namespace ql::test
