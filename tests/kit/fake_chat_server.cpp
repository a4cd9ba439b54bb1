/*
 * Plays the server side of an encrypted chat service on top of a fake API server and a fake
 * publish/subscribe service. Requests under the chat root go through one dispatcher that finds the
 * member by access token and hands over to a method per call, while a few control routes let a
 * test act from outside without a token. Chats, members, contacts and devices live in lists in
 * this object, but messages and receipts are kept only by the publish/subscribe service and are
 * read back from there. Records on a chat's channel are sealed with the chat's key, which a client
 * receives boxed to its own public key. After a change to who is in a chat or which devices a
 * member has, the channel grants have to be computed again.
 */
#include "kit/fake_chat_server.h"

#include "kernel/errors.h"
#include "kernel/net/percent_encoding.h"

#include <QDateTime>
#include <QPointer>
#include <QUuid>

#include <sodium.h>

#include <algorithm>

namespace ql::test {

namespace {

using Json = nlohmann::ordered_json;

// The JSON type is the ordered one, so members appear in the reply in the order the callers write
// them.
Reply chatJson(int status, const Json& body)
{
    return Reply::json(status, QByteArray::fromStdString(body.dump()));
}

// The status goes out twice, as the HTTP status and inside the body: chatError(404, "No such
// chat") sends 404 with {"status":404,"message":"No such chat"}.
Reply chatError(int status, const char* message)
{
    return chatJson(status, {{"status", status}, {"message", message}});
}

// A segment that cannot be decoded becomes empty text, so the exception does not leave the route
// handler. Empty text matches no fixed path word and no chat, and registerDevice refuses it as a
// device id.
QString segmentText(QByteArrayView raw)
{
    try {
        return net::percentDecode(raw);
    } catch (const Exception&) {
        return {};
    }
}

// Gives UTF-8, which is what the JSON library expects of its strings.
std::string text(const QString& value)
{
    return value.toStdString();
}

// The conversion alone would also take a sign, so every character is checked to be a digit as
// well. "42" passes; "", "-5", "+5" and "9223372036854775808" (one above the largest qint64) do
// not, which keeps the conversion in idJson within range.
bool isDecimal(const QString& id)
{
    bool ok = false;
    id.toLongLong(&ok);
    return ok && !id.isEmpty() && std::all_of(id.cbegin(), id.cend(), [](QChar c) { return c.isDigit(); });
}

/// A contact id as the chat API writes it: a number when it is decimal, else the text.
Json idJson(const QString& id)
{
    return isDecimal(id) ? Json(id.toLongLong()) : Json(text(id));
}

// Starts from an explicit array, so an empty list is written as [] and not as null.
Json idList(const QStringList& ids)
{
    Json list = Json::array();
    for (const QString& id : ids)
        list.push_back(idJson(id));
    return list;
}

/// A JSON contact id (number or text) as text; empty for anything else.
QString idOf(const Json& value)
{
    // 7 and "7" both give "7", so ids compare equal whichever way a client wrote them. A number
    // with a fraction part, such as 7.0, is not an integer to the JSON library and gives empty
    // text.
    if (value.is_number_integer())
        return QString::number(value.get<qint64>());
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    return {};
}

std::optional<QString> textMember(const Json& object, const char* key)
{
    // A body that failed to parse is not an object either, so callers may pass a discarded parse
    // result straight in and get none.
    if (!object.is_object())
        return std::nullopt;
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

QByteArray randomBytes(qsizetype size)
{
    QByteArray bytes(size, 0);
    randombytes_buf(bytes.data(), size_t(size));
    return bytes;
}

/// A 32-byte public key from standard Base64; none otherwise.
std::optional<QByteArray> publicKeyOf(const std::optional<QString>& base64)
{
    if (!base64)
        return std::nullopt;
    // Decoding stops at the first character outside the standard alphabet; without this option
    // such characters would be skipped and a damaged key could still come out with some length.
    const auto decoded = QByteArray::fromBase64Encoding(base64->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // The length check matters because libsodium takes a bare pointer and reads the full key
    // length from it.
    if (!decoded || decoded.decoded.size() != crypto_box_PUBLICKEYBYTES)
        return std::nullopt;
    return decoded.decoded;
}

// A random UUID as 36 characters without braces. It serves as record id and as the varying part of
// the auth keys.
QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// An incident's chat is found by its context string alone: incident "7" has the chat "ibc_7".
// Opening the chat and the check for an already open one both build the string from this prefix
// and have to agree.
const QString kIncidentPrefix = QStringLiteral("ibc_");

} // namespace

// Needs both services to outlive this object, since it keeps references to them. It makes its own
// key pair and the organisation key, registers the two key sets with the publish/subscribe
// service, and then scripts its routes on the API server.
FakeChatServer::FakeChatServer(FakeApiServer& api, FakePubSubService& pubSub, QString root, QObject* parent)
    : QObject(parent), m_api(api), m_pubSub(pubSub), m_root(std::move(root))
{
    // sodium_init returns 1 when the library was initialised before, so only a negative result is
    // a failure and several servers can be made in one process.
    if (sodium_init() < 0)
        qFatal("libsodium could not be initialised");
    // Both buffers need their full size before the call, because crypto_box_keypair writes through
    // the pointers without knowing their lengths.
    m_publicKey = QByteArray(crypto_box_PUBLICKEYBYTES, 0);
    m_secretKey = QByteArray(crypto_box_SECRETKEYBYTES, 0);
    crypto_box_keypair(reinterpret_cast<unsigned char*>(m_publicKey.data()),
                       reinterpret_cast<unsigned char*>(m_secretKey.data()));
    // One key for the whole organisation: each registered device receives it, and the titles of
    // invitations are sealed with it.
    m_orgKey = randomBytes(crypto_secretbox_KEYBYTES);
    m_now = [] { return QDateTime::currentMSecsSinceEpoch(); };

    m_pubSub.addKeySet(QString::fromLatin1(kPublishKey), QString::fromLatin1(kSubscribeKey));
    m_pubSub.addKeySet(QString::fromLatin1(kDevPublishKey), QString::fromLatin1(kDevSubscribeKey));
    // Lets a record a member publishes on its own organisation channel reach the other members.
    // The connection ends by itself when this object is destroyed.
    connect(&m_pubSub, &FakePubSubService::published, this, &FakeChatServer::copyAwayRecord);

    const QByteArray prefix = (m_root + QStringLiteral("/secure-chats/")).toUtf8();
    // The routes outlive this object on the server: a request that arrives after it went is refused.
    const QPointer<FakeChatServer> self(this);
    // One prefix route per method catches everything below the chat root; handle() tells the paths
    // apart and answers 404 for those it does not know.
    for (const char* method : {"GET", "PUT", "POST", "PATCH", "DELETE"}) {
        m_api.on(QByteArray(method), prefix,
                 Action([self](const RecordedRequest& request) { return self ? self->handle(request) : Reply::json(503, "{}"); }),
                 FakeApiServer::PathMatch::Prefix);
    }
    // The control routes are matched by their whole path, lie outside the chat root and do not
    // pass through handle(), so they ask for no access token.
    m_api.on("POST", "/fake-control/incident-chats",
             Action([self](const RecordedRequest& request) { return self ? self->control(request) : Reply::json(503, "{}"); }));
    m_api.on("POST", "/fake-control/chat-pushes", Action([self](const RecordedRequest& request) {
                 return self ? self->pushControl(request) : Reply::json(503, "{}");
             }));
    m_api.on("POST", "/fake-control/chat-removals", Action([self](const RecordedRequest& request) {
                 return self ? self->removalControl(request) : Reply::json(503, "{}");
             }));
    m_api.on("POST", "/fake-control/contacts", Action([self](const RecordedRequest& request) {
                 return self ? self->contactControl(request) : Reply::json(503, "{}");
             }));
}

FakeChatServer::~FakeChatServer()
{
    // sodium_memzero is used because a plain memset on memory about to be freed may be dropped by
    // the optimiser.
    sodium_memzero(m_secretKey.data(), size_t(m_secretKey.size()));
}

// ---- Set-up ------------------------------------------------------------------------------------------

void FakeChatServer::addMember(const Member& member)
{
    // A member is also a directory contact, so both lists get an entry with the same contact id.
    // Lookups return the first match, so names and contact ids should be unique among members.
    m_members.append(member);
    addContact(member.contactId, member.firstName, member.lastName, member.groups);
    // addContact puts its entry at the end, which is why last() is the member just added. It also
    // resets smUser to false, so the flag can only be set after that call.
    m_contacts.last().smUser = true;
}

// Tokens add up: earlier ones stay valid beside the new one. A name that matches no member changes
// nothing.
void FakeChatServer::addAccessToken(const QString& name, const QString& token)
{
    for (Member& member : m_members) {
        if (member.name == name || member.contactId == name)
            member.accessTokens.append(token);
    }
}

void FakeChatServer::addContact(const QString& id, const QString& firstName, const QString& lastName, const QStringList& groups,
                                bool active)
{
    // A contact added again replaces the old entry and moves to the end of the list, so ids stay
    // unique. Its smUser flag starts at false again and its change time is renewed.
    m_contacts.removeIf([&](const Contact& contact) { return contact.id == id; });
    m_contacts.append(Contact {id, firstName, lastName, groups, active, false, now()});
}

void FakeChatServer::setContactActive(const QString& id, bool active)
{
    for (Contact& contact : m_contacts) {
        if (contact.id == id) {
            contact.active = active;
            // The new change time makes the contact show up in the next contacts request that asks
            // for changes since an earlier moment. It is set even when the active state stays the
            // same.
            contact.changedAt = now();
        }
    }
}

// Returns a copy, so changes to it do not reach the stored member. A contact id is accepted
// wherever a name is, which lets the other methods pass either.
std::optional<FakeChatServer::Member> FakeChatServer::member(const QString& nameOrContactId) const
{
    for (const Member& member : m_members) {
        if (member.name == nameOrContactId || member.contactId == nameOrContactId)
            return member;
    }
    return std::nullopt;
}

// Devices are filed under the contact id, so a name is resolved first. An unknown member gives an
// empty list, the same as a member without devices.
QList<FakeChatServer::Device> FakeChatServer::devices(const QString& name) const
{
    const auto found = member(name);
    return found ? m_devices.value(found->contactId) : QList<Device> {};
}

// Derived from the contact id, so it gives the same channel for a name and for the id. Empty means
// the person is not a member here; inviteOnOrganisationChannel relies on that to skip plain
// directory contacts.
QString FakeChatServer::organizationChannel(const QString& name) const
{
    const auto found = member(name);
    return found ? QStringLiteral("fake-org-channel-") + found->contactId : QString();
}

// Returns a snapshot for callers outside; the methods here that change a chat use findChat
// instead.
std::optional<FakeChatServer::Chat> FakeChatServer::chat(const QString& contextString) const
{
    for (const Chat& chat : m_chats) {
        if (chat.contextString == contextString)
            return chat;
    }
    return std::nullopt;
}

// The pointer leads into the storage of m_chats and may dangle once another chat is appended, so
// it must not be kept across createChat or openIncidentChat.
FakeChatServer::Chat* FakeChatServer::findChat(const QString& contextString)
{
    for (Chat& chat : m_chats) {
        if (chat.contextString == contextString)
            return &chat;
    }
    return nullptr;
}

// As with findChat, the pointer is good only until m_contacts changes; addContact both removes and
// appends.
const FakeChatServer::Contact* FakeChatServer::findContact(const QString& id) const
{
    for (const Contact& contact : m_contacts) {
        if (contact.id == id)
            return &contact;
    }
    return nullptr;
}

// createChat and openIncidentChat draw from the same counter, so their chats do not end up on the
// same channel.
QString FakeChatServer::nextChatNumber()
{
    return QString::number(++m_chatCounter);
}

// Makes the chat and publishes what clients would see of it: the creator's JOIN, one invitation
// record on the chat channel, and one invitation per invitee on the organisation channels. Returns
// the context string, or empty text when the creator or an invitee is unknown or the context
// string is taken. All checks come before the first change, so a refused call leaves nothing
// behind.
QString FakeChatServer::createChat(const QString& creator, const QStringList& invited, const QString& name,
                                   const QString& chatType, bool allJoined, const QString& contextString)
{
    const auto owner = member(creator);
    if (!owner || (!contextString.isEmpty() && findChat(contextString)))
        return {};
    QStringList invitees;
    for (const QString& who : invited) {
        // An invitee may be a member, by name or id, or a plain directory contact, who must then
        // be given by a decimal id.
        const auto found = member(who);
        const QString id = found ? found->contactId : who;
        if (!found && (!findContact(id) || !isDecimal(id)))
            return {};
        // The creator and repeated ids are dropped: with creator 5, the invited list 5, 8, 8
        // becomes just 8.
        if (id != owner->contactId && !invitees.contains(id))
            invitees.append(id);
    }
    const QString number = nextChatNumber();
    Chat chat;
    chat.contextString = contextString.isEmpty() ? QStringLiteral("ctx-") + number : contextString;
    chat.channel = QStringLiteral("fake-chat-channel-") + number;
    chat.name = name;
    chat.chatType = chatType;
    chat.key = randomBytes(crypto_secretbox_KEYBYTES);
    m_chats.append(chat);
    // From here on the stored chat is changed, not the local one, which was copied into the list.
    // regrant walks m_chats and would not see changes made to the local copy.
    Chat& stored = m_chats.last();
    const qint64 at = now();
    stored.contactIds.append(owner->contactId);
    stored.joinedAt.insert(owner->contactId, at);
    // Published before the invitation, so a client reading the channel from the start sees the
    // creator join first.
    publishRecord(stored, owner->contactId, {{"type", "JOIN"}});
    if (!invitees.isEmpty()) {
        for (const QString& id : invitees) {
            stored.invitedContactIds.append(id);
            stored.invitedAt.insert(id, at);
        }
        publishRecord(stored, owner->contactId,
                      {{"type", "CHAT_INVITATION"}, {"invitedIds", idList(invitees)}, {"newToChatIds", idList(invitees)}});
        for (const QString& id : invitees)
            inviteOnOrganisationChannel(stored, owner->contactId, id, invitees);
    }
    if (allJoined) {
        // A copy, because the loop removes entries from the very list it would otherwise be
        // walking.
        const QStringList joining = stored.invitedContactIds;
        for (const QString& id : joining) {
            stored.invitedContactIds.removeAll(id);
            stored.contactIds.append(id);
            stored.joinedAt.insert(id, now());
            publishRecord(stored, id, {{"type", "JOIN"}});
        }
    }
    // Grants are computed once the lists are final. Invitees are included even when they have not
    // joined, because regrant counts invitations as well.
    regrant(owner->contactId);
    for (const QString& id : invitees)
        regrant(id);
    return stored.contextString;
}

// Opens the chat with its members already in it: unlike createChat it publishes no JOIN records
// and accepts only members, not plain contacts. Returns empty text, with nothing changed, for an
// empty incident id, an open chat, or an unknown member or author.
QString FakeChatServer::openIncidentChat(const QString& incidentId, const QString& title, const QStringList& members,
                                         const QList<QPair<QString, QString>>& messages)
{
    const QString contextString = kIncidentPrefix + incidentId;
    if (incidentId.isEmpty() || findChat(contextString))
        return {};
    QStringList ids;
    for (const QString& who : members) {
        const auto found = member(who);
        if (!found)
            return {};
        // The same person given once by name and once by contact id is entered once.
        if (!ids.contains(found->contactId))
            ids.append(found->contactId);
    }
    // Authors are checked before the chat exists, so a bad message cannot leave a half-filled
    // chat. They have to be members of the organisation but not of this chat.
    for (const auto& [from, body] : messages) {
        if (!member(from))
            return {};
    }
    const QString number = nextChatNumber();
    Chat chat;
    chat.contextString = contextString;
    chat.channel = QStringLiteral("fake-chat-channel-") + number;
    chat.name = title;
    chat.chatType = QStringLiteral("INCIDENT");
    chat.key = randomBytes(crypto_secretbox_KEYBYTES);
    chat.contactIds = ids;
    for (const QString& id : ids)
        chat.joinedAt.insert(id, now());
    m_chats.append(chat);
    Chat& stored = m_chats.last();
    // Grants come before the first message, so the devices already hold the new channels when
    // texts arrive on them.
    for (const QString& id : ids)
        regrant(id);
    for (const auto& [from, body] : messages)
        postText(contextString, from, body);
    // Running clients hear of it on their organisation channels, from the organisation (contact 0).
    for (const QString& id : ids)
        inviteOnOrganisationChannel(stored, QStringLiteral("0"), id, ids);
    return contextString;
}

void FakeChatServer::publishChatPush(const Chat& chat, const Member& from)
{
    // As the sender's device does after a text: the chat push payload on the push channel.
    const std::string alert = "New Secure Message";
    const std::string purpose = "Secure Collaboration";
    // The payload carries one block per push platform, and both name the conversation and the
    // sender. It holds a fixed alert instead of the message text, and it is published unsealed,
    // unlike the record on the chat channel.
    const Json push = {{"pn_fcm",
                        {{"android",
                          {{"data",
                            {{"conversation", text(chat.contextString)},
                             {"senderContactId", text(from.contactId)},
                             {"push_purpose", purpose},
                             {"alert", alert}}},
                           {"priority", "high"}}}}},
                       {"pn_apns",
                        {{"aps", {{"alert", {{"loc-key", alert}, {"loc-args", {"none"}}}}, {"sound", "IncidentPushTone.wav"}}},
                         {"conversation", text(chat.contextString)},
                         {"senderContactId", text(from.contactId)},
                         {"push_purpose", purpose}}},
                       {"isQlx", true}};
    // The push channel is the chat's channel with a suffix; regrant has to build the same name for
    // devices to be allowed on it.
    m_pubSub.publish(chat.channel + QStringLiteral("-push"), push, from.contactId);
}

// Seals a text with the chat's key, publishes it in the sender's name and sends the push after it.
// Returns the record's id, which is the id that receipts refer to, or empty text when chat or
// sender is unknown. Whether the sender is in the chat is not checked.
QString FakeChatServer::postText(const QString& contextString, const QString& name, const QString& body)
{
    Chat* chat = findChat(contextString);
    const auto from = member(name);
    if (!chat || !from)
        return {};
    const QString id = newId();
    Json record = {{"id", text(id)}, {"contactId", idJson(from->contactId)}, {"type", "TEXT"}, {"content", text(body)}};
    m_pubSub.publish(chat->channel, sealRecord(record, chat->key), from->contactId);
    publishChatPush(*chat, *from);
    return id;
}

// Runs the same code as a member's own leave request, so clients see the same LEAVE record, and an
// open invitation is withdrawn too. False when the member or chat is unknown or the member is not
// in the chat.
bool FakeChatServer::removeFromChat(const QString& contextString, const QString& name)
{
    const auto found = member(name);
    return found && leaveChat(*found, contextString).status == 200;
}

// ---- Crypto ------------------------------------------------------------------------------------------

FakeChatServer::Json FakeChatServer::sealRecord(const Json& record, const QByteArray& key)
{
    const QByteArray plain = QByteArray::fromStdString(record.dump());
    // The chat key is used for many records, and secretbox requires that a nonce is not used twice
    // with one key, so each record gets a fresh random one that travels beside it.
    const QByteArray nonce = randomBytes(crypto_secretbox_NONCEBYTES);
    // The sealed form is the plain text plus a 16-byte authentication tag: a record of 100 bytes
    // gives 116.
    QByteArray sealed(plain.size() + qsizetype(crypto_secretbox_MACBYTES), 0);
    crypto_secretbox_easy(reinterpret_cast<unsigned char*>(sealed.data()),
                          reinterpret_cast<const unsigned char*>(plain.constData()), quint64(plain.size()),
                          reinterpret_cast<const unsigned char*>(nonce.constData()),
                          reinterpret_cast<const unsigned char*>(key.constData()));
    return {{"ciphertext", sealed.toBase64().toStdString()}, {"nonce", nonce.toBase64().toStdString()}};
}

std::optional<FakeChatServer::Json> FakeChatServer::openRecord(const Json& payload, const QByteArray& key)
{
    const auto sealedText = textMember(payload, "ciphertext");
    const auto nonceText = textMember(payload, "nonce");
    // The key's size is checked here because libsodium would read the full key length whatever the
    // array holds.
    if (!sealedText || !nonceText || key.size() != crypto_secretbox_KEYBYTES)
        return std::nullopt;
    const QByteArray sealed = QByteArray::fromBase64(sealedText->toLatin1());
    const QByteArray nonce = QByteArray::fromBase64(nonceText->toLatin1());
    // A text shorter than the tag has to be refused before the next step, where the subtraction
    // would give a negative size.
    if (nonce.size() != crypto_secretbox_NONCEBYTES || sealed.size() < qsizetype(crypto_secretbox_MACBYTES))
        return std::nullopt;
    QByteArray plain(sealed.size() - qsizetype(crypto_secretbox_MACBYTES), 0);
    // Opening also verifies the tag, so a record sealed with another key or changed on the way
    // fails here and never reaches the parser.
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()),
                                   reinterpret_cast<const unsigned char*>(sealed.constData()), quint64(sealed.size()),
                                   reinterpret_cast<const unsigned char*>(nonce.constData()),
                                   reinterpret_cast<const unsigned char*>(key.constData()))
        != 0)
        return std::nullopt;
    // Parses without exceptions; text that is not JSON comes back as discarded and is turned into
    // none.
    Json record = Json::parse(plain.toStdString(), nullptr, false);
    if (record.is_discarded())
        return std::nullopt;
    return record;
}

