/*
 * Encrypts a JSON value into one piece of text and decrypts it again. Encoder and decoder mirror
 * each other: dump, cipher and base64 one way, base64, cipher and parse the other. They share one
 * layout, a nonce text of fixed length followed by the ciphertext's own base64.
 */
#include "ql_rest_api/database/encrypt_codec.h"

#include "kernel/errors.h"
#include "kernel/random_source.h"

#include <nlohmann/json.hpp>
#include <openssl/evp.h>
#include <sodium.h>

namespace ql::rest {
namespace {

constexpr qsizetype kNonceTextSize = 12; // base64 of 8 bytes, with one "="

QByteArray decodeBase64(QByteArrayView text)
{
    auto result = QByteArray::fromBase64Encoding(text.toByteArray(), QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        throw FormatException("The encrypted value is not base64");
    return *std::move(result);
}

} // namespace

QByteArray EncryptEncoder::convert(const json::Json& value) const
{
    // A new nonce for each value: under one key, a repeated nonce would give two values the same
    // key stream.
    const QByteArray nonce = secureRandomBytes(Salsa20::kNonceSize);
    const QByteArray cipherText = m_cipher->apply(json::dump(value), nonce);
    return nonce.toBase64() + cipherText.toBase64();
}

json::Json EncryptDecoder::convert(QByteArrayView text) const
{
    if (text.size() < kNonceTextSize)
        throw FormatException("The encrypted value is too short");
    const QByteArray nonce = decodeBase64(text.first(kNonceTextSize));
    // Twelve characters without padding decode to 9 bytes, with one "=" to 8, so the length check
    // above is not enough.
    if (nonce.size() != Salsa20::kNonceSize)
        throw FormatException("The encrypted value has no nonce");
    // Salsa20 XORs the data with its key stream, so the same apply() that encrypted also decrypts.
    QByteArray plain = m_cipher->apply(decodeBase64(text.sliced(kNonceTextSize)), nonce);
    json::Json value = json::parse(plain);
    // Wipes the decrypted text once it is parsed; `value` holds its own copy of the content.
    sodium_memzero(plain.data(), size_t(plain.size()));
    return value;
}

QByteArray EncryptCodec::keyOf(const QString& password)
{
    const QByteArray bytes = password.toUtf8();
    QByteArray digest(16, Qt::Uninitialized);
    unsigned int size = 0;
    if (EVP_Digest(bytes.constData(), size_t(bytes.size()), reinterpret_cast<unsigned char*>(digest.data()), &size, EVP_md5(),
                   nullptr)
            != 1
        || size != 16)
        throw Exception("MD5 failed");
    return digest;
}

EncryptCodec::EncryptCodec(const QString& password) : EncryptCodec(std::make_shared<const Salsa20>(keyOf(password))) {}

EncryptCodec::EncryptCodec(std::shared_ptr<const Salsa20> cipher) : m_encoder(cipher), m_decoder(cipher) {}

} // namespace ql::rest
