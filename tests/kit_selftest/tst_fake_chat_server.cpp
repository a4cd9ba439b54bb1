// The kit's fake chat server driven over HTTP on 127.0.0.1, with what it boxes and seals opened by the
// client's own chat crypto and chat cache.

#include "../secure_messaging/sm_fixture.h"
#include "kit/fake_chat_server.h"
#include "kit/fake_pubsub_service.h"
#include "kit/patience.h"
#include "ql_secure_messaging/crypto/ql_sm_utils.h"
#include "ql_secure_messaging/models/ql_base_message.h"

#include <nlohmann/json.hpp>

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QTest>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using namespace ql::sm;
using ql::rest::QLChatInfoDto;
using ql::rest::QLCipherDto;
using ql::rest::QLRegisterChatDeviceDto;
using ql::test::FakeApiServer;
using ql::test::FakeChatServer;
using ql::test::FakePubSubService;
using ql::test::run;
using ql::test::SmFixture;

namespace {

using Json = nlohmann::ordered_json;

// Holds what a test sees of one HTTP exchange. A status of 0 means no HTTP answer arrived in time
// or at all, and a body that is not JSON is held as nlohmann's discarded value, so comparing
// either with an expected value fails the test instead of throwing.
struct Answer {
    int status = 0;
    Json body;
};

// The value must be a JSON string: get throws for a number or null. Ids that the server sends as
// numbers, such as contactId, are therefore read with get<qint64>() instead.
QString textOf(const Json& value)
{
    return QString::fromStdString(value.get<std::string>());
}

} // namespace

// One instance runs all the tests. The servers and the client fixture are rebuilt around each of
// them, while the network manager and the clock value live as long as the object.
class TestFakeChatServer : public QObject {
    Q_OBJECT

private:
    QNetworkAccessManager m_nam;
    // The chat server holds on to the two servers declared before it, so it is declared after
    // them: members are destroyed in reverse order, which takes it down first, as cleanup() does.
    std::unique_ptr<FakeApiServer> m_api;
    std::unique_ptr<FakePubSubService> m_pubSub;
    std::unique_ptr<FakeChatServer> m_chat;
    std::unique_ptr<SmFixture> m_fx;
    // A single key pair stands for each device in these tests, whichever member or device id
    // registers it. Boxes made for demo and for demo2 therefore open with the same private key,
    // and members differ by token, contact id and auth key.
    QLKeyPair m_device;
    // The time the chat server reads through the callback set in init(). Nothing resets it between
    // tests, and contactsPagedSince() counts on init() having added its contacts at 1000, so a
    // test that runs before it must leave this value alone.
    qint64 m_now = 1'000;

