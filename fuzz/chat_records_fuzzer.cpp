// The chat's outside readers, one per kind byte (the input's first byte): the wire records and push
// payloads a peer publishes, the chat-key boxes the server seals for this device (as sent, and sealed
// properly around arbitrary bytes), and the publish/subscribe service's subscribe, history and publish
// answers with their error texts, and the opening of sealed chat payloads and organisation values with
// a fixed chat key (arbitrary texts into the Base64 and length checks, and arbitrary bytes sealed
// properly so that the record reader after the opening is reached). A reader either gives its result or fails with one of its own
// failures (ql::Error, ql::Exception); anything else, or a crash, is a finding.

#include "fuzz_support.h"
#include "record_check.h"

#include "kernel/errors.h"
#include "kernel/json/json.h"
#include "ql_rest_api/models/responses/ql_chat_dto.h"
#include "ql_secure_messaging/crypto/ql_sealed_payload.h"
#include "ql_secure_messaging/crypto/ql_sm_utils.h"
#include "ql_secure_messaging/crypto/ql_sodium.h"
#include "ql_secure_messaging/models/ql_base_message.h"
#include "ql_secure_messaging/models/ql_conversation.h"
#include "ql_secure_messaging/models/ql_pubnub_message.h"
#include "ql_secure_messaging/models/ql_push_payload.h"
#include "ql_secure_messaging/pubsub/ql_pubsub_answers.h"
#include "ql_secure_messaging/ql_secure_messaging_cache.h"
#include "ql_secure_messaging/routing/ql_push_notification_handler.h"

#include <nlohmann/json.hpp>

#include <sodium.h>

#include <cstdint>
#include <cstdlib>

