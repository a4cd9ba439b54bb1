// The chat cache's crypto: the device key pair, the keys of chat and organisation channels, and
// sealing and opening message records.

#include "kernel/errors.h"
#include "kernel/json/json.h"
#include "kernel/providers/provider_container.h"
#include "platform/secure_store/secure_store.h"
#include "ql_rest_api/ql_log.h"
#include "ql_secure_messaging/crypto/ql_sm_utils.h"
#include "ql_secure_messaging/ql_secure_messaging_cache.h"

#include <nlohmann/json.hpp>

#include <QStringDecoder>
#include <QUuid>

#include <sodium.h>

#include <exception>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace ql::sm {

using rest::Log;

namespace {

/// Cuts one text member of a received record to the bound, logging what was cut (never the text).
void boundText(std::optional<QString>& text, const char* member, const QLPubNubMessage& record, const QString& channel)
{
    const qsizetype limit = QLSecureMessagingCache::kMaxRecordText;
    if (!text || text->size() <= limit)
        return;
    const qsizetype was = text->size();
    qsizetype end = limit;
    if (text->at(end - 1).isHighSurrogate())
        --end;
    text->truncate(end);
    Log::w(QLSecureMessagingCache::logTag(),
           u"Cut the %1 of a %2 record on %3 from %4 to %5 characters"_s.arg(QString::fromLatin1(member),
                                                                          wireValue(record.type), channel)
               .arg(was)
               .arg(end));
}

/// A received record with its texts bounded: what one record can cost the screens that show it.
QLPubNubMessage boundRecord(QLPubNubMessage record, const QString& channel)
{
    boundText(record.content, "content", record, channel);
    boundText(record.newName, "newName", record, channel);
    boundText(record.oldName, "oldName", record, channel);
    boundText(record.awayMessage, "awayMessage", record, channel);
    boundText(record.preview, "preview", record, channel);
    return record;
}

QLKeyPair readStoredKeyPair(QString& stored)
{
    QByteArray text = stored.toUtf8();
    json::Json entry;
    try {
        entry = json::parse(text);
    } catch (const std::exception&) {
        wipe(text);
        throw FormatException("The stored chat key pair is not JSON");
    }
    wipe(text);
    const auto publicIt = entry.is_object() ? entry.find("publicKey") : entry.end();
    const auto secretIt = entry.is_object() ? entry.find("secretKey") : entry.end();
    if (publicIt == entry.end() || secretIt == entry.end() || !publicIt->is_string() || !secretIt->is_string())
        throw FormatException("The stored chat key pair is not a key pair");
    std::string& secretText = secretIt->get_ref<std::string&>();
    auto secret = decodeBase64Strict(QByteArrayView(secretText.data(), qsizetype(secretText.size())));
    wipe(secretText);
    const auto& publicText = publicIt->get_ref<const std::string&>();
    const auto publicKey = decodeBase64Strict(QByteArrayView(publicText.data(), qsizetype(publicText.size())));
    if (!secret || !publicKey || secret->size() != crypto_box_SECRETKEYBYTES
        || publicKey->size() != crypto_box_PUBLICKEYBYTES) {
        if (secret)
            wipe(*secret);
        throw FormatException("The stored chat key pair does not hold two 32-byte keys");
    }
    QLKeyPair pair {*publicKey, GuardedBytes::copyOf(*secret)};
    wipe(*secret);
    return pair;
}

// An object member's standard Base64 text, decoded strictly; none when it is missing or not such text.
std::optional<QByteArray> decodedMember(const json::Json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    const auto& text = it->get_ref<const std::string&>();
    return decodeBase64Strict(QByteArrayView(text.data(), qsizetype(text.size())));
}

// A sealed payload on its way to a record: its decoded box and nonce, then the opened bytes (wiped
// with the object).
struct Opening {
    struct Parts {
        QByteArray sealed;
        QByteArray nonce;
    };
    std::optional<Parts> parts;
    std::exception_ptr failure;
    QByteArray plain;
    bool opened = false;

    Opening() = default;
    Opening(const Opening&) = delete;
    Opening& operator=(const Opening&) = delete;
    ~Opening() { wipe(plain); }