FakeChatServer::Json FakeChatServer::cipherFor(const QByteArray& plainKey, const QByteArray& publicKey) const
{
    // The box holds the key's Base64 text.
    const QByteArray plain = plainKey.toBase64();
    // The box is made with this server's secret key and the device's public key, so the device
    // opens it with its own secret key and the publicKey sent along. A 32-byte key is 44
    // characters in Base64, which makes the sealed text 60 bytes.
    const QByteArray nonce = randomBytes(crypto_box_NONCEBYTES);
    QByteArray sealed(plain.size() + qsizetype(crypto_box_MACBYTES), 0);
    // A 32-byte value can still be unusable as a public key; libsodium then reports failure, and
    // the reply carries null in place of the cipher.
    if (crypto_box_easy(reinterpret_cast<unsigned char*>(sealed.data()),
                        reinterpret_cast<const unsigned char*>(plain.constData()), quint64(plain.size()),
                        reinterpret_cast<const unsigned char*>(nonce.constData()),
                        reinterpret_cast<const unsigned char*>(publicKey.constData()),
                        reinterpret_cast<const unsigned char*>(m_secretKey.constData()))
        != 0)
        return Json();
    return {{"nonce", nonce.toBase64().toStdString()},
            {"publicKey", m_publicKey.toBase64().toStdString()},
            {"secret", sealed.toBase64().toStdString()}};
}