    // Sends one request and blocks until it has finished. An empty `authorization` leaves the
    // header out altogether, which the publish/subscribe and control routes use because they are
    // called without a member token.
    Answer send(const QByteArray& method, const QString& url, const QByteArray& authorization, const QByteArray& body = {})
    {
        QNetworkRequest request {QUrl(url)};
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
        if (!authorization.isEmpty())
            request.setRawHeader("Authorization", authorization);
        QNetworkReply* reply = m_nam.sendCustomRequest(request, method, body);
        // Waiting this way keeps the event loop running, which the reply needs to make progress.
        // Running out of patience returns status 0, so the caller's status check fails instead of
        // the test hanging.
        if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, ql::test::patienceMs()))
            return {};
        const QByteArray bytes = reply->readAll();
        // Deletion is deferred to the event loop, so the status attribute can still be read from
        // the reply in the next statement.
        reply->deleteLater();
        // The false argument turns off parse exceptions: an empty or non-JSON body becomes a
        // discarded value. Without an HTTP status the attribute is an invalid QVariant, and
        // toInt() makes it 0.
        return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                Json::parse(bytes.toStdString(), nullptr, false)};
    }

    /// A chat request as `member` ("demo" or "demo2").
    Answer chat(const QByteArray& method, const QString& path, const QString& member = u"demo"_s, const Json& body = Json())
    {
        // The token is built from the name: "demo" sends "token demo-token", which init()
        // registers, while "nobody" sends a token no member has and so gets a 401. A null `body`
        // sends no bytes, whereas an empty array would be sent as "[]".
        return send(method, m_api->origin() + u"/api/v2/secure-chats"_s + path, "token " + member.toUtf8() + "-token",
                    body.is_null() ? QByteArray() : QByteArray::fromStdString(body.dump()));
    }

    // Registers m_device's public key for a member and returns the device record, whose keys the
    // publish/subscribe helpers below take apart.
    Json registerDevice(const QString& member, const QString& deviceId = u"dev-1"_s)
    {
        const Answer answer = chat("PUT", u"/devices/"_s + deviceId, member,
                                   {{"deviceId", deviceId.toStdString()},
                                    {"description", (u"macos-"_s + deviceId).toStdString()},
                                    {"publicKey", KeyPairX::encodedPublicKey(m_device).toStdString()}});
        // QCOMPARE and QVERIFY leave the function with a bare return, which a function returning a
        // value cannot do. A failed registration therefore ends the whole run here, as nothing
        // after it could work.
        if (answer.status != 200)
            qFatal("registration failed: %d", answer.status);
        return answer.body;
    }

    /// The publish/subscribe answer status of a subscribe handshake with a device record's keys.
    int subscribeStatus(const Json& device, const QString& channel)
    {
        // The service knows the caller by the query: uuid is the contact id and auth the key
        // issued at registration, so a record for 1001 ends in "uuid=1001&auth=...". `channel`
        // goes into the path as it stands and may be a comma-separated list.
        const QString url = m_pubSub->origin() + u"/v2/subscribe/"_s + textOf(device["pubNub"]["subscribeKey"]) + u'/' + channel
                            + u"/0?tt=0&uuid="_s + QString::number(device["contactId"].get<qint64>()) + u"&auth="_s
                            + textOf(device["pubNub"]["authKey"]);
        return send("GET", url, {}).status;
    }

    /// The publish/subscribe answer status of a push registration change (`operation` "add" or "remove").
    int pushStatus(const Json& device, const QString& operation, const QString& channel)
    {
        // `operation` becomes the name of the query parameter that carries the channel, so
        // "remove" gives "?remove=<channel>". The uuid and auth are the same pair that a subscribe
        // uses.
        const QString url = m_pubSub->origin() + u"/v1/push/sub-key/"_s + textOf(device["pubNub"]["subscribeKey"])
                            + u"/devices/push-token-1?"_s + operation + u'=' + channel + u"&type=fcm&uuid="_s
                            + QString::number(device["contactId"].get<qint64>()) + u"&auth="_s
                            + textOf(device["pubNub"]["authKey"]);
        return send("GET", url, {}).status;
    }

    /// Publishes as the device's member over HTTP; the answer status.
    int publish(const Json& device, const QString& channel, const Json& payload)
    {
        // The payload travels as the POST body, and the uuid sent here is what the service later
        // reports as the message's publisher, so a record for contact 1001 publishes as "1001".
        const QString url = m_pubSub->origin() + u"/publish/"_s + textOf(device["pubNub"]["publishKey"]) + u'/'
                            + textOf(device["pubNub"]["subscribeKey"]) + u"/0/"_s + channel + u"/0?uuid="_s
                            + QString::number(device["contactId"].get<qint64>()) + u"&auth="_s
                            + textOf(device["pubNub"]["authKey"]);
        return send("POST", url, {}, QByteArray::fromStdString(payload.dump())).status;
    }

    /// The client cache, holding the device record of `device`.
    std::shared_ptr<QLSecureMessagingCache> cacheOf(const Json& device)
    {
        // This is the fixture's own shared cache, not a new one. Callers may drop the returned
        // pointer, because chatRecords() fetches the cache from m_fx again and works with the
        // record stored here. Calling this with another member's record switches the client to
        // that member.
        auto cache = m_fx->cache();
        // The record goes through text because the tests and the client use different JSON types.
        // It also makes the client's own DTO reader take in what the server sent.
        run(cache->setDevice(QLRegisterChatDeviceDto::fromJson(ql::json::parse(QByteArray::fromStdString(device.dump())))));
        return cache;
    }

    /// Opens every record on a chat channel with the client's cache, the chat stored from a list entry.
    QList<QLPubNubMessage> chatRecords(const Json& listEntry)
    {
        // Call cacheOf() first with a device of the member the entry belongs to. The entry must
        // carry a cipher, since the chat's key reaches the cache through it; an invited member's
        // entry has none.
        QLConversation conversation;
        conversation.dto = QLChatInfoDto::fromJson(ql::json::parse(QByteArray::fromStdString(listEntry.dump())));
        conversation.organizationId = u"fake-org-0001"_s;
        // The chat has to be stored before the loop, as decryptEnvelope() is given just the
        // message and its channel and must find the key in the cache.
        run(m_fx->cache()->upsertChat(conversation));
        QList<QLPubNubMessage> records;
        // Records keep the order in which the channel carried them, which lets tests address them
        // by index.
        for (const auto& message : m_pubSub->messages(conversation.dto.channel)) {
            records.append(run(m_fx->cache()->decryptEnvelope(
                BaseMessage {message.channel, ql::json::parse(QByteArray::fromStdString(message.payload.dump())),
                             message.timetoken},
                message.channel)));
        }
        return records;
    }

    // Returns the member's list entry for a chat, or a null Json when the list does not have it;
    // tests use is_null() to show that a member is outside a chat. It looks at the first page of
    // 50 entries.
    Json listEntry(const QString& member, const QString& contextString)
    {
        // The encoded key can contain '+', '/' and '=', so it is percent-encoded; a bare '+' in a
        // query may be read as a space and would change the key.
        const Answer list = chat("GET",
                                 u"/chats?limit=50&page=1&filtered=true&deviceId=dev-1&publicKey="_s
                                     + QString::fromLatin1(QUrl::toPercentEncoding(KeyPairX::encodedPublicKey(m_device))),
                                 member);
        for (const Json& entry : list.body["content"]) {
            if (entry["contextString"] == contextString.toStdString())
                return entry;
        }
        return Json();
    }

    // Turns records into their wire names, so that one QCOMPARE checks both the number and the
    // order of the records and prints a readable text on a mismatch.
    static QStringList types(const QList<QLPubNubMessage>& records)
    {
        QStringList out;
        for (const QLPubNubMessage& record : records)
            out.append(ql::json::wireText(record.type));
        return out;
    }

