/*
 * Obtains a chat's symmetric key as Base64 by opening the public-key box the server sealed for
 * this device. A chat entry supplies the cipher itself, or the chat is joined to get one; then the
 * device key pair is fetched, libsodium is awaited, and `openCipher` does the work. Input that
 * fails a check there ends in a FormatException.
 */
#include "ql_secure_messaging/crypto/ql_sm_utils.h"

#include "kernel/errors.h"
#include "kernel/providers/provider_container.h"
#include "ql_secure_messaging/ql_secure_messaging_cache.h"
#include "ql_secure_messaging/ql_sm_dependencies.h"

#include <sodium.h>

namespace ql::sm {

const Provider<std::shared_ptr<QLSMUtils>> qlSmUtilsProvider("qlSmUtilsProvider",
                                                             [](Ref& ref) { return std::make_shared<QLSMUtils>(ref); });

QLSMUtils::QLSMUtils(Ref ref) : m_ref(std::move(ref)) {}

QCoro::Task<QString> QLSMUtils::getSymmetricKeyFromCipher(rest::QLChatInfoDto entry)
{
    rest::QLCipherDto cipher;
    if (entry.cipher) {
        cipher = *entry.cipher;
    } else {
        auto joiner = m_ref.read(qlChatJoinerProvider);
        const rest::QLJoinChatDto reply = co_await joiner->joinChat(entry.channelName, entry.contextString);
        cipher = reply.cipher;
    }
    co_return co_await getSymmetricKeyFromCipher(std::move(cipher));
}

QCoro::Task<QString> QLSMUtils::getSymmetricKeyFromCipher(rest::QLCipherDto cipher)
{
    auto cache = m_ref.read(qlSecureMessagingCacheProvider);
    const QLKeyPair device = co_await cache->getAsymmetricKeyPair();
    // `openCipher` is synchronous and cannot wait, so libsodium's initialisation has to be
    // complete before the call.
    co_await m_ref.future(qlSodiumInitProvider);
    co_return openCipher(cipher, device);
}

QString QLSMUtils::openCipher(const rest::QLCipherDto& cipher, const QLKeyPair& device)
{
    const auto senderKey = decodeBase64Strict(cipher.publicKey);
    const auto nonce = decodeBase64Strict(cipher.nonce);
    const auto box = decodeBase64Strict(cipher.secret);
    if (!senderKey || !nonce || !box)
        throw FormatException("The chat key's cipher is not Base64");
    // The libsodium call takes the nonce and the public key as bare pointers, so a short one would
    // be read past its end.
    if (nonce->size() != crypto_box_NONCEBYTES)
        throw FormatException("The chat key's nonce is not 24 bytes long");
    if (senderKey->size() != crypto_box_PUBLICKEYBYTES)
        throw FormatException("The sender's public key is not 32 bytes long");
    if (box->size() < qsizetype(crypto_box_MACBYTES))
        throw FormatException("The chat key's box is too short");

    // The expected plaintext is 44 characters, the padded Base64 of 32 bytes, so a valid box is 60
    // bytes: 44 plus the 16-byte authenticator.
    QByteArray opened(box->size() - qsizetype(crypto_box_MACBYTES), Qt::Uninitialized);
    // Starts as a failure, so only a successful opening inside the callback yields 0.
    int result = -1;
    device.secretKey->read([&](const unsigned char* secret) {
        result = crypto_box_open_easy(reinterpret_cast<unsigned char*>(opened.data()),
                                      reinterpret_cast<const unsigned char*>(box->constData()), quint64(box->size()),
                                      reinterpret_cast<const unsigned char*>(nonce->constData()),
                                      reinterpret_cast<const unsigned char*>(senderKey->constData()), secret);
    });
    if (result != 0)
        throw FormatException("The chat key's box does not open");
    // The plaintext is the key's Base64 text, one character per byte.
    auto key = decodeBase64Strict(QByteArrayView(opened));
    // Cleared before the check, so the plaintext is gone on the failure path as well.
    wipe(opened);
    if (!key || key->size() != crypto_secretbox_KEYBYTES) {
        if (key)
            wipe(*key);
        throw FormatException("The chat key's box does not hold a 32-byte key");
    }
    const QString text = QString::fromLatin1(key->toBase64());
    wipe(*key);
    return text;
}

} // namespace ql::sm