namespace {

using ql::fuzz::finding;
using ql::json::Json;
using namespace ql::sm;

enum Kind : std::uint8_t {
    wireRecord,
    pushPayload,
    chatKeyBox,
    sealedChatKey,
    subscribeAnswer,
    historyAnswer,
    publishAnswer,
    sealedPayload,
    sealedTexts,
    sealedMessage,
    kindCount
};

using ql::fuzz::readRecord;

// What the chat engine asks of a received payload before and after opening it.
void readPayload(const BaseMessage& message)
{
    (void)BaseMessageX::contactId(message);
    (void)BaseMessageX::type(message);
    (void)BaseMessageX::typing(message);
    (void)BaseMessageX::title(message);
    (void)BaseMessageX::contextString(message);
    (void)BaseMessageX::callerDisplayName(message);
    (void)BaseMessageX::nonce(message);
    (void)BaseMessageX::cipherText(message);
    (void)BaseMessageX::isEncrypted(message);
    (void)BaseMessageX::isReceiptType(message);
    if (const auto receipt = BaseMessageX::receiptPayload(message))
        (void)receipt->toString();
    (void)isEncryptedPayload(message.payload);
    (void)Timetoken::toDateTime(message.timetoken);
    (void)Timetoken::toCreatedAt(message.timetoken);
    readRecord<QLPubNubMessage, true>(message.payload);
    readRecord<QLPubNubReceiptPayload, true>(message.payload);
    readRecord<QLTypingPayload, true>(message.payload);
}

void readEnvelopes(const QList<QLPubSubEnvelope>& envelopes)
{
    for (const QLPubSubEnvelope& envelope : envelopes) {
        if (!envelope.error)
            readPayload(envelope.message);
    }
}

// The device's key pair and a sender's, fixed so that runs repeat.
struct Keys {
    QLKeyPair device;
    QByteArray senderPublic;
    QByteArray senderSecret;
    std::shared_ptr<GuardedBytes> chat;
};

const Keys& keys()
{
    static const Keys fixed = [] {
        if (sodium_init() < 0)
            finding("libsodium did not start");
        Keys made;
        unsigned char seed[crypto_box_SEEDBYTES];
        unsigned char pk[crypto_box_PUBLICKEYBYTES];
        unsigned char sk[crypto_box_SECRETKEYBYTES];
        for (unsigned i = 0; i < sizeof seed; ++i)
            seed[i] = static_cast<unsigned char>(i);
        crypto_box_seed_keypair(pk, sk, seed);
        made.device.publicKey = QByteArray(reinterpret_cast<const char*>(pk), sizeof pk);
        made.device.secretKey = GuardedBytes::copyOf(QByteArrayView(reinterpret_cast<const char*>(sk), sizeof sk));
        seed[0] = 0xff;
        crypto_box_seed_keypair(pk, sk, seed);
        made.senderPublic = QByteArray(reinterpret_cast<const char*>(pk), sizeof pk);
        made.senderSecret = QByteArray(reinterpret_cast<const char*>(sk), sizeof sk);
        made.chat = GuardedBytes::copyOf(QByteArray(crypto_secretbox_KEYBYTES, '\x5a'));
        return made;
    }();
    return fixed;
}

void open(const ql::rest::QLCipherDto& cipher)
{
    try {
        const QString key = QLSMUtils::openCipher(cipher, keys().device);
        if (!decodeBase64Strict(key) || decodeBase64Strict(key)->size() != 32)
            finding("an opened chat key is not the Base64 of 32 bytes");
    } catch (const ql::Error&) {
    } catch (const ql::Exception&) {
    }
}

// The bytes sealed for the device as the server seals a chat key, then opened.
void openSealed(QByteArrayView plain)
{
    const Keys& k = keys();
    unsigned char nonce[crypto_box_NONCEBYTES] = {};
    QByteArray box(plain.size() + qsizetype(crypto_box_MACBYTES), Qt::Uninitialized);
    if (crypto_box_easy(reinterpret_cast<unsigned char*>(box.data()), reinterpret_cast<const unsigned char*>(plain.data()),
                        quint64(plain.size()), nonce, reinterpret_cast<const unsigned char*>(k.device.publicKey.constData()),
                        reinterpret_cast<const unsigned char*>(k.senderSecret.constData()))
        != 0)
        finding("a chat key could not be sealed");
    ql::rest::QLCipherDto cipher;
    cipher.nonce = QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(nonce), sizeof nonce).toBase64());
    cipher.publicKey = QString::fromLatin1(k.senderPublic.toBase64());
    cipher.secret = QString::fromLatin1(box.toBase64());
    open(cipher);
}

// A received chat payload opened with the chat key, as the cache opens each payload of a page.
void openPayload(const Json& payload)
{
    try {
        const QLPubNubMessage record = openReceivedPayload(payload, *keys().chat, QStringLiteral("chat"));
        for (const auto& text : {record.content, record.newName, record.oldName, record.awayMessage, record.preview}) {
            if (text && text->size() > QLSecureMessagingCache::kMaxRecordText)
                finding("an opened record keeps a text past its bound");
        }
        readRecord<QLPubNubMessage, true>(record.toJson());
    } catch (const ql::Error&) {
    } catch (const ql::Exception&) {
    }
}

// An organisation value opened with the organisation key (here the chat key).
void openValue(const QString& value, const QString& nonce)
{
    try {
        if (openOrganizationValue(value, nonce, *keys().chat).isNull())
            finding("an opened organisation value has no text");
    } catch (const ql::Error&) {
    } catch (const ql::Exception&) {
    }
}

// Two texts from one input: the first byte gives the length of the nonce text that follows it, the rest
// is the box text. Both go in as a chat payload's members and as an organisation value.
void openTexts(QByteArrayView body)
{
    if (body.isEmpty())
        return;
    const qsizetype nonceLength = qMin(qsizetype(std::uint8_t(body[0])), body.size() - 1);
    const QByteArrayView nonce = body.sliced(1, nonceLength);
    const QByteArrayView box = body.sliced(1 + nonceLength);
    openPayload(Json {{"ciphertext", std::string(box.data(), std::size_t(box.size()))},
                      {"nonce", std::string(nonce.data(), std::size_t(nonce.size()))}});
    openValue(QString::fromUtf8(box), QString::fromUtf8(nonce));
}

