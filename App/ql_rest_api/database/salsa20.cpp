/*
 * Produces the Salsa20 keystream in 64-byte blocks from key, nonce and block counter, and XORs it
 * onto the data. An object holds only the expanded key, so each call to apply() stands alone and
 * takes its position from firstBlock.
 */
#include "ql_rest_api/database/salsa20.h"

#include "kernel/errors.h"

#include <sodium.h>

#include <cstring>

namespace ql::rest {
namespace {

// The constant of the 16-byte key variant.
constexpr unsigned char kTau[17] = "expand 16-byte k";

} // namespace

Salsa20::Salsa20(QByteArrayView key)
{
    if (key.size() != kKeySize)
        throw ArgumentError("A Salsa20 key has 16 bytes", "key", std::to_string(key.size()));
    // sodium_init() returns 1 when the library is already initialised, so only a negative result
    // is a failure.
    if (sodium_init() < 0)
        throw Exception("libsodium could not be initialised");
    std::memcpy(m_key.data(), key.data(), kKeySize);
    std::memcpy(m_key.data() + kKeySize, key.data(), kKeySize);
}

Salsa20::~Salsa20()
{
    sodium_memzero(m_key.data(), m_key.size());
}

QByteArray Salsa20::apply(QByteArrayView data, QByteArrayView nonce, std::uint64_t firstBlock) const
{
    if (nonce.size() != kNonceSize)
        throw ArgumentError("A Salsa20 nonce has 8 bytes", "nonce", std::to_string(nonce.size()));
    QByteArray out(data.size(), Qt::Uninitialized);
    unsigned char input[16];
    unsigned char block[64];
    std::memcpy(input, nonce.data(), kNonceSize);
    std::uint64_t counter = firstBlock;
    for (qsizetype offset = 0; offset < data.size(); offset += 64, ++counter) {
        // The counter fills input bytes 8 to 15, lowest byte first: block 258 gives 2, 1 and then
        // six zeros.
        for (int i = 0; i < 8; ++i)
            input[8 + i] = static_cast<unsigned char>(counter >> (8 * i));
        crypto_core_salsa20(block, input, m_key.data(), kTau);
        // The last block may be partial: 100 bytes take 64 and then 36.
        const qsizetype n = std::min<qsizetype>(64, data.size() - offset);
        for (qsizetype i = 0; i < n; ++i)
            out[offset + i] = char(static_cast<unsigned char>(data[offset + i]) ^ block[i]);
    }
    sodium_memzero(block, sizeof block);
    return out;
}

} // namespace ql::rest