// Tells a client how to connect: its device's own auth key, the channel in question and both key
// sets, the same two the constructor registered.
FakeChatServer::Json FakeChatServer::pubNubJson(const QString& authKey, const QString& channel) const
{
    return {{"authKey", text(authKey)},
            {"channel", text(channel)},
            {"publishKey", kPublishKey},
            {"subscribeKey", kSubscribeKey},
            {"devKeySet", {{"publishKey", kDevPublishKey}, {"subscribeKey", kDevSubscribeKey}}}};
}

// ---- Publishing --------------------------------------------------------------------------------------

void FakeChatServer::publishRecord(Chat& chat, const QString& actor, Json record)
{
    // Completes a record to the form shared by all events: a fresh id, the actor, the type and a
    // null content, followed by the members special to the event. The caller's record must have a
    // "type", since at() throws without one; a "content" given by the caller replaces the null.
    Json full = {{"id", text(newId())}, {"contactId", idJson(actor)}, {"type", record.at("type")}, {"content", nullptr}};
    for (const auto& [key, value] : record.items()) {
        if (key != "type")
            full[key] = value;
    }
    m_pubSub.publish(chat.channel, sealRecord(full, chat.key), actor);
}

void FakeChatServer::inviteOnOrganisationChannel(const Chat& chat, const QString& inviter, const QString& invitee,
                                                 const QStringList& newToChat)
{
    const QString channel = organizationChannel(invitee);
    if (channel.isEmpty())
        return; // a directory contact without a device here
    // The title is sealed with the organisation key and not the chat's, because an invitee
    // receives the chat key only on joining, but has had the organisation key since registering a
    // device.
    const QByteArray nonce = randomBytes(crypto_secretbox_NONCEBYTES);
    const QByteArray title = chat.name.toUtf8();
    QByteArray sealed(title.size() + qsizetype(crypto_secretbox_MACBYTES), 0);
    crypto_secretbox_easy(reinterpret_cast<unsigned char*>(sealed.data()),
                          reinterpret_cast<const unsigned char*>(title.constData()), quint64(title.size()),
                          reinterpret_cast<const unsigned char*>(nonce.constData()),
                          reinterpret_cast<const unsigned char*>(m_orgKey.constData()));
    // An inviter without a directory entry, usually the organisation as contact 0, has no name to
    // show, so the chat's name is used as the caller's name.
    const Contact* from = findContact(inviter);
    // The payload is plain JSON; only the title inside it is sealed, and "nonce" belongs to that
    // title. As it has no "ciphertext", copyAwayRecord does not pass it on.
    Json payload = {{"id", text(newId())},
                    {"contactId", idJson(inviter)},
                    {"type", "CHAT_INVITATION"},
                    {"contextString", text(chat.contextString)},
                    {"title", sealed.toBase64().toStdString()},
                    {"nonce", nonce.toBase64().toStdString()},
                    {"callerDisplayName", text(from ? from->firstName + u' ' + from->lastName : chat.name)},
                    {"newToChatIds", idList(newToChat)}};
    m_pubSub.publish(channel, payload, inviter);
}

