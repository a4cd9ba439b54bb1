#pragma once

// The chat facade and the chat states against one loopback server: the kit's publish/subscribe service
// also answers the member API's scripted routes. A signed-in account "a-1" of organisation 123, the
// fake clock (app clock and publish/subscribe waits), a fake connectivity and optionally a chat device
// record whose keys the service knows. The chat states and the facade are the program's own.

#include "kernel/clock_provider.h"
#include "kernel/providers/provider_container.h"
#include "kit/fake_clock.h"
#include "kit/fake_pubsub_service.h"
#include "kit/patience.h"
#include "platform/connectivity/connectivity.h"
#include "platform/push/fake_push_client.h"
#include "platform/push/installation_push_client.h"
#include "ql_secure_messaging/pubsub/ql_pubnub_service.h"
#include "ql_secure_messaging/pubsub/ql_pubsub_providers.h"
#include "ql_secure_messaging/state/ql_chat_state.h"
#include "sm_fixture.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStringList>

namespace ql::test {

class ChatFixture {
public:
    static QString orgChannel() { return QStringLiteral("org-123"); }
    static QString contactId() { return QStringLiteral("456"); }
    static QString authKey() { return QStringLiteral("auth-key-0001"); }

    explicit ChatFixture(bool withDevice = true, std::vector<Override> overrides = {})
        : ChatFixture(nullptr, QStringLiteral("a-1"), QStringLiteral("t"), withDevice, std::move(overrides))
    {
    }

    /// A second engine in the same process: signed in as `account` (its access token made with `tag`)
    /// against `sharedServer`, another fixture's service, instead of its own. Its home is made while
    /// it is built; the engine keeps the folder and the preferences it read then.
    ChatFixture(FakePubSubService* sharedServer, const QString& account, const QString& tag, bool withDevice = false,
                std::vector<Override> overrides = {})
        : server(sharedServer ? sharedServer : &service)
    {
        if (!sharedServer) {
            service.start();
            service.addKeySet(QStringLiteral("pk-1"), QStringLiteral("sk-1"));
            service.addKeySet(QStringLiteral("pk-dev-1"), QStringLiteral("sk-dev-1"));
            service.grant(authKey(), contactId(), {QStringLiteral("*")});
        }
        fx = std::make_unique<SmFixture>(server);
        auto network = std::make_shared<sm::QLPubSubNetwork>();
        network->origin = server->origin();
        network->clock = &fx->clock;
        network->random = &random;
        network->manager = std::make_shared<QNetworkAccessManager>();
        manager = network->manager;
        fx->extraOverrides = {
            sm::networkModule.overrideWithValue(network),
            pushClientProvider.overrideWithValue(std::static_pointer_cast<PushClient>(push)),
            platform::connectivityProvider.overrideWithValue(std::static_pointer_cast<platform::Connectivity>(connectivity)),
            clockProvider.overrideWithValue(&fx->clock),
        };
        fx->extraOverrides.insert(fx->extraOverrides.end(), overrides.begin(), overrides.end());
        fx->programParts = true;
        fx->start();
        fx->signIn(account, "123", rest::QLRegion::us, tag);
        fx->initialize();
        if (withDevice)
            run(cache()->setDevice(deviceRecord()));
    }

    ~ChatFixture()
    {
        if (fx && fx->container)
            pubSub()->unsubscribeAll();
        QCoreApplication::processEvents();
        // Work the test started without waiting (the start-up's away history, receipts) ends first, so
        // no request is still on its way when the clock and the service go.
        waitFor([this] { return manager->findChildren<QNetworkReply*>().isEmpty(); }, 5'000);
    }

    std::shared_ptr<sm::QLSecureMessagingCache> cache() { return fx->cache(); }
    std::shared_ptr<sm::QLSecureMessaging> facade() { return fx->facade(); }
    std::shared_ptr<sm::QLPubNubService> pubSub() { return fx->container->read(sm::qlPubNubServiceProvider); }
    ProviderContainer& container() { return *fx->container; }

    rest::QLRegisterChatDeviceDto deviceRecord()
    {
        const sm::QLKeyPair pair = run(cache()->getAsymmetricKeyPair());
        rest::QLRegisterChatDeviceDto record;
        record.contactId = contactId();
        record.authKey = QStringLiteral("device-auth");
        record.deviceId = QStringLiteral("dev-1");
        record.description = QStringLiteral("macos-dev-1");
        record.cipher = keys.box(orgKey.toBase64(), pair.publicKey);
        record.pubNub = rest::QLPubNubInfoDto {authKey(),
                                               orgChannel(),
                                               QStringLiteral("pk-1"),
                                               QStringLiteral("sk-1"),
                                               {QStringLiteral("pk-dev-1"), QStringLiteral("sk-dev-1")}};
        return record;
    }

    /// A chat list entry on `channel` (context string "ctx-<channel>") with a chat key boxed for this device.
    json::Json chatEntry(const QString& channel, const QString& type = QStringLiteral("DIRECTORY"))
    {
        const sm::QLKeyPair pair = run(cache()->getAsymmetricKeyPair());
        const rest::QLCipherDto cipher = keys.box(newChatKey().toBase64(), pair.publicKey);
        return json::Json {{"channel", channel.toStdString()},
                           {"contextString", (QStringLiteral("ctx-") + channel).toStdString()},
                           {"channelName", (QStringLiteral("Chat ") + channel).toStdString()},
                           {"chatType", type.toStdString()},
                           {"cipher", json::parse(json::dump(cipher.toJson()))}};
    }

    /// One page of the chat list as the server answers it.
    QByteArray chatPage(const QStringList& channels, int totalPages)
    {
        json::Json content = json::Json::array();
        for (const QString& channel : channels)
            content.push_back(chatEntry(channel));
        const json::Json page {{"content", content},
                               {"pageNumber", 0},
                               {"pageSize", 50},
                               {"totalElements", channels.size()},
                               {"totalPages", totalPages}};
        return json::dump(page);
    }

    /// Caches a conversation on `channel` as a previous fetch left it.
    void cacheChat(const QString& channel, rest::QLChatType type = rest::QLChatType::directory)
    {
        const json::Json entry = chatEntry(channel);
        sm::QLConversation conversation;
        conversation.dto = rest::QLChatInfoDto::fromJson(entry);
        conversation.dto.chatType = type;
        conversation.organizationId = QStringLiteral("123");
        conversation.accountId = QStringLiteral("a-1");
        run(cache()->upsertChat(conversation));
    }

    /// Requests to the member API (the publish/subscribe service's own are left out).
    QList<RecordedRequest> apiRequests() const
    {
        QList<RecordedRequest> api;
        for (const RecordedRequest& request : server->requests()) {
            if (request.path.startsWith(QStringLiteral("/api/")))
                api.append(request);
        }
        return api;
    }

    template<typename F>
    static bool waitFor(F done, int ms = patienceMs())
    {
        return spinUntil(done, std::chrono::milliseconds(ms));
    }

    FakePubSubService service;
    /// The service this engine talks to: its own, or the one it shares.
    FakePubSubService* server = &service;
    std::unique_ptr<SmFixture> fx;
    std::shared_ptr<QNetworkAccessManager> manager;
    ServerKeys keys;
    QByteArray orgKey = newChatKey();
    FixedRandomSource random {{0.25}};
    std::shared_ptr<FakePushClient> push = std::make_shared<FakePushClient>();
    std::shared_ptr<platform::FakeConnectivity> connectivity = std::make_shared<platform::FakeConnectivity>(true);
};

} // namespace ql::test
