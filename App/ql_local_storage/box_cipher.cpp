/*
 * Encrypts and decrypts single values with OpenSSL's AES-256-CBC, using a key copied once into
 * libsodium memory. The constructor checks and stores the key and derives the checksum seed from
 * it; after that, each call of encrypt or decrypt builds its own OpenSSL context and leaves the
 * key as it is. encrypt puts the vector in front of its output and decrypt expects it there, so
 * the output of one is the complete input of the other. OpenSSL failures end in one general
 * BoxError, while wrong sizes and bad padding have messages of their own.
 */
#include "ql_local_storage/box_cipher.h"

#include "kernel/errors.h"
#include "kernel/random_source.h"
#include "ql_local_storage/box_error.h"

#include <openssl/evp.h>
#include <sodium.h>
#include <zlib.h>

#include <cstring>
#include <memory>

using namespace Qt::StringLiterals;

namespace ql {

namespace {

struct CipherContextFree {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

[[noreturn]] void cryptoFailure()
{
    throw BoxError(u"AES-256-CBC failed"_s);
}

} // namespace

BoxCipher::BoxCipher(QByteArrayView key, IvSource ivSource) : m_ivSource(std::move(ivSource))
{
    if (key.size() != kKeySize)
        throw ArgumentError("The encryption key has to be a 32 byte (256 bit) array.");
    // Returns 1 when the library is already initialised, so only a negative result is a failure
    // and further ciphers can be built.
    if (sodium_init() < 0)
        throw Exception("libsodium could not be initialised");
    m_key = static_cast<unsigned char*>(sodium_malloc(kKeySize));
    if (!m_key)
        throw std::bad_alloc();
    std::memcpy(m_key, key.data(), kKeySize);

    unsigned char digest[32];
    unsigned int digestSize = 0;
    if (EVP_Digest(m_key, kKeySize, digest, &digestSize, EVP_sha256(), nullptr) != 1)
        cryptoFailure();
    m_keyCrc = quint32(crc32(0, digest, digestSize));
    sodium_memzero(digest, sizeof digest);
}

BoxCipher::~BoxCipher()
{
    sodium_free(m_key);
}

QByteArray BoxCipher::encrypt(QByteArrayView plain) const
{
    const QByteArray iv = m_ivSource ? m_ivSource() : secureRandomBytes(kBlockSize);
    if (iv.size() != kBlockSize)
        throw ArgumentError("The initialisation vector has to be 16 bytes.");
    CipherContext context(EVP_CIPHER_CTX_new());
    if (!context
        || EVP_EncryptInit_ex(context.get(), EVP_aes_256_cbc(), nullptr, m_key,
                              reinterpret_cast<const unsigned char*>(iv.constData()))
               != 1)
        cryptoFailure();
    // Padding adds 1 to 16 bytes, a whole block when the input already fills its last one: 0 bytes
    // become 16, 15 become 16, and 16 become 32.
    const qsizetype padded = (plain.size() / kBlockSize + 1) * kBlockSize;
    QByteArray out(kBlockSize + padded, Qt::Uninitialized);
    std::memcpy(out.data(), iv.constData(), kBlockSize);
    auto* target = reinterpret_cast<unsigned char*>(out.data()) + kBlockSize;
    int written = 0;
    int tail = 0;
    if (EVP_EncryptUpdate(context.get(), target, &written, reinterpret_cast<const unsigned char*>(plain.data()),
                          int(plain.size()))
            != 1
        || EVP_EncryptFinal_ex(context.get(), target + written, &tail) != 1 || written + tail != padded)
        cryptoFailure();
    return out;
}

QByteArray BoxCipher::decrypt(QByteArrayView vectorAndCiphertext) const
{
    const qsizetype cipherSize = vectorAndCiphertext.size() - kBlockSize;
    // Even an empty value encrypts to one block, so the shortest valid input is 32 bytes. An input
    // of 40 bytes leaves 24, which is no whole number of blocks.
    if (cipherSize < kBlockSize || cipherSize % kBlockSize != 0)
        throw BoxError(u"Not enough bytes available."_s);
    CipherContext context(EVP_CIPHER_CTX_new());
    const auto* iv = reinterpret_cast<const unsigned char*>(vectorAndCiphertext.data());
    if (!context || EVP_DecryptInit_ex(context.get(), EVP_aes_256_cbc(), nullptr, m_key, iv) != 1)
        cryptoFailure();
    // With OpenSSL's own padding check off, all blocks come back with their padding, which is
    // checked and cut below.
    EVP_CIPHER_CTX_set_padding(context.get(), 0);
    QByteArray plain(cipherSize, Qt::Uninitialized);
    auto* target = reinterpret_cast<unsigned char*>(plain.data());
    int written = 0;
    int tail = 0;
    if (EVP_DecryptUpdate(context.get(), target, &written, iv + kBlockSize, int(cipherSize)) != 1
        || EVP_DecryptFinal_ex(context.get(), target + written, &tail) != 1 || written + tail != cipherSize)
        cryptoFailure();

    const int pad = quint8(plain.back());
    bool valid = pad >= 1 && pad <= kBlockSize;
    // A last byte of 4 requires the last four bytes to be 4. The range check on pad keeps the
    // index inside the buffer.
    for (int i = 1; valid && i <= pad; ++i)
        valid = quint8(plain[cipherSize - i]) == pad;
    if (!valid)
        throw BoxError(u"Invalid or corrupted pad block"_s);
    plain.truncate(cipherSize - pad);
    return plain;
}

} // namespace ql
