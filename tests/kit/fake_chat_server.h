#pragma once

#include "kit/fake_api_server.h"
#include "kit/fake_pubsub_service.h"

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace ql::test {

/// A stateful secure-chat server for one organisation, answering the member API's chat paths on a
/// FakeApiServer and publishing on a FakePubSubService:
///   PUT   <root>/secure-chats/devices/<device id>          {"deviceId","description","publicKey"}
///   GET   <root>/secure-chats/chats?limit=&page=&filtered=&deviceId=&publicKey=
///   PUT   <root>/secure-chats/chats/<context string>       {"channelName","deviceId","publicKey"}  (join)
///   PATCH <root>/secure-chats/chats/<context string>       {"channelName"}                        (rename)
///   POST  <root>/secure-chats/chats/<context string>/leave
///   POST  <root>/secure-chats/chats/invitations            {"contactIds","displayName","chatType"}
///   PATCH <root>/secure-chats/chats/invitations/<context>  {"chatType","contactsToAdd"}
///   POST  <root>/secure-chats/chats/me                     {"chatContextStrings"}                  (unread)
///   GET   <root>/secure-chats/contacts?limit=&page=&since=
///   GET   <root>/secure-chats/contacts/<contact id>        (400 for an unknown contact)
///   GET   <root>/secure-chats/receipts/<message id>
/// and the control route (for tests and trials; no client calls it):
///   POST  /fake-control/incident-chats  {"incidentId", "title", "members": [names or contact ids],
///                                        "messages": [{"from": name or contact id, "text"}]}
///         opens the incident chat "ibc_<incidentId>" with the members joined, publishes the messages
///         as `postText` does and a plain invitation (from contact 0) on each member's organisation channel;
///         answers {"contextString", "channel"}, 400 for a bad body or an unknown member, 409 when open.
///   POST  /fake-control/chat-pushes  {"contextString", "from": name or contact id}
///         publishes the chat push payload of a text from that member on the chat's "-push" channel, with
///         the member as publisher (no text record); answers {"channel"}, 400 for an unknown chat or member.
///   POST  /fake-control/chat-removals  {"contextString", "member": name or contact id}
///         takes the member out of the chat (as `removeFromChat`: a LEAVE record with the member as
///         publisher, their grant on the chat's channels withdrawn); answers {"channel"}, 400 for an
///         unknown chat or member, 403 when the member is not in it.
///   POST  /fake-control/contacts  {"id": decimal, "firstName", "lastName"}
///         adds (or replaces) a directory contact without a device; answers {"id"}, 400 for a bad body.
///
/// Members are told apart by the access token of "Authorization: token <access token>" (401 without a
/// known one). Registering a device issues a publish/subscribe auth key granted (for the member's
/// contact id as user id) the member's organisation channel and the channel, "-utility" and "-push" of
/// every chat the member is in or invited to; the reply boxes the organisation key for the sent public
/// key (libsodium public-key box from the server's own key pair; the plaintext is the key's Base64).
/// Every chat has its own key, boxed per device: in a chat list entry for the "publicKey" sent (only once
/// the member has joined; an invited member's entry has no cipher, so the client joins), in a join reply
/// for the body's public key. Creating, inviting, joining, renaming and leaving publish sealed records
/// (secret box under the chat key, {"ciphertext","nonce"}) on the chat channel: JOIN, CHAT_INVITATION,
/// NAME_CHANGE, LEAVE, with the acting member as "contactId" and publisher. An invitee also gets a
/// plain CHAT_INVITATION on their organisation channel whose "title" is sealed with the organisation key
/// under the payload's "nonce". A sealed record a member publishes on their own organisation channel (an
/// away record) is copied to every other member's organisation channel. Receipts and unread sets are
/// read from what the channels carried: a receipt's downloadedAt / readAt is the timetoken of the first
/// DOWNLOAD_RECEIPT / READ_RECEIPT of that contact for the message; a chat's unread ids are its TEXT
/// records from others without the member's READ_RECEIPT, oldest first.
class FakeChatServer : public QObject {
    Q_OBJECT
public:
    using Json = nlohmann::ordered_json;

    // The keys of the publish/subscribe service, as the device record and join replies carry them.
    static constexpr const char* kPublishKey = "fake-pubsub-publish-key";
    static constexpr const char* kSubscribeKey = "fake-pubsub-subscribe-key";
    static constexpr const char* kDevPublishKey = "fake-pubsub-dev-publish-key";
    static constexpr const char* kDevSubscribeKey = "fake-pubsub-dev-subscribe-key";

    struct Member {
        QString name;             ///< how tests and the control route name the member ("demo")
        QStringList accessTokens; ///< the access tokens its requests may carry (signed in, refreshed)
        QString contactId;        ///< a decimal id
        QString firstName;
        QString lastName;
        QStringList groups = {};
    };

    /// A registered chat device of a member.
    struct Device {
        QString deviceId;
        QByteArray publicKey;
        QString authKey; ///< the publish/subscribe auth key issued to it
    };

    /// A chat as the server keeps it.
    struct Chat {
        QString contextString;
        QString channel;
        QString name;
        QString chatType = QStringLiteral("DIRECTORY"); ///< the wire text: "DIRECTORY", "INCIDENT", …
        QByteArray key;                                 ///< 32 bytes
        QStringList contactIds;                         ///< joined members, in joining order
        QStringList invitedContactIds;                  ///< invited, not joined yet
        QHash<QString, qint64> joinedAt;                ///< contact id → milliseconds since the epoch
        QHash<QString, qint64> invitedAt;
    };

    /// Answers on `api` under `root` (the member API's root path) and publishes on `pubSub`, whose key
    /// sets it adds. Both must outlive this object.
    FakeChatServer(FakeApiServer& api, FakePubSubService& pubSub, QString root = QStringLiteral("/api/v2"),
                   QObject* parent = nullptr);
    ~FakeChatServer() override;

    /// A member of the organisation; also a contact of the directory.
    void addMember(const Member& member);
    /// Lets `member` also be known by `token` (a test's own sign-in).
    void addAccessToken(const QString& member, const QString& token);
    /// A contact of the directory who is not a member here (no sign-in, no device).
    void addContact(const QString& id, const QString& firstName, const QString& lastName, const QStringList& groups = {},
                    bool active = true);
    /// Moves a contact between the active and inactive lists; counts as a change for "since".
    void setContactActive(const QString& id, bool active);

    /// Opens a chat as if `creator` had created it with `invited` (member names or contact ids), without
    /// a request: the creator joined, the others invited (or joined, with `allJoined`). Publishes the
    /// same records as creating through the API. Returns the context string; empty for an unknown name.
    QString createChat(const QString& creator, const QStringList& invited, const QString& name,
                       const QString& chatType = QStringLiteral("DIRECTORY"), bool allJoined = false,
                       const QString& contextString = {});
    /// Opens the incident chat "ibc_<incidentId>" with `members` joined, as the control route does;
    /// `messages` are (member, text) pairs published sealed. Empty when a member is unknown or the chat
    /// is open already.
    QString openIncidentChat(const QString& incidentId, const QString& title, const QStringList& members,
                             const QList<QPair<QString, QString>>& messages = {});
    /// Takes `member` out of the chat as if they had left it (a LEAVE record when they had joined); false
    /// when the chat or the member is unknown or not in it.
    bool removeFromChat(const QString& contextString, const QString& member);
    /// Publishes a sealed TEXT record from `member` on the chat, and the chat push payload on its "-push"
    /// channel as the sender's device would; returns the record's id (empty when unknown).
    QString postText(const QString& contextString, const QString& member, const QString& text);

    std::optional<Chat> chat(const QString& contextString) const;
    QList<Chat> chats() const { return m_chats; }
    std::optional<Member> member(const QString& nameOrContactId) const;
    QList<Device> devices(const QString& member) const;
    /// The member's organisation channel.
    QString organizationChannel(const QString& member) const;
    /// The organisation key (32 bytes) that boxes to every device and seals invitation titles.
    QByteArray organizationKey() const { return m_orgKey; }
    /// The server's public key, the sender of every box.
    QByteArray serverPublicKey() const { return m_publicKey; }
    /// The record inside a sealed payload under `key`; none when it does not open or is not JSON.
    static std::optional<Json> openRecord(const Json& payload, const QByteArray& key);
    /// A sealed payload {"ciphertext","nonce"} of `record` under `key`.
    static Json sealRecord(const Json& record, const QByteArray& key);

    /// The clock of joinedAt, invitedAt and contact changes (default: the wall clock, milliseconds).
    void setNow(std::function<qint64()> nowMs) { m_now = std::move(nowMs); }

private:
    struct Contact {
        QString id;
        QString firstName;
        QString lastName;
        QStringList groups;
        bool active = true;
        bool smUser = false;
        qint64 changedAt = 0;
    };

    Reply handle(const RecordedRequest& request);
    Reply control(const RecordedRequest& request);
    Reply pushControl(const RecordedRequest& request);
    Reply removalControl(const RecordedRequest& request);
    Reply contactControl(const RecordedRequest& request);
    /// The chat push payload of a text from `from`, on the chat's "-push" channel.
    void publishChatPush(const Chat& chat, const Member& from);
    Reply registerDevice(const Member& member, const QString& deviceId, const Json& body);
    Reply listChats(const Member& member, const RecordedRequest& request);
    Reply joinChat(const Member& member, const QString& contextString, const Json& body);
    Reply renameChat(const Member& member, const QString& contextString, const Json& body);
    Reply leaveChat(const Member& member, const QString& contextString);
    Reply createInvitation(const Member& member, const Json& body);
    Reply patchInvitation(const Member& member, const QString& contextString, const Json& body);
    Reply unread(const Member& member, const Json& body);
    Reply contacts(const RecordedRequest& request);
    Reply contact(const QString& id);
    Reply receipts(const Member& member, const QString& messageId);

    std::optional<Member> memberOfRequest(const RecordedRequest& request) const;
    Chat* findChat(const QString& contextString);
    const Contact* findContact(const QString& id) const;
    Json contactJson(const Contact& contact) const;
    Json cipherFor(const QByteArray& plainKey, const QByteArray& publicKey) const;
    Json pubNubJson(const QString& authKey, const QString& channel) const;
    void regrant(const QString& contactId);
    void publishRecord(Chat& chat, const QString& actor, Json record);
    void inviteOnOrganisationChannel(const Chat& chat, const QString& inviter, const QString& invitee,
                                     const QStringList& newToChat);
    QList<QPair<Json, qint64>> openedRecords(const Chat& chat) const;
    void copyAwayRecord(const QString& channel, const QString& publisher, qint64 timetoken);
    QString nextChatNumber();
    qint64 now() const { return m_now(); }

    FakeApiServer& m_api;
    FakePubSubService& m_pubSub;
    QString m_root;
    QByteArray m_publicKey;
    QByteArray m_secretKey;
    QByteArray m_orgKey;
    QList<Member> m_members;
    QList<Contact> m_contacts;
    QList<Chat> m_chats;
    QHash<QString, QList<Device>> m_devices; // contact id → devices
    std::function<qint64()> m_now;
    int m_chatCounter = 0;
};

} // namespace ql::test
