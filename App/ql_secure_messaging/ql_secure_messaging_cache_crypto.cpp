// The chat cache's crypto: the device key pair, the keys of chat and organisation channels, and
// sealing and opening message records.

#include "kernel/errors.h"
#include "kernel/json/json.h"
#include "kernel/providers/provider_container.h"
#include "platform/secure_store/secure_store.h"
#include "ql_secure_messaging/crypto/ql_sealed_payload.h"
#include "ql_secure_messaging/crypto/ql_sm_utils.h"
#include "ql_secure_messaging/ql_secure_messaging_cache.h"

#include <nlohmann/json.hpp>

#include <sodium.h>

#include <exception>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace ql::sm {

namespace {

// Turns the JSON entry written by storeKeyPair back into a key pair and throws FormatException for
// anything else. The caller's QString is left as it is; loadOrMakeKeyPair wipes it whether this
// returns or throws.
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
    // A JSON array or number takes the end() branch, so it is turned down by the same test as an
    // object that lacks a field.
    const auto publicIt = entry.is_object() ? entry.find("publicKey") : entry.end();
    const auto secretIt = entry.is_object() ? entry.find("secretKey") : entry.end();
    if (publicIt == entry.end() || secretIt == entry.end() || !publicIt->is_string() || !secretIt->is_string())
        throw FormatException("The stored chat key pair is not a key pair");
    std::string& secretText = secretIt->get_ref<std::string&>();
    auto secret = decodeBase64Strict(QByteArrayView(secretText.data(), qsizetype(secretText.size())));
    wipe(secretText);
    const auto& publicText = publicIt->get_ref<const std::string&>();
    const auto publicKey = decodeBase64Strict(QByteArrayView(publicText.data(), qsizetype(publicText.size())));
    // Text can be valid Base64 and still have the wrong length, so both halves are measured before
    // a pair is built from them.
    if (!secret || !publicKey || secret->size() != crypto_box_SECRETKEYBYTES || publicKey->size() != crypto_box_PUBLICKEYBYTES) {
        if (secret)
            wipe(*secret);
        throw FormatException("The stored chat key pair does not hold two 32-byte keys");
    }
    // The pair keeps its own guarded copy of the secret, which is why the plain decoded bytes can
    // be wiped straight after.
    QLKeyPair pair {*publicKey, GuardedBytes::copyOf(*secret)};
    wipe(*secret);
    return pair;
}