private slots:
    // The requests go to local servers, so a proxy configured on the machine must not get between
    // them.
    void initTestCase() { m_nam.setProxy(QNetworkProxy::NoProxy); }

    // Runs before each test function, data rows included. Fresh servers mean that channels start
    // empty, which the exact message counts in the tests depend on.
    void init()
    {
        m_api = std::make_unique<FakeApiServer>();
        m_pubSub = std::make_unique<FakePubSubService>();
        QVERIFY(m_api->start() != 0);
        QVERIFY(m_pubSub->start() != 0);
        // The chat server is built on the two services, so both exist and are listening by now.
        m_chat = std::make_unique<FakeChatServer>(*m_api, *m_pubSub);
        // Set before the first member is added, so that the contacts below are dated by m_now.
        // With it at 1000, a contact request with since=1000 leaves all three out.
        m_chat->setNow([this] { return m_now; });
        m_chat->addMember({u"demo"_s, {u"demo-token"_s}, u"1001"_s, u"Demo"_s, u"Member"_s, {u"Operations"_s}});
        m_chat->addMember({u"demo2"_s, {u"demo2-token"_s}, u"1002"_s, u"Dana"_s, u"Second"_s});
        // Contact 1003 has no token and so cannot call the server, but can be invited to chats and
        // appears among the contacts.
        m_chat->addContact(u"1003"_s, u"Colleague"_s, u"One"_s, {u"Facilities"_s});
        m_fx = std::make_unique<SmFixture>();
        m_fx->signIn(u"fake-account-0001"_s, "1");
        m_fx->initialize();
        // The pair comes from the client's own cache, so what the server boxes for its public half
        // can be opened by the cache as well as by openCipher() with m_device.
        m_device = run(m_fx->cache()->getAsymmetricKeyPair());
    }

    // Qt Test calls this after a failed test too. The chat server goes before the two services it
    // refers to.
    void cleanup()
    {
        m_fx.reset();
        m_chat.reset();
        m_pubSub.reset();
        m_api.reset();
    }

    // Registration issues keys the publish/subscribe service knows and boxes the organisation key for the
    // sent public key; the client opens it.
    void registrationIssuesKeysAndTheOrganisationKey()
    {
        // The public key "x" is no good either, so the 401 shows that the token is judged before
        // the body.
        QCOMPARE(chat("PUT", u"/devices/dev-1"_s, u"nobody"_s, {{"deviceId", "dev-1"}, {"publicKey", "x"}}).status, 401);
        // The text is well-formed Base64, but it decodes to 31 bytes, which do not make a public
        // key.
        QCOMPARE(chat("PUT", u"/devices/dev-1"_s, u"demo"_s,
                      {{"deviceId", "dev-1"},
                       {"description", "macos-dev-1"},
                       {"publicKey", QByteArray(31, 'k').toBase64().toStdString()}})
                     .status,
                 400);
        // The device id in the body must match the one in the path; here dev-2 is sent to the path
        // of dev-1.
        QCOMPARE(chat("PUT", u"/devices/dev-1"_s, u"demo"_s,
                      {{"deviceId", "dev-2"}, {"publicKey", KeyPairX::encodedPublicKey(m_device).toStdString()}})
                     .status,
                 400);

        const Json device = registerDevice(u"demo"_s);
        QVERIFY(device["contactId"] == 1001);
        QVERIFY(device["deviceId"] == "dev-1");
        QVERIFY(device["description"] == "macos-dev-1");
        QCOMPARE(textOf(device["pubNub"]["channel"]), m_chat->organizationChannel(u"demo"_s));
        QVERIFY(device["pubNub"]["publishKey"] == FakeChatServer::kPublishKey);
        QVERIFY(device["pubNub"]["devKeySet"]["subscribeKey"] == FakeChatServer::kDevSubscribeKey);
        const auto record = QLRegisterChatDeviceDto::fromJson(ql::json::parse(QByteArray::fromStdString(device.dump())));
        QVERIFY(record.cipher);
        // What is boxed is the Base64 text of the organisation key, not its raw bytes, so the
        // opened string is compared with toBase64().
        QCOMPARE(QLSMUtils::openCipher(*record.cipher, m_device), QString::fromLatin1(m_chat->organizationKey().toBase64()));

        QCOMPARE(subscribeStatus(device, m_chat->organizationChannel(u"demo"_s)), 200);
        // An auth key opens the organisation channel of its own member and is refused on that of
        // another.
        QCOMPARE(subscribeStatus(device, m_chat->organizationChannel(u"demo2"_s)), 403);
        // Registering the device again issues a new key and withdraws the old one; another device keeps its own.
        const Json other = registerDevice(u"demo"_s, u"dev-2"_s);
        const Json again = registerDevice(u"demo"_s);
        QVERIFY(again["pubNub"]["authKey"] != device["pubNub"]["authKey"]);
        QCOMPARE(subscribeStatus(again, m_chat->organizationChannel(u"demo"_s)), 200);
        QCOMPARE(subscribeStatus(device, m_chat->organizationChannel(u"demo"_s)), 403);
        QCOMPARE(subscribeStatus(other, m_chat->organizationChannel(u"demo"_s)), 200);
        // Registering dev-1 twice and dev-2 once leaves two devices: a repeated id replaces its
        // entry, and the refused requests above added none.
        QCOMPARE(m_chat->devices(u"demo"_s).size(), 2);
    }

    // The chat list boxes each joined chat's key for the sent public key; an invited member's entry has
    // none, and joining publishes a sealed JOIN and answers with the key.
    void chatListKeysAndJoin()
    {
        const Json demoDevice = registerDevice(u"demo"_s);
        const Json device2 = registerDevice(u"demo2"_s);
        const QString team = m_chat->createChat(u"demo"_s, {u"demo2"_s}, u"Team"_s);
        // A chat without invitees gives demo2 a chat that demo has no part in, and a second list
        // entry for the paging check at the end.
        const QString other = m_chat->createChat(u"demo2"_s, {}, u"Private"_s);
        QVERIFY(!team.isEmpty() && !other.isEmpty());

        const Json joined = listEntry(u"demo"_s, team);
        QVERIFY(joined.contains("cipher"));
        QVERIFY(joined["chatType"] == "DIRECTORY");
        // In a list entry the invited ids include the creator, 1001, who has already joined. The
        // answer to a join below lists both under contactIds and leaves the invited ids empty.
        QVERIFY(joined["invitedContactIds"] == Json::array({1001, 1002}));
        const QByteArray chatKey = m_chat->chat(team)->key.toBase64();
        QCOMPARE(QLSMUtils::openCipher(QLCipherDto::fromJson(ql::json::parse(QByteArray::fromStdString(joined["cipher"].dump()))),
                                       m_device),
                 QString::fromLatin1(chatKey));
        QVERIFY(listEntry(u"demo"_s, other).is_null()); // not demo's chat

        const Json invited = listEntry(u"demo2"_s, team);
        QVERIFY(!invited.is_null());
        QVERIFY(!invited.contains("cipher"));
        QVERIFY(!invited.contains("joinedAt"));
        // One handshake asks for two channels, the chat's and its "-utility" companion. An invitee
        // is let in to both before joining, although the key is still withheld.
        QCOMPARE(subscribeStatus(device2, textOf(invited["channel"]) + u',' + textOf(invited["channel"]) + u"-utility"_s), 200);

        const Json joinBody = {
            {"channelName", "Team"}, {"deviceId", "dev-1"}, {"publicKey", KeyPairX::encodedPublicKey(m_device).toStdString()}};
        // The refusals are told apart: 404 for a chat that does not exist, 403 for one the member
        // was not invited to, and 400 for a device id the member has not registered.
        QCOMPARE(chat("PUT", u"/chats/no-such-chat"_s, u"demo2"_s, joinBody).status, 404);
        QCOMPARE(chat("PUT", u"/chats/"_s + other, u"demo"_s, joinBody).status, 403);
        Json unregistered = joinBody;
        unregistered["deviceId"] = "dev-9";
        QCOMPARE(chat("PUT", u"/chats/"_s + team, u"demo2"_s, unregistered).status, 400);
        const Answer join = chat("PUT", u"/chats/"_s + team, u"demo2"_s, joinBody);
        QCOMPARE(join.status, 200);
        QVERIFY(join.body["contactIds"] == Json::array({1001, 1002}));
        QVERIFY(join.body["invitedContactIds"] == Json::array());
        QVERIFY(join.body["pubNub"]["channel"] == invited["channel"]);
        // Joining hands back the auth key from registration instead of issuing a new one, so the
        // device record fetched earlier stays valid.
        QVERIFY(join.body["pubNub"]["authKey"] == device2["pubNub"]["authKey"]);
        // The chat has one key, boxed anew for each request: demo2 gets the same key that demo
        // found in the list.
        QCOMPARE(QLSMUtils::openCipher(
                     QLCipherDto::fromJson(ql::json::parse(QByteArray::fromStdString(join.body["cipher"].dump()))), m_device),
                 QString::fromLatin1(chatKey));
        // Joining again publishes nothing new.
        QCOMPARE(chat("PUT", u"/chats/"_s + team, u"demo2"_s, joinBody).status, 200);

        cacheOf(demoDevice);
        // `joined` was fetched before demo2 joined, yet it opens the later JOIN as well, because a
        // join does not change the chat's key. The second PUT would show up here as a fourth
        // record.
        const QList<QLPubNubMessage> records = chatRecords(joined);
        QCOMPARE(types(records), (QStringList {u"JOIN"_s, u"CHAT_INVITATION"_s, u"JOIN"_s}));
        QCOMPARE(records[0].contactId, u"1001"_s);
        QCOMPARE(records[1].newToChatIds, std::optional(QList<qint64> {1002}));
        QCOMPARE(records[2].contactId, u"1002"_s);
        QVERIFY(listEntry(u"demo2"_s, team).contains("cipher"));
        QVERIFY(listEntry(u"demo2"_s, team).contains("lastMessageTimestamp"));

        // Pages of the list.
        const Answer page2 = chat("GET", u"/chats?limit=1&page=2&filtered=true&publicKey=x"_s, u"demo2"_s);
        QVERIFY(page2.body["totalPages"] == 2);
        QVERIFY(page2.body["content"].size() == 1);
        QVERIFY(!page2.body["content"][0].contains("cipher")); // no usable public key
    }

    // Creating, inviting, renaming and leaving publish their sealed records; invitees hear of it on their
    // organisation channels with the title sealed under the organisation key.
    void createInviteRenameLeave()
    {
        const Json demoDevice = registerDevice(u"demo"_s);
        const Json device2 = registerDevice(u"demo2"_s);
        QCOMPARE(chat("POST", u"/chats/invitations"_s, u"demo"_s,
                      {{"contactIds", {999}}, {"displayName", "X"}, {"chatType", "DIRECTORY"}})
                     .status,
                 400);
        const Answer created = chat("POST", u"/chats/invitations"_s, u"demo"_s,
                                    {{"contactIds", {1002}}, {"displayName", "Night shift"}, {"chatType", "DIRECTORY"}});
        QCOMPARE(created.status, 200);
        const QString contextString = textOf(created.body["contextString"]);
        // The answer to creating a chat lists the invitees alone, [1002], while the answer to
        // adding contacts further down lists all the members, the creator included.
        QVERIFY(created.body["contactIds"] == Json::array({1002}));

        // The invitation on demo2's organisation channel: plain, its title opened by the client.
        const auto invitations = m_pubSub->messages(m_chat->organizationChannel(u"demo2"_s));
        QCOMPARE(invitations.size(), 1);
        // A reference into `invitations`, which holds its own list for the rest of the test, so
        // later publishing does not disturb it.
        const Json& invitation = invitations[0].payload;
        QVERIFY(invitation["type"] == "CHAT_INVITATION");
        QVERIFY(invitation["contactId"] == 1001);
        QVERIFY(invitation["contextString"] == contextString.toStdString());
        QVERIFY(!invitation.contains("ciphertext"));
        // The client now acts as demo2. The organisation key in that device record is what opens
        // the title.
        auto cache = cacheOf(device2);
        const BaseMessage received {invitations[0].channel, ql::json::parse(QByteArray::fromStdString(invitation.dump())),
                                    invitations[0].timetoken};
        QCOMPARE(run(cache->decryptOrgValue(received, textOf(invitation["title"]))), std::optional(u"Night shift"_s));
        // The envelope has no ciphertext, so the cache has to take the payload as it is and still
        // recognise its type.
        QCOMPARE(run(cache->decryptEnvelope(received, received.channel)).type, QLPubNubMessageType::chatInvitation);

        QCOMPARE(chat("PATCH", u"/chats/invitations/"_s + contextString, u"demo"_s,
                      {{"chatType", "DIRECTORY"}, {"contactsToAdd", {999}}})
                     .status,
                 400);
        QCOMPARE(chat("PATCH", u"/chats/invitations/"_s + contextString, u"demo2"_s,
                      {{"chatType", "DIRECTORY"}, {"contactsToAdd", {1003}}})
                     .status,
                 403); // invited, not joined
        // 1002 is already invited and 1003 is new. The request succeeds for both, but only the new
        // one is told: demo2's organisation channel still has one message, and the chat record
        // separates invitedIds {1002, 1003} from newToChatIds {1003}.
        const Answer added = chat("PATCH", u"/chats/invitations/"_s + contextString, u"demo"_s,
                                  {{"chatType", "DIRECTORY"}, {"contactsToAdd", {1002, 1003}}});
        QCOMPARE(added.status, 200);
        QVERIFY(added.body["contactIds"] == Json::array({1001, 1002, 1003}));
        QCOMPARE(m_pubSub->messages(m_chat->organizationChannel(u"demo2"_s)).size(), 1); // invited once
        // demo2 has to join before demo leaves, since afterwards the records are read through
        // demo2's list entry, which carries the key only for a joined member.
        QCOMPARE(chat("PUT", u"/chats/"_s + contextString, u"demo2"_s,
                      {{"channelName", "Night shift"},
                       {"deviceId", "dev-1"},
                       {"publicKey", KeyPairX::encodedPublicKey(m_device).toStdString()}})
                     .status,
                 200);

        // A name of nothing but spaces counts as empty.
        QCOMPARE(chat("PATCH", u"/chats/"_s + contextString, u"demo"_s, {{"channelName", "  "}}).status, 400);
        const Answer renamed = chat("PATCH", u"/chats/"_s + contextString, u"demo"_s, {{"channelName", "Day shift"}});
        QCOMPARE(renamed.status, 200);
        QVERIFY(renamed.body["channelName"] == "Day shift");

        // Taken as a copy now, because the channel is still needed once the members have left and
        // their lists no longer show the chat.
        const QString channel = m_chat->chat(contextString)->channel;
        // The answer to leaving is the bare JSON number 1, not an object. A second leave gets a
        // 403, as demo is no longer a member.
        QVERIFY(chat("POST", u"/chats/"_s + contextString + u"/leave"_s, u"demo"_s).body == Json(1));
        QCOMPARE(chat("POST", u"/chats/"_s + contextString + u"/leave"_s, u"demo"_s).status, 403);
        QVERIFY(listEntry(u"demo"_s, contextString).is_null());
        QCOMPARE(subscribeStatus(demoDevice, channel), 403);
        // A member who left still removes the chat's push channel; adding it again is refused.
        QCOMPARE(pushStatus(demoDevice, u"remove"_s, channel + u"-push"_s), 200);
        QCOMPARE(pushStatus(demoDevice, u"add"_s, channel + u"-push"_s), 403);

        cacheOf(device2);
        // Six records from creating, adding, joining, renaming and leaving. The refused requests
        // in between left no trace, or the indexes below would shift.
        const QList<QLPubNubMessage> records = chatRecords(listEntry(u"demo2"_s, contextString));
        QCOMPARE(types(records),
                 (QStringList {u"JOIN"_s, u"CHAT_INVITATION"_s, u"CHAT_INVITATION"_s, u"JOIN"_s, u"NAME_CHANGE"_s, u"LEAVE"_s}));
        QCOMPARE(records[1].newToChatIds, std::optional(QList<qint64> {1002}));
        QCOMPARE(records[2].invitedIds, std::optional(QList<qint64> {1002, 1003}));
        QCOMPARE(records[2].newToChatIds, std::optional(QList<qint64> {1003}));
        QCOMPARE(records[3].contactId, u"1002"_s);
        QCOMPARE(records[4].oldName, std::optional(u"Night shift"_s));
        QCOMPARE(records[4].newName, std::optional(u"Day shift"_s));
        QCOMPARE(records[5].contactId, u"1001"_s);
        QVERIFY(listEntry(u"demo2"_s, contextString)["channelName"] == "Day shift");

        // The server side of leaving, for tests of a chat that drops out of a member's list.
        QVERIFY(m_chat->removeFromChat(contextString, u"demo2"_s));
        QVERIFY(!m_chat->removeFromChat(contextString, u"demo2"_s));
        QVERIFY(listEntry(u"demo2"_s, contextString).is_null());
        // The six records above and the one from the removal make seven. They are counted on the
        // channel because no member's list has an entry left that chatRecords() could use.
        QCOMPARE(m_pubSub->messages(channel).size(), 7);
    }

    // Contacts come in pages; "since" keeps only those changed after it; an unknown contact is a 400.
    void contactsPagedSince()
    {
        // From here on contacts are dated 5000, against 1000 for the three that init() added.
        m_now = 5'000;
        m_chat->addContact(u"1004"_s, u"Robin"_s, u"Reyes"_s);
        m_chat->addContact(u"1005"_s, u"Former"_s, u"Colleague"_s, {}, false);
        const Answer first = chat("GET", u"/contacts?limit=2&page=1&since=0"_s);
        QCOMPARE(first.status, 200);
        // Five contacts at two a page make three pages. Active and inactive ones are paged
        // together and then split, so the last page holds just 1005, under "inactive".
        QVERIFY(first.body["totalPageCount"] == 3);
        QVERIFY(first.body["pageNo"] == 1);
        QVERIFY(first.body["active"].size() == 2);
        QVERIFY(first.body["active"][0]["id"] == 1001);
        QVERIFY(first.body["active"][0]["smUser"] == true);
        const Answer last = chat("GET", u"/contacts?limit=2&page=3&since=0"_s);
        QVERIFY(last.body["active"].empty());
        QVERIFY(last.body["inactive"].size() == 1);
        QVERIFY(last.body["inactive"][0]["id"] == 1005);

        // The limit is exclusive: contacts dated exactly 1000 are left out, and 1004 and 1005,
        // dated 5000, remain. Both fit on one page.
        const Answer changed = chat("GET", u"/contacts?limit=500&page=1&since=1000"_s);
        QVERIFY(changed.body["active"].size() == 1);
        QVERIFY(changed.body["active"][0]["id"] == 1004);
        QVERIFY(changed.body["totalPageCount"] == 1);
        m_now = 6'000;
        // A change of state dates the contact anew, at 6000. With since=5000 it is the one that
        // comes back, while 1004 and 1005, dated exactly 5000, do not.
        m_chat->setContactActive(u"1003"_s, false);
        const Answer later = chat("GET", u"/contacts?limit=500&page=1&since=5000"_s);
        QVERIFY(later.body["inactive"].size() == 1 && later.body["inactive"][0]["id"] == 1003);
        QVERIFY(later.body["active"].empty());
        QCOMPARE(chat("GET", u"/contacts?limit=0&page=1"_s).status, 400);

        const Answer one = chat("GET", u"/contacts/1002"_s);
        QCOMPARE(one.status, 200);
        QVERIFY(one.body["firstName"] == "Dana");
        QCOMPARE(chat("GET", u"/contacts/4242"_s).status, 400);
        QCOMPARE(chat("GET", u"/contacts/1002"_s, u"nobody"_s).status, 401);
    }

    // Unread sets and receipts come from what the chat and utility channels carried.
    void receiptsAndUnreadFromTheChannels()
    {
        const Json demoDevice = registerDevice(u"demo"_s);
        const QString team = m_chat->createChat(u"demo"_s, {u"demo2"_s}, u"Team"_s, u"DIRECTORY"_s, true);
        // postText() returns the message id, which the unread sets and the receipts refer to.
        const QString first = m_chat->postText(team, u"demo2"_s, u"one"_s);
        const QString second = m_chat->postText(team, u"demo2"_s, u"two"_s);
        m_chat->postText(team, u"demo"_s, u"mine"_s);

        // demo's own message is not unread for demo, which leaves the two from demo2. The unknown
        // chat is left out of the answer instead of failing the request.
        const Answer unread = chat("POST", u"/chats/me"_s, u"demo"_s, {{"chatContextStrings", {team.toStdString(), "unknown"}}});
        QCOMPARE(unread.status, 200);
        QVERIFY(unread.body.size() == 1);
        QVERIFY(unread.body[0]["contextString"] == team.toStdString());
        QVERIFY(unread.body[0]["unread"] == Json::array({first.toStdString(), second.toStdString()}));

        const QString utility = m_chat->chat(team)->channel + u"-utility"_s;
        // The download receipt names both messages and the read receipt just the first.
        // Downloading does not make a message read, so the second stays in the unread set.
        QCOMPARE(
            publish(
                demoDevice, utility,
                {{"type", "DOWNLOAD_RECEIPT"}, {"contactId", 1001}, {"messageIds", {first.toStdString(), second.toStdString()}}}),
            200);
        QCOMPARE(
            publish(demoDevice, utility, {{"type", "READ_RECEIPT"}, {"contactId", 1001}, {"messageIds", {first.toStdString()}}}),
            200);
        // A typing signal shares the utility channel but has no "type". It must be accepted and
        // leave the receipts as they were.
        QCOMPARE(publish(demoDevice, utility, {{"contactId", 1001}, {"typing", true}, {"messageIds", Json::array()}}), 200);
        const Answer after = chat("POST", u"/chats/me"_s, u"demo"_s, {{"chatContextStrings", {team.toStdString()}}});
        QVERIFY(after.body[0]["unread"] == Json::array({second.toStdString()}));

        // The messages are in publishing order: the download receipt at 0 and the read receipt at
        // 1. Their timetokens are the times that the receipts route reports.
        const auto carried = m_pubSub->messages(utility);
        const Answer receipts = chat("GET", u"/receipts/"_s + first, u"demo2"_s);
        QCOMPARE(receipts.status, 200);
        QVERIFY(receipts.body.size() == 1);
        QVERIFY(receipts.body[0]["contactId"] == 1001);
        QVERIFY(receipts.body[0]["downloadedAt"] == carried[0].timetoken);
        QVERIFY(receipts.body[0]["readAt"] == carried[1].timetoken);
        const Answer downloadedOnly = chat("GET", u"/receipts/"_s + second, u"demo2"_s);
        // The field is present with a null value when a message was downloaded but not read.
        QVERIFY(downloadedOnly.body[0]["readAt"].is_null());
        QVERIFY(chat("GET", u"/receipts/unknown"_s).body == Json::array());
    }

    // An away record a member seals on their own organisation channel reaches every other member's.
    void awayRecordsCopied()
    {
        const Json demoDevice = registerDevice(u"demo"_s);
        const Json device2 = registerDevice(u"demo2"_s);
        auto cache = cacheOf(demoDevice);
        const QString own = m_chat->organizationChannel(u"demo"_s);
        // The client seals the record as demo, in the ciphertext and nonce form that the
        // organisation channel carries. The organisation key is common to the members, so demo2's
        // device record opens it below.
        const QMap<QString, QString> sealed =
            run(cache->encryptMessage(own, QLPubNubMessage::away(u"1001"_s, u"On leave"_s, true)));
        const Json payload = {{"ciphertext", sealed.value(u"ciphertext"_s).toStdString()},
                              {"nonce", sealed.value(u"nonce"_s).toStdString()}};
        // This refused publish must leave nothing behind, as the single message counted on demo2's
        // channel has to be the server's copy.
        QCOMPARE(publish(demoDevice, m_chat->organizationChannel(u"demo2"_s), payload), 403); // not demo's channel
        QCOMPARE(publish(demoDevice, own, payload), 200);

        const auto copies = m_pubSub->messages(m_chat->organizationChannel(u"demo2"_s));
        QCOMPARE(copies.size(), 1);
        // The copy keeps the author's contact id as its publisher, so the receiver sees whose
        // record it is.
        QCOMPARE(copies[0].publisher, u"1001"_s);
        // Switches the shared cache to demo2, to show that the receiver can open the copy with
        // their own device record.
        cache = cacheOf(device2);
        const QLPubNubMessage away = run(cache->decryptEnvelope(
            BaseMessage {copies[0].channel, ql::json::parse(QByteArray::fromStdString(copies[0].payload.dump())),
                         copies[0].timetoken},
            copies[0].channel));
        QCOMPARE(away.type, QLPubNubMessageType::awayMessage);
        QCOMPARE(away.awayMessage, std::optional(u"On leave"_s));
        QCOMPARE(m_pubSub->messages(own).size(), 1); // no copy back
    }

    // The control route opens an incident chat for the named members, with sealed messages.
    void controlRouteOpensIncidentChats()
    {
        const Json demoDevice = registerDevice(u"demo"_s);
        // Posts to the control route without an Authorization header, as it acts for the test and
        // not for a member.
        const auto control = [this](const Json& body) {
            return send("POST", m_api->origin() + u"/fake-control/incident-chats"_s, {}, QByteArray::fromStdString(body.dump()));
        };
        // One unknown name refuses the whole request. This and the next two refusals all use
        // incident 42, and the later request for it still gets a 200, so a refusal leaves no chat
        // behind.
        QCOMPARE(control({{"incidentId", "42"}, {"title", "Fire"}, {"members", {"demo", "nobody"}}}).status, 400);
        // Json::array() is spelled out because empty braces would make a null value, not an empty
        // list.
        QCOMPARE(control({{"incidentId", "42"}, {"title", "Fire"}, {"members", Json::array()}}).status, 400);
        QCOMPARE(
            control(
                {{"incidentId", 42}, {"title", "Fire"}, {"members", {"demo"}}, {"messages", {{{"from", "x"}, {"text", "t"}}}}})
                .status,
            400);
        // Members may be given by name or by contact id: "demo" and "1002" are the two members,
        // and the message's sender "demo2" is the same person as "1002".
        const Answer opened = control({{"incidentId", 42},
                                       {"title", "Fire"},
                                       {"members", {"demo", "1002"}},
                                       {"messages", {{{"from", "demo2"}, {"text", "Assembly point B"}}}}});
        QCOMPARE(opened.status, 200);
        QVERIFY(opened.body["contextString"] == "ibc_42");
        // The incident id may be a number or a string. "42" leads to the same chat, ibc_42, as 42
        // did, so opening it again is a conflict.
        QCOMPARE(control({{"incidentId", "42"}, {"title", "Fire"}, {"members", {"demo"}}}).status, 409);

        const Json entry = listEntry(u"demo"_s, u"ibc_42"_s);
        QVERIFY(entry["chatType"] == "INCIDENT");
        QVERIFY(entry["channelName"] == "Fire");
        QVERIFY(entry["channel"] == opened.body["channel"]);
        QCOMPARE(subscribeStatus(demoDevice, textOf(entry["channel"])), 200);
        cacheOf(demoDevice);
        const QList<QLPubNubMessage> records = chatRecords(entry);
        // Unlike createChat(), opening an incident chat puts no JOIN or invitation on the chat's
        // own channel, so the text is its one record. The invitation goes to the organisation
        // channel.
        QCOMPARE(records.size(), 1);
        QCOMPARE(records[0].type, QLPubNubMessageType::text);
        QCOMPARE(records[0].contactId, u"1002"_s);
        QCOMPARE(records[0].content, std::optional(u"Assembly point B"_s));
        // Each chat has a "-push" companion channel, where the text is announced under its
        // sender's contact id.
        const auto pushes = m_pubSub->messages(textOf(entry["channel"]) + u"-push"_s);
        QCOMPARE(pushes.size(), 1);
        QVERIFY(pushes[0].payload["pn_fcm"]["android"]["data"]["conversation"] == "ibc_42");
        QVERIFY(pushes[0].payload["pn_fcm"]["android"]["data"]["senderContactId"] == "1002");
        QCOMPARE(pushes[0].publisher, u"1002"_s);
        const auto invitations = m_pubSub->messages(m_chat->organizationChannel(u"demo"_s));
        QCOMPARE(invitations.size(), 1);
        QVERIFY(invitations[0].payload["contextString"] == "ibc_42");
        QVERIFY(invitations[0].payload["contactId"] != 1001); // not "sent by the member", so clients join
    }

    // The push control route publishes only a text's chat push, as the named member's device would.
    void controlRoutePublishesChatPushes_data()
    {
        // The body is raw bytes and not a Json value, so that a row can send text that does not
        // parse.
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("publisher"); // empty: nothing published
        // ibc_5 is the context string of the chat that the test opens for incident "5"; the rows
        // and that call have to be changed together.
        QTest::newRow("from demo2") << QByteArray(R"({"contextString":"ibc_5","from":"demo2"})") << 200 << u"1002"_s;
        QTest::newRow("by contact id") << QByteArray(R"({"contextString":"ibc_5","from":"1001"})") << 200 << u"1001"_s;
        QTest::newRow("unknown member") << QByteArray(R"({"contextString":"ibc_5","from":"x"})") << 400 << u""_s;
        QTest::newRow("unknown chat") << QByteArray(R"({"contextString":"nope","from":"demo2"})") << 400 << u""_s;
        QTest::newRow("not JSON") << QByteArray("push") << 400 << u""_s;
    }

    void controlRoutePublishesChatPushes()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, publisher);
        // The chat is opened without messages, so its push channel starts empty and whatever is
        // counted there comes from the request below.
        const QString context = m_chat->openIncidentChat(u"5"_s, u"Flood"_s, {u"demo"_s, u"demo2"_s});
        const QString push = m_chat->chat(context)->channel + u"-push"_s;

        const Answer answer = send("POST", m_api->origin() + u"/fake-control/chat-pushes"_s, {}, body);

        QCOMPARE(answer.status, status);
        const auto pushes = m_pubSub->messages(push);
        QCOMPARE(pushes.size(), publisher.isEmpty() ? 0 : 1);
        // Nothing was published, so pushes[0] would be out of range.
        if (publisher.isEmpty())
            return;
        QVERIFY(answer.body["channel"] == push.toStdString());
        QCOMPARE(pushes[0].publisher, publisher);
        QVERIFY(pushes[0].payload["pn_fcm"]["android"]["data"]["conversation"] == context.toStdString());
        QVERIFY(pushes[0].payload["pn_fcm"]["android"]["data"]["senderContactId"] == publisher.toStdString());
    }
};

#include "tst_fake_chat_server.moc"

} // namespace QL_FILE_SCOPE

// Runs the tests under a QCoreApplication: the network replies need an event loop, but no display
// is required.
QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestFakeChatServer)