void FakeChatServer::copyAwayRecord(const QString& channel, const QString& publisher, qint64 timetoken)
{
    const auto owner = member(publisher);
    // Only what members publish on their own organisation channel is copied. This also ends the
    // chain: a copy keeps its publisher but goes out on somebody else's channel, so the signal it
    // causes stops here.
    if (!owner || channel != organizationChannel(owner->name))
        return;
    Json payload;
    bool found = false;
    // The signal carries no payload, so the message is looked up again by its timetoken and
    // publisher.
    for (const auto& message : m_pubSub.messages(channel)) {
        if (message.timetoken == timetoken && message.publisher == publisher) {
            payload = message.payload;
            found = true;
        }
    }
    // Only sealed records are passed on; other payloads on the channel stay where they are.
    if (!found || !payload.is_object() || !payload.contains("ciphertext") || !payload.contains("nonce"))
        return;
    for (const Member& other : m_members) {
        if (other.contactId != owner->contactId)
            m_pubSub.publish(organizationChannel(other.name), payload, publisher);
    }
}

// Builds the member's complete channel list anew from the chats it is in or invited to and grants
// it to each of its devices. Callers must therefore update the member lists or the device list
// first. For a contact who is no member, or who has no device, it does nothing.
void FakeChatServer::regrant(const QString& contactId)
{
    const auto found = member(contactId);
    if (!found)
        return;
    QStringList channels {organizationChannel(found->name)};
    // Each chat stands for three channels: with "c" as its channel, these are "c", "c-utility" and
    // "c-push".
    for (const Chat& chat : m_chats) {
        if (chat.contactIds.contains(contactId) || chat.invitedContactIds.contains(contactId))
            channels << chat.channel << chat.channel + QStringLiteral("-utility") << chat.channel + QStringLiteral("-push");
    }
    for (const Device& device : m_devices.value(contactId))
        m_pubSub.grant(device.authKey, contactId, channels);
}