// Arbitrary bytes sealed with the chat key, as a peer seals a record, then opened.
void openSealedMessage(QByteArrayView plain)
{
    unsigned char nonce[crypto_secretbox_NONCEBYTES];
    for (unsigned i = 0; i < sizeof nonce; ++i)
        nonce[i] = static_cast<unsigned char>(0xa0 + i);
    QByteArray box(plain.size() + qsizetype(crypto_secretbox_MACBYTES), Qt::Uninitialized);
    keys().chat->read([&](const unsigned char* key) {
        crypto_secretbox_easy(reinterpret_cast<unsigned char*>(box.data()), reinterpret_cast<const unsigned char*>(plain.data()),
                              quint64(plain.size()), nonce, key);
    });
    const QString boxText = QString::fromLatin1(box.toBase64());
    const QString nonceText = QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(nonce), sizeof nonce).toBase64());
    openPayload(Json {{"ciphertext", boxText.toStdString()}, {"nonce", nonceText.toStdString()}});
    openValue(boxText, nonceText);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ql::fuzz::installAddressSpaceLimit();
    // Records that do not read are logged; a run would print little else.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    (void)keys();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const Kind kind = Kind(data[0] % kindCount);
    const QByteArrayView body(data + 1, qsizetype(size - 1));
    try {
        switch (kind) {
        case wireRecord:
            if (const auto json = ql::json::tryParse(body)) {
                readPayload(BaseMessage {QStringLiteral("chat"), *json, 17'000'000'000'000'000});
                readRecord<QLConversation, false>(*json);
                readRecord<QLMessage, false>(*json);
                readRecord<QLAwayCustom, true>(*json);
            }
            break;
        case pushPayload: {
            const QString text = QString::fromUtf8(body);
            (void)QLSecureMessagingPushNotificationHandler::isChatNotificationPayload(text);
            if (const auto json = ql::json::tryParse(body)) {
                readRecord<QlNotificationPayload, true>(*json);
                readRecord<QLPnFcm, true>(*json);
                readRecord<QLPnApns, true>(*json);
                (void)QLSecureMessagingPushNotificationHandler::isMessageDataOfTypeChatInvitation(*json);
                (void)QLSecureMessagingPushNotificationHandler::isMessageDataOfTypeNewMessage(*json);
                const QString context = QLSecureMessagingPushNotificationHandler::extractChatContextStringFromMessageData(*json);
                const int id = QLSecureMessagingPushNotificationHandler::notificationIdentifier(context);
                if (id < 10'000)
                    finding("a chat notification id among the app's own ids");
            }
            break;
        }
        case chatKeyBox:
            if (const auto json = ql::json::tryParse(body)) {
                try {
                    open(ql::rest::QLCipherDto::fromJson(*json));
                } catch (const ql::Error&) {
                } catch (const ql::Exception&) {
                }
            }
            break;
        case sealedChatKey:
            openSealed(body);
            break;
        case subscribeAnswer:
            readEnvelopes(readSubscribeAnswer(body).messages);
            break;
        case historyAnswer: {
            const QLPubSubHistoryPage page = readHistoryAnswer(body, QStringLiteral("chat"));
            for (qsizetype i = 1; i < page.messages.size(); ++i) {
                if (page.messages[i - 1].message.timetoken > page.messages[i].message.timetoken)
                    finding("a history page out of order");
            }
            readEnvelopes(page.messages);
            break;
        }
        case publishAnswer:
            (void)readPublishAnswer(body);
            (void)readErrorText(400, body);
            break;
        case sealedPayload:
            if (const auto json = ql::json::tryParse(body))
                openPayload(*json);
            break;
        case sealedTexts:
            openTexts(body);
            break;
        case sealedMessage:
            openSealedMessage(body);
            break;
        case kindCount:
            break;
        }
    } catch (const ql::Error&) {
    } catch (const ql::Exception&) {
    }
    return 0;
}
