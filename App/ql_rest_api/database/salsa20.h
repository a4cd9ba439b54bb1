#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <array>
#include <cstdint>

namespace ql::rest {

/// Salsa20/20 with a 16-byte key and an 8-byte nonce (the 128-bit key variant, constant
/// "expand 16-byte k"), built on libsodium's Salsa20 core. libsodium's stream API only offers the
/// 32-byte key variant, so the keystream is made here block by block.
class Salsa20 {
public:
    static constexpr int kKeySize = 16;
    static constexpr int kNonceSize = 8;

    /// Throws ql::ArgumentError when the key is not 16 bytes long.
    explicit Salsa20(QByteArrayView key);
    ~Salsa20();
    Salsa20(const Salsa20&) = delete;
    Salsa20& operator=(const Salsa20&) = delete;

    /// XORs the keystream of `nonce`, starting at block `firstBlock`, onto `data`. The same call
    /// encrypts and decrypts. Throws ql::ArgumentError when the nonce is not 8 bytes long.
    QByteArray apply(QByteArrayView data, QByteArrayView nonce, std::uint64_t firstBlock = 0) const;

private:
    std::array<unsigned char, 32> m_key {}; // the 16-byte key twice, as the core expects
};

} // namespace ql::rest