// Reads a chat's history back from its channel, with the timetoken of each record. Payloads that
// do not open with the chat's key, or are no objects, are left out without an error.
QList<QPair<FakeChatServer::Json, qint64>> FakeChatServer::openedRecords(const Chat& chat) const
{
    QList<QPair<Json, qint64>> records;
    for (const auto& message : m_pubSub.messages(chat.channel)) {
        if (const auto record = openRecord(message.payload, chat.key); record && record->is_object())
            records.append({*record, message.timetoken});
    }
    return records;
}

// ---- Requests ----------------------------------------------------------------------------------------

std::optional<FakeChatServer::Member> FakeChatServer::memberOfRequest(const RecordedRequest& request) const
{
    // Expects "token " followed by the token, with exactly this spelling; the six characters of
    // the prefix are cut off. An empty token is refused even if it were in a member's list.
    const QByteArray header = request.header("Authorization");
    if (!header.startsWith("token "))
        return std::nullopt;
    const QString token = QString::fromUtf8(header.mid(6));
    for (const Member& member : m_members) {
        if (!token.isEmpty() && member.accessTokens.contains(token))
            return member;
    }
    return std::nullopt;
}

// Splits the path below the prefix into segments and picks the method by HTTP method, segment
// count and fixed words. The token is checked first, so without a valid one even an unknown path
// or a broken body gets 401.
Reply FakeChatServer::handle(const RecordedRequest& request)
{
    const QByteArray prefix = (m_root + QStringLiteral("/secure-chats/")).toUtf8();
    QStringList s;
    // Splits the path as sent and decodes each segment afterwards, so an encoded slash stays
    // inside its segment: "chats/a%2Fb/leave" gives "chats", "a/b" and "leave".
    for (const QByteArray& raw : request.rawPath.mid(prefix.size()).split('/'))
        s.append(segmentText(raw));
    const auto member = memberOfRequest(request);
    if (!member)
        return chatError(401, "Unauthorized");
    // An empty body counts as an empty object, so calls that need no body work without one, and
    // the others answer with their own message about what is required.
    const Json body = request.body.isEmpty() ? Json::object() : Json::parse(request.body.toStdString(), nullptr, false);
    if (body.is_discarded())
        return chatError(400, "The body is not JSON");
    const QByteArray& m = request.method;
    const qsizetype n = s.size();
    if (m == "PUT" && n == 2 && s[0] == QLatin1String("devices"))
        return registerDevice(*member, s[1], body);
    // Reading the first segment needs no check: splitting an empty path still gives one, empty,
    // segment.
    if (s[0] == QLatin1String("chats")) {
        if (m == "GET" && n == 1)
            return listChats(*member, request);
        if (m == "POST" && n == 2 && s[1] == QLatin1String("me"))
            return unread(*member, body);
        if (m == "POST" && n == 2 && s[1] == QLatin1String("invitations"))
            return createInvitation(*member, body);
        if (m == "PATCH" && n == 3 && s[1] == QLatin1String("invitations"))
            return patchInvitation(*member, s[2], body);
        if (m == "PUT" && n == 2)
            return joinChat(*member, s[1], body);
        if (m == "PATCH" && n == 2)
            return renameChat(*member, s[1], body);
        if (m == "POST" && n == 3 && s[2] == QLatin1String("leave"))
            return leaveChat(*member, s[1]);
    }
    if (m == "GET" && n == 1 && s[0] == QLatin1String("contacts"))
        return contacts(request);
    if (m == "GET" && n == 2 && s[0] == QLatin1String("contacts"))
        return contact(s[1]);
    if (m == "GET" && n == 2 && s[0] == QLatin1String("receipts"))
        return receipts(*member, s[1]);
    return chatError(404, "Not Found");
}

Reply FakeChatServer::registerDevice(const Member& member, const QString& deviceId, const Json& body)
{
    // The device id has to be the same in the path and in the body. A missing one in the body
    // compares unequal and is refused too.
    const auto publicKey = publicKeyOf(textMember(body, "publicKey"));
    if (deviceId.isEmpty() || textMember(body, "deviceId") != deviceId || !publicKey)
        return chatError(400, "A device id and a 32-byte public key are required");
    const QString description = textMember(body, "description").value_or(QString());
    // A reference into the map, which makes an empty list on the member's first registration.
    QList<Device>& devices = m_devices[member.contactId];
    for (const Device& device : std::as_const(devices)) {
        // Registering the same device id again replaces the device. Its old auth key loses its
        // channels before the entry is removed, because afterwards the key would no longer be
        // known.
        if (device.deviceId == deviceId)
            m_pubSub.grant(device.authKey, member.contactId, {}); // withdrawn
    }
    devices.removeIf([&](const Device& device) { return device.deviceId == deviceId; });
    const QString authKey = QStringLiteral("fake-pubsub-auth-%1-%2").arg(member.contactId, newId());
    devices.append(Device {deviceId, *publicKey, authKey});
    // Has to follow the append, as regrant only reaches devices that are in the list.
    regrant(member.contactId);
    return chatJson(200, {{"contactId", idJson(member.contactId)},
                          {"authKey", text(QStringLiteral("fake-device-auth-") + newId())},
                          {"deviceId", text(deviceId)},
                          {"description", text(description)},
                          {"cipher", cipherFor(m_orgKey, *publicKey)},
                          {"pubNub", pubNubJson(authKey, organizationChannel(member.name))}});
}