    void open(const unsigned char* key)
    {
        plain.resize(parts->sealed.size() - qsizetype(crypto_secretbox_MACBYTES));
        opened = crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()),
                                            reinterpret_cast<const unsigned char*>(parts->sealed.constData()),
                                            quint64(parts->sealed.size()),
                                            reinterpret_cast<const unsigned char*>(parts->nonce.constData()), key)
            == 0;
    }
};

// The box and nonce of a sealed payload, checked before any key is looked up.
Opening::Parts sealedParts(const json::Json& payload)
{
    auto sealed = decodedMember(payload, "ciphertext");
    auto nonce = decodedMember(payload, "nonce");
    if (!sealed || !nonce)
        throw FormatException("The message's ciphertext or nonce is not Base64");
    if (nonce->size() != crypto_secretbox_NONCEBYTES || sealed->size() < qsizetype(crypto_secretbox_MACBYTES))
        throw FormatException("The message's ciphertext or nonce has a wrong length");
    return {std::move(*sealed), std::move(*nonce)};
}

// A plain payload as a record: a new id when it has none, "AWAY" read as "AWAY_MESSAGE".
json::Json plainRecord(json::Json record)
{
    if (record.is_object()) {
        if (!record.contains("id"))
            record["id"] = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
        const auto type = record.find("type");
        if (type != record.end() && type->is_string() && type->get_ref<const std::string&>() == "AWAY")
            *type = "AWAY_MESSAGE";
    }
    return record;
}

// Opened bytes as JSON; a failure names no part of them (the parser also refuses bytes that are not UTF-8).
json::Json parseOpened(QByteArray& plain)
{
    // Read with the bounded reader: another member's payload may nest without end.
    std::optional<json::Json> record = json::tryParse(plain);
    wipe(plain);
    if (!record)
        throw FormatException("The opened message is not JSON text");
    return std::move(*record);
}

