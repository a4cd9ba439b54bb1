#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <functional>

namespace ql {

/// AES-256-CBC with PKCS#7 padding and a fresh random initialisation vector per value, as the box files
/// use it. The key is held in guarded memory that is wiped when the cipher goes.
class BoxCipher {
public:
    /// Yields the 16-byte vector for the next value (tests give fixed ones).
    using IvSource = std::function<QByteArray()>;

    static constexpr int kKeySize = 32;
    static constexpr int kBlockSize = 16;

    /// Throws `ArgumentError` "The encryption key has to be a 32 byte (256 bit) array." for another size.
    explicit BoxCipher(QByteArrayView key, IvSource ivSource = {});
    ~BoxCipher();
    BoxCipher(const BoxCipher&) = delete;
    BoxCipher& operator=(const BoxCipher&) = delete;

    /// The CRC-32 of the SHA-256 digest of the key: every frame's checksum starts from it.
    quint32 keyCrc() const { return m_keyCrc; }

    /// The vector, then the padded ciphertext.
    QByteArray encrypt(QByteArrayView plain) const;
    /// The plain bytes of `vectorAndCiphertext`; throws `BoxError` "Not enough bytes available." when
    /// blocks are missing and "Invalid or corrupted pad block" for bad padding.
    QByteArray decrypt(QByteArrayView vectorAndCiphertext) const;

private:
    unsigned char* m_key = nullptr;
    quint32 m_keyCrc = 0;
    IvSource m_ivSource;
};

} // namespace ql