Reply FakeChatServer::listChats(const Member& member, const RecordedRequest& request)
{
    // Missing values fall back to 50 and 1. A text that is no number converts to 0 and is refused
    // by the check below.
    const auto limit = FakePubSubService::queryValue(request, QStringLiteral("limit")).value_or(QStringLiteral("50")).toInt();
    const auto page = FakePubSubService::queryValue(request, QStringLiteral("page")).value_or(QStringLiteral("1")).toInt();
    if (limit < 1 || page < 1)
        return chatError(400, "limit and page must be positive");
    // The chat keys are boxed for the public key in the query, or else for the one registered
    // under the given device id. With neither, the chats are listed without a cipher.
    std::optional<QByteArray> publicKey = publicKeyOf(FakePubSubService::queryValue(request, QStringLiteral("publicKey")));
    if (!publicKey) {
        const auto deviceId = FakePubSubService::queryValue(request, QStringLiteral("deviceId"));
        for (const Device& device : m_devices.value(member.contactId)) {
            if (deviceId && device.deviceId == *deviceId)
                publicKey = device.publicKey;
        }
    }
    QList<const Chat*> mine;
    for (const Chat& chat : m_chats) {
        if (chat.contactIds.contains(member.contactId) || chat.invitedContactIds.contains(member.contactId))
            mine.append(&chat);
    }
    const qsizetype total = mine.size();
    // Rounds up, with at least one page: 51 chats at a limit of 50 give (51 + 49) / 50 = 2 pages,
    // and no chats give 1.
    const qsizetype pages = std::max<qsizetype>(1, (total + limit - 1) / limit);
    Json content = Json::array();
    // Page 2 with a limit of 50 starts at index 50 and ends at 100 or at the total, whichever is
    // smaller. A page past the end gives an empty list, not an error.
    for (qsizetype i = qsizetype(page - 1) * limit; i < std::min<qsizetype>(total, qsizetype(page) * limit); ++i) {
        const Chat& chat = *mine[i];
        const bool joined = chat.contactIds.contains(member.contactId);
        Json entry = {{"channel", text(chat.channel)},
                      {"contextString", text(chat.contextString)},
                      {"channelName", text(chat.name)},
                      {"chatStatus", "OPEN"},
                      {"chatType", text(chat.chatType)}};
        if (joined)
            entry["joinedAt"] = chat.joinedAt.value(member.contactId);
        if (chat.invitedAt.contains(member.contactId))
            entry["invitedAt"] = chat.invitedAt.value(member.contactId);
        // The time of the last message is the timetoken of the newest payload on the chat channel,
        // which may be a JOIN or a rename as well as a text.
        const auto carried = m_pubSub.messages(chat.channel);
        if (!carried.isEmpty())
            entry["lastMessageTimestamp"] = carried.last().timetoken;
        // Someone who is only invited sees the chat but not its key; the key comes with joining.
        if (joined && publicKey)
            entry["cipher"] = cipherFor(chat.key, *publicKey);
        // Holds everyone in the chat, joined contacts first and then those still invited.
        entry["invitedContactIds"] = idList(chat.contactIds + chat.invitedContactIds);
        content.push_back(entry);
    }
    return chatJson(
        200, {{"pageNumber", page}, {"pageSize", limit}, {"totalElements", total}, {"totalPages", pages}, {"content", content}});
}

Reply FakeChatServer::joinChat(const Member& member, const QString& contextString, const Json& body)
{
    Chat* chat = findChat(contextString);
    if (!chat)
        return chatError(404, "No such chat");
    const auto publicKey = publicKeyOf(textMember(body, "publicKey"));
    const auto deviceId = textMember(body, "deviceId");
    const QList<Device> devices = m_devices.value(member.contactId);
    // The device must have been registered before, because the reply hands out that device's auth
    // key.
    const bool registered = deviceId && std::any_of(devices.cbegin(), devices.cend(), [&](const Device& device) {
                                return device.deviceId == *deviceId;
                            });
    if (!publicKey || !registered)
        return chatError(400, "A registered device and a 32-byte public key are required");
    // Joining again is allowed and publishes nothing; it just returns the key and the connection
    // data once more, for instance for a second device. Only a first join needs an invitation.
    if (!chat->contactIds.contains(member.contactId)) {
        if (!chat->invitedContactIds.contains(member.contactId))
            return chatError(403, "Not invited to this chat");
        chat->invitedContactIds.removeAll(member.contactId);
        chat->contactIds.append(member.contactId);
        chat->joinedAt.insert(member.contactId, now());
        publishRecord(*chat, member.contactId, {{"type", "JOIN"}});
        regrant(member.contactId);
    }
    // Looks in the stored list, so the pointer stays good until the reply is built. It cannot stay
    // null, because the id was found among the same devices above.
    const Device* device = nullptr;
    for (const Device& candidate : m_devices[member.contactId]) {
        if (candidate.deviceId == *deviceId)
            device = &candidate;
    }
    return chatJson(200, {{"channelName", text(chat->name)},
                          {"contextString", text(chat->contextString)},
                          {"chatType", text(chat->chatType)},
                          {"cipher", cipherFor(chat->key, *publicKey)},
                          {"contactIds", idList(chat->contactIds)},
                          {"invitedContactIds", idList(chat->invitedContactIds)},
                          {"pubNub", pubNubJson(device->authKey, chat->channel)}});
}

Reply FakeChatServer::renameChat(const Member& member, const QString& contextString, const Json& body)
{
    Chat* chat = findChat(contextString);
    if (!chat)
        return chatError(404, "No such chat");
    if (!chat->contactIds.contains(member.contactId))
        return chatError(403, "Not a member of this chat");
    const auto name = textMember(body, "channelName");
    // Trimming is only for this check; the name is stored with the spaces it was sent with.
    if (!name || name->trimmed().isEmpty())
        return chatError(400, "A name is required");
    // Kept before it is overwritten, since the record names both the old and the new name.
    const QString oldName = chat->name;
    chat->name = *name;
    publishRecord(*chat, member.contactId, {{"type", "NAME_CHANGE"}, {"newName", text(*name)}, {"oldName", text(oldName)}});
    return chatJson(200, {{"organizationId", nullptr},
                          {"channelName", text(chat->name)},
                          {"chatType", text(chat->chatType)},
                          {"chatStatus", "OPEN"},
                          {"contextString", text(chat->contextString)},
                          {"invitationOnly", nullptr}});
}

Reply FakeChatServer::leaveChat(const Member& member, const QString& contextString)
{
    Chat* chat = findChat(contextString);
    if (!chat)
        return chatError(404, "No such chat");
    // Someone who was only invited is taken off the list without a record on the channel. Only a
    // contact who had joined goes on to the LEAVE record, and anyone else gets 403.
    if (chat->invitedContactIds.removeAll(member.contactId) == 0) {
        if (!chat->contactIds.contains(member.contactId))
            return chatError(403, "Not a member of this chat");
        publishRecord(*chat, member.contactId, {{"type", "LEAVE"}});
        chat->contactIds.removeAll(member.contactId);
    }
    chat->joinedAt.remove(member.contactId);
    chat->invitedAt.remove(member.contactId);
    // Runs after both lists are updated, so the list of channels it grants no longer includes this
    // chat's.
    regrant(member.contactId);
    return chatJson(200, 1);
}

