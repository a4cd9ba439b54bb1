/*
 * Wraps libsodium for the chat crypto: start-up, guarded storage for secret keys, key pair
 * generation, strict Base64 and wiping. A GuardedBytes region stays inaccessible between calls;
 * `read` and `write` open it through an Access object whose destructor closes it again.
 * Initialisation sets a process-wide flag, and has to be done before guarded memory or keys are
 * created.
 */
#include "ql_secure_messaging/crypto/ql_sodium.h"

#include "kernel/errors.h"
#include "kernel/providers/provider_container.h"

#include <sodium.h>

#include <algorithm>
#include <new>

namespace ql::sm {

namespace {

bool g_sodiumReady = false;

QCoro::Task<bool> initSodium(Ref)
{
    // sodium_init returns 1 when the library is already initialised, so only a negative result is
    // a failure.
    if (sodium_init() < 0)
        throw Exception("libsodium could not be initialised");
    g_sodiumReady = true;
    co_return true;
}

} // namespace

const FutureProvider<bool> qlSodiumInitProvider("qlSodiumInitProvider", initSodium);

bool sodiumReady()
{
    return g_sodiumReady;
}

GuardedBytes::GuardedBytes(qsizetype size) : m_data(static_cast<unsigned char*>(sodium_malloc(size_t(size)))), m_size(size)
{
    if (!m_data)
        throw std::bad_alloc();
    sodium_mlock(m_data, size_t(m_size));
    // Zeroed while still writable, so a read before the first write sees zeros; the next line
    // closes the region.
    sodium_memzero(m_data, size_t(m_size));
    sodium_mprotect_noaccess(m_data);
}

GuardedBytes::~GuardedBytes()
{
    // sodium_free wipes and unlocks the region itself.
    sodium_mprotect_readwrite(m_data);
    sodium_free(m_data);
}

std::shared_ptr<GuardedBytes> GuardedBytes::copyOf(QByteArrayView bytes)
{
    auto guarded = std::make_shared<GuardedBytes>(bytes.size());
    guarded->write([&](unsigned char* data) { std::copy(bytes.begin(), bytes.end(), data); });
    return guarded;
}

std::shared_ptr<GuardedBytes> GuardedBytes::copy() const
{
    auto guarded = std::make_shared<GuardedBytes>(m_size);
    // The two regions belong to separate objects, so each has its own Access and both are open
    // during the copy.
    read([&](const unsigned char* source) {
        guarded->write([&](unsigned char* target) { std::copy(source, source + m_size, target); });
    });
    return guarded;
}

GuardedBytes::Access::Access(unsigned char* data, bool writable) : m_data(data)
{
    if (writable)
        sodium_mprotect_readwrite(m_data);
    else
        sodium_mprotect_readonly(m_data);
}

GuardedBytes::Access::~Access()
{
    // Closes without counting openings, so calls on one object must not nest or overlap: the inner
    // one would end access for the outer.
    sodium_mprotect_noaccess(m_data);
}

QLKeyPair QLKeyPair::generate()
{
    QByteArray publicKey(crypto_box_PUBLICKEYBYTES, Qt::Uninitialized);
    auto secretKey = std::make_shared<GuardedBytes>(crypto_box_SECRETKEYBYTES);
    secretKey->write(
        [&](unsigned char* secret) { crypto_box_keypair(reinterpret_cast<unsigned char*>(publicKey.data()), secret); });
    return {publicKey, secretKey};
}

namespace KeyPairX {

QString encodedPublicKey(const QLKeyPair& pair)
{
    return QString::fromLatin1(pair.publicKey.toBase64());
}

QString encodedSecretKey(const QLKeyPair& pair)
{
    QString text;
    pair.secretKey->read([&](const unsigned char* secret) {
        // The length macro counts the terminating zero: 32 bytes give 44 characters, so 45 in
        // total.
        char encoded[sodium_base64_ENCODED_LEN(crypto_box_SECRETKEYBYTES, sodium_base64_VARIANT_ORIGINAL)];
        sodium_bin2base64(encoded, sizeof encoded, secret, size_t(pair.secretKey->size()), sodium_base64_VARIANT_ORIGINAL);
        text = QString::fromLatin1(encoded);
        sodium_memzero(encoded, sizeof encoded);
    });
    return text;
}

} // namespace KeyPairX

QString toStringFromCharCodes(QByteArrayView bytes)
{
    return QString::fromLatin1(bytes.data(), bytes.size());
}

std::optional<QByteArray> decodeBase64Strict(QByteArrayView text)
{
    // Qt's decoder accepts a missing padding; standard Base64 here always has it.
    if (text.size() % 4 != 0)
        return std::nullopt;
    auto result = QByteArray::fromBase64Encoding(text.toByteArray(), QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        return std::nullopt;
    return std::move(result.decoded);
}

std::optional<QByteArray> decodeBase64Strict(const QString& text)
{
    // toLatin1 replaces characters it cannot hold, so anything beyond ASCII is refused before the
    // conversion.
    for (QChar c : text) {
        if (c.unicode() > 0x7f)
            return std::nullopt;
    }
    QByteArray latin = text.toLatin1();
    auto decoded = decodeBase64Strict(QByteArrayView(latin));
    wipe(latin);
    return decoded;
}

void wipe(QByteArray& bytes)
{
    // data() detaches a shared array, so the zeros reach only this object's own copy.
    if (!bytes.isEmpty())
        sodium_memzero(bytes.data(), size_t(bytes.size()));
}

void wipe(QString& text)
{
    if (!text.isEmpty())
        sodium_memzero(text.data(), size_t(text.size()) * sizeof(QChar));
}

void wipe(std::string& text)
{
    if (!text.empty())
        sodium_memzero(text.data(), text.size());
}

} // namespace ql::sm