// {"publicKey":"…","secretKey":"…"}, built in a buffer that is wiped once it has been written.
QCoro::Task<void> storeKeyPair(SecureStore& store, QString entryKey, const QLKeyPair& pair)
{
    QString secret = KeyPairX::encodedSecretKey(pair);
    QString entry = u"{\"publicKey\":\""_s + KeyPairX::encodedPublicKey(pair) + u"\",\"secretKey\":\""_s + secret
        + u"\"}"_s;
    wipe(secret);
    std::exception_ptr failure;
    try {
        co_await store.write(entryKey, entry);
    } catch (...) {
        failure = std::current_exception();
    }
    wipe(entry);
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace

QCoro::Task<void> QLSecureMessagingCache::awaitSodium()
{
    co_await m_ref.future(qlSodiumInitProvider);
}

QCoro::Task<QLKeyPair> QLSecureMessagingCache::getAsymmetricKeyPair()
{
    co_await awaitSodium();
    if (m_keyPair) {
        // A copy: QCoro moves from an lvalue given to co_return.
        const QLKeyPair& held = *m_keyPair;
        co_return held;
    }
    SingleFlight<QLKeyPair>::Start start = [this] { return loadOrMakeKeyPair(); };
    co_return co_await m_keyPairLoad.run(std::move(start));
}

void QLSecureMessagingCache::forgetKeyPair()
{
    m_keyPair.reset();
}

QCoro::Task<QLKeyPair> QLSecureMessagingCache::loadOrMakeKeyPair()
{
    std::optional<QString> stored = co_await m_deps.secureStore->read(keyPairEntry());
    QLKeyPair pair;
    if (!stored) {
        pair = QLKeyPair::generate();
        co_await storeKeyPair(*m_deps.secureStore, keyPairEntry(), pair);
        m_storedDeviceIsStale = true;
    } else {
        std::exception_ptr failure;
        try {
            pair = readStoredKeyPair(*stored);
        } catch (...) {
            failure = std::current_exception();
        }
        wipe(*stored);
        if (failure)
            std::rethrow_exception(failure);
    }
    m_keyPair = pair;
    co_return pair;
}

QCoro::Task<QString> QLSecureMessagingCache::getSymmetricKeyFromCipher(rest::QLChatInfoDto entry)
{
    auto utils = m_ref.read(qlSmUtilsProvider);
    co_return co_await utils->getSymmetricKeyFromCipher(std::move(entry));
}

QString QLSecureMessagingCache::organizationChannel() const
{
    return m_device && m_device->pubNub ? m_device->pubNub->channel : QString();
}

QCoro::Task<std::shared_ptr<GuardedBytes>> QLSecureMessagingCache::getSymmetricSecureKey(QString channel)
{
    co_await awaitSodium();
    auto utils = m_ref.read(qlSmUtilsProvider);
    QString key;
    if (!channel.isEmpty() && channel == organizationChannel()) {
        if (!m_device->cipher)
            throw ArgumentError("Check chat info type");
        key = co_await utils->getSymmetricKeyFromCipher(*m_device->cipher);
    } else {
        const auto conversation = getConversationByChannel(channel);
        if (!conversation)
            throw StateError("No existing chat for " + channel.toStdString());
        if (conversation->symmetricKey)
            key = *conversation->symmetricKey;
        else
            key = co_await utils->getSymmetricKeyFromCipher(conversation->dto);
    }
    auto bytes = decodeBase64Strict(key);
    wipe(key);
    if (!bytes || bytes->size() != crypto_secretbox_KEYBYTES) {
        if (bytes)
            wipe(*bytes);
        throw FormatException("The chat key of " + channel.toStdString() + " is not 32 bytes of Base64");
    }
    auto guarded = GuardedBytes::copyOf(*bytes);
    wipe(*bytes);
    co_return guarded;
}

std::shared_ptr<const GuardedBytes> QLSecureMessagingCache::heldChatKey(const QString& channel)
{
    if (channel.isEmpty() || channel == organizationChannel())
        return nullptr;
    const auto conversation = getConversationByChannel(channel);
    if (!conversation || !conversation->symmetricKey) {
        m_chatKeys.remove(channel);
        return nullptr;
    }
    const QString& text = *conversation->symmetricKey;
    if (m_chatKeyHashKey.isEmpty()) {
        m_chatKeyHashKey.resize(crypto_shorthash_KEYBYTES);
        randombytes_buf(m_chatKeyHashKey.data(), size_t(m_chatKeyHashKey.size()));
    }
    QByteArray textHash(crypto_shorthash_BYTES, Qt::Uninitialized);
    crypto_shorthash(reinterpret_cast<unsigned char*>(textHash.data()), reinterpret_cast<const unsigned char*>(text.constData()),
                     quint64(text.size()) * sizeof(QChar), reinterpret_cast<const unsigned char*>(m_chatKeyHashKey.constData()));
    if (const auto held = m_chatKeys.constFind(channel); held != m_chatKeys.cend() && held->textHash == textHash)
        return held->key;
    auto bytes = decodeBase64Strict(text);
    if (!bytes || bytes->size() != crypto_secretbox_KEYBYTES) {
        // getSymmetricSecureKey reports it.
        if (bytes)
            wipe(*bytes);
        m_chatKeys.remove(channel);
        return nullptr;
    }
    std::shared_ptr<const GuardedBytes> key = GuardedBytes::copyOf(*bytes);
    wipe(*bytes);
    m_chatKeys.insert(channel, {textHash, key});
    return key;
}

QCoro::Task<QMap<QString, QString>> QLSecureMessagingCache::encryptMessage(QString channel, QLPubNubMessage message)
{
    if (!sodiumReady())
        co_await awaitSodium();
    std::shared_ptr<const GuardedBytes> key = heldChatKey(channel);
    if (!key)
        key = co_await getSymmetricSecureKey(channel);

    QByteArray nonce(crypto_secretbox_NONCEBYTES, Qt::Uninitialized);
    randombytes_buf(nonce.data(), size_t(nonce.size()));
    QByteArray plain = json::dump(message.toJson());
    QByteArray sealed(plain.size() + qsizetype(crypto_secretbox_MACBYTES), Qt::Uninitialized);
    key->read([&](const unsigned char* secret) {
        crypto_secretbox_easy(reinterpret_cast<unsigned char*>(sealed.data()),
                              reinterpret_cast<const unsigned char*>(plain.constData()), quint64(plain.size()),
                              reinterpret_cast<const unsigned char*>(nonce.constData()), secret);
    });
    wipe(plain);
    co_return QMap<QString, QString> {{u"ciphertext"_s, QString::fromLatin1(sealed.toBase64())},
                                      {u"nonce"_s, QString::fromLatin1(nonce.toBase64())}};
}

QCoro::Task<QLPubNubMessage> QLSecureMessagingCache::decryptEnvelope(BaseMessage message, QString channel)
{
    QList<BaseMessage> one {std::move(message)};
    const QList<QLPubNubMessage> records = co_await decryptEnvelopes(std::move(one), std::move(channel));
    co_return records.first();
}

QCoro::Task<QList<QLPubNubMessage>> QLSecureMessagingCache::decryptEnvelopes(QList<BaseMessage> messages, QString channel)
{
    // Already initialised and a held chat key: no suspension on the way.
    if (!sodiumReady())
        co_await awaitSodium();

    // Each payload's failure is kept and passed on in page order, as reading one after the other would.
    std::vector<Opening> openings(size_t(messages.size()));
    bool anySealed = false;
    for (qsizetype i = 0; i < messages.size(); ++i) {
        if (!isEncryptedPayload(messages[i].payload))
            continue;
        Opening& opening = openings[size_t(i)];
        try {
            opening.parts = sealedParts(messages[i].payload);
            anySealed = true;
        } catch (...) {
            opening.failure = std::current_exception();
        }
    }
    if (anySealed) {
        std::shared_ptr<const GuardedBytes> key = heldChatKey(channel);
        std::exception_ptr keyFailure;
        if (!key) {
            try {
                key = co_await getSymmetricSecureKey(channel);
            } catch (...) {
                keyFailure = std::current_exception();
            }
        }
        if (keyFailure) {
            for (Opening& opening : openings) {
                if (opening.parts)
                    opening.failure = keyFailure;
            }
        } else {
            // One readable window for the whole batch, holding only the box openings.
            key->read([&](const unsigned char* secret) {
                for (Opening& opening : openings) {
                    if (opening.parts)
                        opening.open(secret);
                }
            });
        }
    }

    QList<QLPubNubMessage> records;
    records.reserve(messages.size());
    for (qsizetype i = 0; i < messages.size(); ++i) {
        Opening& opening = openings[size_t(i)];
        if (opening.failure)
            std::rethrow_exception(opening.failure);
        json::Json record;
        if (!opening.parts) {
            record = plainRecord(std::move(messages[i].payload));
        } else {
            if (!opening.opened)
                throw FormatException("The message does not open with the key of " + channel.toStdString());
            record = parseOpened(opening.plain);
        }
        try {
            records.append(boundRecord(QLPubNubMessage::fromJson(record), channel));
        } catch (...) {
            Log::e(logTag(), u"decryptError"_s, std::current_exception());
            throw;
        }
    }
    co_return records;
}

QCoro::Task<std::optional<QString>> QLSecureMessagingCache::decryptOrgValue(BaseMessage message,
                                                                            std::optional<QString> value)
{
    co_await awaitSodium();
    const auto nonceText = BaseMessageX::nonce(message);
    if (!m_device || !m_device->pubNub || !nonceText || !value)
        co_return std::nullopt;
    const std::shared_ptr<GuardedBytes> key = co_await getSymmetricSecureKey(m_device->pubNub->channel);
    auto sealed = decodeBase64Strict(*value);
    auto nonce = decodeBase64Strict(*nonceText);
    if (!sealed || !nonce || nonce->size() != crypto_secretbox_NONCEBYTES
        || sealed->size() < qsizetype(crypto_secretbox_MACBYTES))
        throw FormatException("The organisation value or its nonce is not valid");
    Opening opening;
    opening.parts = Opening::Parts {std::move(*sealed), std::move(*nonce)};
    key->read([&](const unsigned char* secret) { opening.open(secret); });
    if (!opening.opened)
        throw FormatException("The organisation value does not open");
    const QByteArray& plain = opening.plain;
    // Valid UTF-8 reads as UTF-8; anything else one character per byte.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(plain);
    if (decoder.hasError())
        text = toStringFromCharCodes(plain);
    co_return text;
}

} // namespace ql::sm