Reply FakeChatServer::createInvitation(const Member& member, const Json& body)
{
    // For a body that is no object, end() stands in for "not found", so a single comparison below
    // covers both cases.
    const auto ids = body.is_object() ? body.find("contactIds") : body.end();
    const auto name = textMember(body, "displayName");
    const QString type = textMember(body, "chatType").value_or(QStringLiteral("DIRECTORY"));
    if (ids == body.end() || !ids->is_array() || ids->empty() || !name)
        return chatError(400, "contactIds and displayName are required");
    QStringList invited;
    for (const Json& id : *ids) {
        const QString contactId = idOf(id);
        // Checked here as well as in createChat so that an unknown contact gets its own message.
        // Only contacts of the directory with a decimal id can be invited.
        if (!findContact(contactId) || !isDecimal(contactId))
            return chatError(400, "Unknown contact");
        invited.append(contactId);
    }
    const QString contextString = createChat(member.contactId, invited, *name, type);
    if (contextString.isEmpty())
        return chatError(400, "The chat could not be made");
    // contactIds repeats the request, so an id given twice, or the caller's own, is listed here
    // although createChat drops it.
    return chatJson(200, {{"contactIds", idList(invited)},
                          {"displayName", text(*name)},
                          {"chatType", text(type)},
                          {"contextString", text(contextString)}});
}

Reply FakeChatServer::patchInvitation(const Member& member, const QString& contextString, const Json& body)
{
    Chat* chat = findChat(contextString);
    if (!chat)
        return chatError(404, "No such chat");
    if (!chat->contactIds.contains(member.contactId))
        return chatError(403, "Not a member of this chat");
    const auto ids = body.is_object() ? body.find("contactsToAdd") : body.end();
    if (ids == body.end() || !ids->is_array())
        return chatError(400, "contactsToAdd is required");
    QStringList asked;
    // All ids are checked before the first is added, so one unknown contact leaves the chat
    // unchanged.
    for (const Json& id : *ids) {
        const QString contactId = idOf(id);
        if (!findContact(contactId) || !isDecimal(contactId))
            return chatError(400, "Unknown contact");
        if (!asked.contains(contactId))
            asked.append(contactId);
    }
    QStringList added;
    for (const QString& id : asked) {
        // Contacts already in the chat or already invited are skipped and keep their earlier
        // invitation time.
        if (!chat->contactIds.contains(id) && !chat->invitedContactIds.contains(id)) {
            chat->invitedContactIds.append(id);
            chat->invitedAt.insert(id, now());
            added.append(id);
        }
    }
    // With 8 already in the chat and 8 and 9 asked for, the record has invitedIds 8, 9 and
    // newToChatIds 9, and only 9 gets an invitation and new grants. When nobody is new, nothing is
    // published and the reply is still 200.
    if (!added.isEmpty()) {
        publishRecord(*chat, member.contactId,
                      {{"type", "CHAT_INVITATION"}, {"invitedIds", idList(asked)}, {"newToChatIds", idList(added)}});
        for (const QString& id : added) {
            inviteOnOrganisationChannel(*chat, member.contactId, id, added);
            regrant(id);
        }
    }
    return chatJson(200, {{"contactIds", idList(chat->contactIds + chat->invitedContactIds)},
                          {"displayName", text(chat->name)},
                          {"chatType", text(chat->chatType)},
                          {"contextString", text(chat->contextString)}});
}

// Works out unread texts from the channels alone: the TEXT records of each chat, less those the
// member wrote and those named in its own read receipts.
Reply FakeChatServer::unread(const Member& member, const Json& body)
{
    const auto asked = body.is_object() ? body.find("chatContextStrings") : body.end();
    if (asked == body.end() || !asked->is_array())
        return chatError(400, "chatContextStrings is required");
    Json list = Json::array();
    for (const Json& item : *asked) {
        if (!item.is_string())
            return chatError(400, "chatContextStrings holds texts");
        const Chat* chat = findChat(QString::fromStdString(item.get<std::string>()));
        // A chat that is unknown or not joined is left out of the answer instead of failing the
        // whole request.
        if (!chat || !chat->contactIds.contains(member.contactId))
            continue;
        QStringList read;
        // Receipts come from clients on the utility channel, so each member is checked for its
        // kind before use; a malformed receipt is passed over.
        for (const auto& message : m_pubSub.messages(chat->channel + QStringLiteral("-utility"))) {
            if (message.payload.is_object() && message.payload.value("type", Json()) == "READ_RECEIPT"
                && idOf(message.payload.value("contactId", Json())) == member.contactId
                && message.payload.value("messageIds", Json()).is_array()) {
                for (const Json& id : message.payload.at("messageIds")) {
                    if (id.is_string())
                        read.append(QString::fromStdString(id.get<std::string>()));
                }
            }
        }
        Json ids = Json::array();
        for (const auto& [record, timetoken] : openedRecords(*chat)) {
            const auto id = textMember(record, "id");
            if (record.value("type", Json()) == "TEXT" && id && !read.contains(*id)
                && idOf(record.value("contactId", Json())) != member.contactId)
                ids.push_back(text(*id));
        }
        list.push_back({{"joinedAt", chat->joinedAt.value(member.contactId)},
                        {"unread", ids},
                        {"contextString", text(chat->contextString)}});
    }
    return chatJson(200, list);
}

// The active state is not part of the entry; contacts() expresses it by the list an entry is put
// in.
FakeChatServer::Json FakeChatServer::contactJson(const Contact& contact) const
{
    Json groups = Json::array();
    for (const QString& group : contact.groups)
        groups.push_back(text(group));
    return {{"id", idJson(contact.id)},
            {"firstName", text(contact.firstName)},
            {"lastName", text(contact.lastName)},
            {"groupsName", groups},
            {"smUser", contact.smUser}};
}

Reply FakeChatServer::contacts(const RecordedRequest& request)
{
    bool limitOk = false;
    bool pageOk = false;
    const int limit =
        FakePubSubService::queryValue(request, QStringLiteral("limit")).value_or(QStringLiteral("500")).toInt(&limitOk);
    const int page = FakePubSubService::queryValue(request, QStringLiteral("page")).value_or(QStringLiteral("1")).toInt(&pageOk);
    const qint64 since =
        FakePubSubService::queryValue(request, QStringLiteral("since")).value_or(QStringLiteral("0")).toLongLong();
    if (!limitOk || !pageOk || limit < 1 || page < 1)
        return chatError(400, "limit and page must be positive");
    QList<const Contact*> changed;
    for (const Contact& contact : m_contacts) {
        // Strictly later, so a client can send the resultTimestamp of one answer as "since" of its
        // next request. Without a usable "since" the value is 0, which asks for the whole
        // directory.
        if (contact.changedAt > since)
            changed.append(&contact);
    }
    std::stable_sort(changed.begin(), changed.end(), [](const Contact* a, const Contact* b) {
        // Decimal ids are ordered by value, so 9 comes before 10, which a comparison as text would
        // turn round. A fixed order keeps the pages from overlapping while the directory stays the
        // same.
        return isDecimal(a->id) && isDecimal(b->id) ? a->id.toLongLong() < b->id.toLongLong() : a->id < b->id;
    });
    const qsizetype total = changed.size();
    Json active = Json::array();
    Json inactive = Json::array();
    // The limit counts both kinds together: a page of 2 with one active and one inactive contact
    // puts one entry in each list.
    for (qsizetype i = qsizetype(page - 1) * limit; i < std::min<qsizetype>(total, qsizetype(page) * limit); ++i)
        (changed[i]->active ? active : inactive).push_back(contactJson(*changed[i]));
    return chatJson(200, {{"active", active},
                          {"inactive", inactive},
                          {"pageSize", limit},
                          {"totalPageCount", std::max<qsizetype>(1, (total + limit - 1) / limit)},
                          {"pageNo", page},
                          {"resultTimestamp", now()}});
}