// {"publicKey":"…","secretKey":"…"}, built in a buffer that is wiped once it has been written.
QCoro::Task<void> storeKeyPair(SecureStore& store, QString entryKey, const QLKeyPair& pair)
{
    QString secret = KeyPairX::encodedSecretKey(pair);
    QString entry = u"{\"publicKey\":\""_s + KeyPairX::encodedPublicKey(pair) + u"\",\"secretKey\":\""_s + secret + u"\"}"_s;
    wipe(secret);
    // The failure is parked so that the entry, which holds the secret key as text, is wiped on
    // both paths before the exception goes on.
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

// Must have finished before the first libsodium call. encryptMessage and decryptEnvelopes ask
// sodiumReady() first and come here only when it is false, which spares them a suspension.
QCoro::Task<void> QLSecureMessagingCache::awaitSodium()
{
    co_await m_ref.future(qlSodiumInitProvider);
}

// Returns the held pair or loads it. loadOrMakeKeyPair suspends between reading and writing the
// store, so two runs at once could both find no entry and make different pairs; that is why it is
// started through m_keyPairLoad.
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

// Drops only the pair in memory. The stored entry stays, so the next getAsymmetricKeyPair reads
// the same pair again.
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
        // Written before m_keyPair is set: if the write throws, no pair is held and the next call
        // starts again, rather than handing out a key that was never stored.
        co_await storeKeyPair(*m_deps.secureStore, keyPairEntry(), pair);
        // Reached only for a newly made pair whose write succeeded; a pair read from the store
        // leaves the flag alone.
        m_storedDeviceIsStale = true;
    } else {
        // Kept until the stored text has been wiped, as a bad entry may still contain the secret.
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

// Empty when there is no device or it has no pubNub. Callers must therefore rule out an empty
// channel before comparing, or "" would match a missing organisation channel.
QString QLSecureMessagingCache::organizationChannel() const
{
    return m_device && m_device->pubNub ? m_device->pubNub->channel : QString();
}

// Finds the key text in one of three places: the device's cipher for the organisation channel, the
// conversation's symmetricKey, or else the cipher in its dto. The text is then decoded into
// guarded bytes. An unknown chat, a missing device cipher or a malformed key throws.
QCoro::Task<std::shared_ptr<GuardedBytes>> QLSecureMessagingCache::getSymmetricSecureKey(QString channel)
{
    co_await awaitSodium();
    auto utils = m_ref.read(qlSmUtilsProvider);
    QString key;
    // A match on a non-empty channel also proves that m_device is set, which the next lines rely
    // on.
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
    // A 32-byte key is 44 characters of padded Base64; text that decodes to any other length is
    // refused.
    if (!bytes || bytes->size() != crypto_secretbox_KEYBYTES) {
        if (bytes)
            wipe(*bytes);
        throw FormatException("The chat key of " + channel.toStdString() + " is not 32 bytes of Base64");
    }
    auto guarded = GuardedBytes::copyOf(*bytes);
    wipe(*bytes);
    co_return guarded;
}

// The path without suspension for chats whose key text is already known. Null means "ask
// getSymmetricSecureKey", which also produces the error if there is one. libsodium must be ready
// before this is called.
std::shared_ptr<const GuardedBytes> QLSecureMessagingCache::heldChatKey(const QString& channel)
{
    if (channel.isEmpty() || channel == organizationChannel())
        return nullptr;
    const auto conversation = getConversationByChannel(channel);
    if (!conversation || !conversation->symmetricKey) {
        // A chat that is gone or has lost its key text must not leave decoded bytes behind.
        m_chatKeys.remove(channel);
        return nullptr;
    }
    const QString& text = *conversation->symmetricKey;
    // Made once, on first use. The hashes are compared only with others in m_chatKeys, so a random
    // key per cache object is enough.
    if (m_chatKeyHashKey.isEmpty()) {
        m_chatKeyHashKey.resize(crypto_shorthash_KEYBYTES);
        randombytes_buf(m_chatKeyHashKey.data(), size_t(m_chatKeyHashKey.size()));
    }
    // The hash shows whether the key text has changed since it was decoded, without keeping a
    // second copy of that text.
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
    // Replaces an entry made from older key text, whose hash no longer matched.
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

    // A fresh nonce for each message: secretbox loses its protection if a nonce is repeated under
    // the same key. It travels beside the ciphertext because opening needs it.
    QByteArray nonce(crypto_secretbox_NONCEBYTES, Qt::Uninitialized);
    randombytes_buf(nonce.data(), size_t(nonce.size()));
    QByteArray plain = json::dump(message.toJson());
    // The box is longer than the text by the 16-byte authenticator: 100 bytes of JSON give 116
    // sealed bytes, or 156 Base64 characters.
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

// A batch of one. decryptEnvelopes returns one record per message or throws, so first() has an
// element to return.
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
    std::vector<SealedOpening> openings(size_t(messages.size()));
    bool anySealed = false;
    for (qsizetype i = 0; i < messages.size(); ++i) {
        // A payload that is not encrypted keeps an empty opening, which goes to receivedRecord
        // without a key.
        if (!isEncryptedPayload(messages[i].payload))
            continue;
        SealedOpening& opening = openings[size_t(i)];
        try {
            opening.parts = sealedParts(messages[i].payload);
            // Set only once a payload has been split into its parts, so a page with nothing to
            // open does not fail for want of a key.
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
            for (SealedOpening& opening : openings) {
                // An opening whose parts could not be read keeps its own failure; the key failure
                // goes only to those that needed the key.
                if (opening.parts)
                    opening.failure = keyFailure;
            }
        } else {
            // One readable window for the whole batch, holding only the box openings.
            key->read([&](const unsigned char* secret) {
                for (SealedOpening& opening : openings) {
                    if (opening.parts)
                        opening.open(secret);
                }
            });
        }
    }

    QList<QLPubNubMessage> records;
    records.reserve(messages.size());
    for (qsizetype i = 0; i < messages.size(); ++i) {
        SealedOpening& opening = openings[size_t(i)];
        // The first failure in page order ends the batch. With three messages and a bad second
        // one, the first record is built and then dropped, and the caller gets the second's
        // exception.
        if (opening.failure)
            std::rethrow_exception(opening.failure);
        records.append(receivedRecord(opening, std::move(messages[i].payload), channel));
    }
    co_return records;
}

// Gives nullopt when the device, its pubNub, the nonce or the value is missing. A key that cannot
// be had is an exception instead.
QCoro::Task<std::optional<QString>> QLSecureMessagingCache::decryptOrgValue(BaseMessage message, std::optional<QString> value)
{
    co_await awaitSodium();
    const auto nonceText = BaseMessageX::nonce(message);
    if (!m_device || !m_device->pubNub || !nonceText || !value)
        co_return std::nullopt;
    const std::shared_ptr<GuardedBytes> key = co_await getSymmetricSecureKey(m_device->pubNub->channel);
    QString text = openOrganizationValue(*value, *nonceText, *key);
    co_return text;
}

} // namespace ql::sm