Reply FakeChatServer::contact(const QString& id)
{
    const Contact* found = findContact(id);
    // An unknown id is answered with 400, not 404.
    if (!found)
        return chatError(400, "Unknown contact");
    return chatJson(200, contactJson(*found));
}

// Gathers who downloaded and who read a message from the utility channels of the chats the member
// has joined. An id that no receipt names gives an empty list, not an error.
Reply FakeChatServer::receipts(const Member& member, const QString& messageId)
{
    Json list = Json::array();
    for (const Chat& chat : m_chats) {
        if (!chat.contactIds.contains(member.contactId))
            continue;
        // A hash has no fixed order, so this list keeps the contacts in the order of their first
        // receipt.
        QStringList order;
        QHash<QString, qint64> downloaded;
        QHash<QString, qint64> read;
        for (const auto& message : m_pubSub.messages(chat.channel + QStringLiteral("-utility"))) {
            const Json& payload = message.payload;
            if (!payload.is_object() || !payload.value("messageIds", Json()).is_array())
                continue;
            const Json type = payload.value("type", Json());
            const QString contactId = idOf(payload.value("contactId", Json()));
            const bool isDownload = type == "DOWNLOAD_RECEIPT";
            // Skips receipts without a usable contact, of another type, or that do not name this
            // message. One receipt may name many messages.
            if (contactId.isEmpty() || (!isDownload && type != "READ_RECEIPT")
                || std::find(payload.at("messageIds").begin(), payload.at("messageIds").end(), Json(text(messageId)))
                       == payload.at("messageIds").end())
                continue;
            if (!order.contains(contactId))
                order.append(contactId);
            QHash<QString, qint64>& times = isDownload ? downloaded : read;
            // The first receipt of each kind counts; repeats later on the channel do not move the
            // time.
            if (!times.contains(contactId))
                times.insert(contactId, message.timetoken);
        }
        for (const QString& contactId : order) {
            Json receipt = {{"messageId", text(messageId)}, {"contactId", idJson(contactId)}};
            // A time that is not known is written as null, so both members are present in every
            // receipt.
            receipt["downloadedAt"] = downloaded.contains(contactId) ? Json(downloaded.value(contactId)) : Json();
            receipt["readAt"] = read.contains(contactId) ? Json(read.value(contactId)) : Json();
            list.push_back(receipt);
        }
    }
    return chatJson(200, list);
}

Reply FakeChatServer::control(const RecordedRequest& request)
{
    const Json body = Json::parse(request.body.toStdString(), nullptr, false);
    // value() throws on anything but an object, so each use is guarded; a broken body ends up as
    // an empty id and gets the 400 below.
    const QString incidentId = body.is_object() ? idOf(body.value("incidentId", Json())) : QString();
    const auto title = textMember(body, "title");
    const Json members = body.is_object() ? body.value("members", Json()) : Json();
    if (incidentId.isEmpty() || !title || !members.is_array() || members.empty())
        return chatError(400, "incidentId, title and members are required");
    QStringList names;
    for (const Json& item : members) {
        const QString who = idOf(item);
        // openIncidentChat makes the same checks but reports every failure as empty text, so they
        // are made here first to give each cause its own answer.
        if (!member(who))
            return chatError(400, "Unknown member");
        names.append(who);
    }
    QList<QPair<QString, QString>> messages;
    // "messages" may be left out, which opens the chat without any text.
    const Json sent = body.value("messages", Json::array());
    if (!sent.is_array())
        return chatError(400, "messages must be a list");
    for (const Json& item : sent) {
        const QString from = item.is_object() ? idOf(item.value("from", Json())) : QString();
        const auto said = textMember(item, "text");
        if (!member(from) || !said)
            return chatError(400, "Each message needs a known \"from\" and a \"text\"");
        messages.append({from, *said});
    }
    if (findChat(kIncidentPrefix + incidentId))
        return chatError(409, "The incident chat is open already");
    const QString contextString = openIncidentChat(incidentId, *title, names, messages);
    // The chat is there to be read: every reason openIncidentChat has to refuse was ruled out
    // above.
    return chatJson(200, {{"contextString", text(contextString)}, {"channel", text(chat(contextString)->channel)}});
}

Reply FakeChatServer::pushControl(const RecordedRequest& request)
{
    const Json body = Json::parse(request.body.toStdString(), nullptr, false);
    const auto contextString = textMember(body, "contextString");
    const QString from = body.is_object() ? idOf(body.value("from", Json())) : QString();
    const Chat* chat = contextString ? findChat(*contextString) : nullptr;
    const auto sender = member(from);
    if (!chat || !sender)
        return chatError(400, "A known \"contextString\" and \"from\" are required");
    // Sends only the push, with no text on the chat channel, so a test can look at push handling
    // alone.
    publishChatPush(*chat, *sender);
    return chatJson(200, {{"channel", text(chat->channel + QStringLiteral("-push"))}});
}

Reply FakeChatServer::removalControl(const RecordedRequest& request)
{
    const Json body = Json::parse(request.body.toStdString(), nullptr, false);
    const auto contextString = textMember(body, "contextString");
    const QString name = body.is_object() ? idOf(body.value("member", Json())) : QString();
    const Chat* chat = contextString ? findChat(*contextString) : nullptr;
    const auto taken = member(name);
    if (!chat || !taken)
        return chatError(400, "A known \"contextString\" and \"member\" are required");
    // Passes on the refusal of leaveChat as it is, such as 403 for a member who is not in this
    // chat.
    const Reply left = leaveChat(*taken, *contextString);
    if (left.status != 200)
        return left;
    // The pointer is still good, because leaving changes the chat's lists but does not remove the
    // chat, even when nobody is left in it.
    return chatJson(200, {{"channel", text(chat->channel)}});
}

Reply FakeChatServer::contactControl(const RecordedRequest& request)
{
    const Json body = Json::parse(request.body.toStdString(), nullptr, false);
    const QString id = body.is_object() ? idOf(body.value("id", Json())) : QString();
    const auto first = textMember(body, "firstName");
    const auto last = textMember(body, "lastName");
    // The id has to be decimal because the invitation calls accept no other ids for contacts.
    if (!isDecimal(id) || !first || !last)
        return chatError(400, "A decimal \"id\", \"firstName\" and \"lastName\" are required");
    // Posting an id that exists replaces that contact, so the same route serves to add and to
    // rename.
    addContact(id, *first, *last);
    return chatJson(200, {{"id", text(id)}});
}

} // namespace ql::test
