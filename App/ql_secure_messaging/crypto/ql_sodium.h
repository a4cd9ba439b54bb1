#pragma once

// The chat crypto's libsodium layer: one initialisation for the process, guarded memory for secret
// keys, the device key pair, and strict Base64.

#include "kernel/providers/provider.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>
#include <optional>

namespace ql::sm {

/// libsodium, initialised once for the process; every crypto operation awaits it first. Fails when
/// libsodium cannot be initialised.
extern const FutureProvider<bool> qlSodiumInitProvider;

/// Whether `qlSodiumInitProvider` has initialised libsodium in this process (operations then skip
/// awaiting it).
bool sodiumReady();

/// Bytes in libsodium guarded memory (sodium_malloc, locked), kept inaccessible except for the length
/// of one `read` or `write` call; wiped and freed with the object.
class GuardedBytes {
public:
    explicit GuardedBytes(qsizetype size);
    ~GuardedBytes();
    GuardedBytes(const GuardedBytes&) = delete;
    GuardedBytes& operator=(const GuardedBytes&) = delete;

    /// A guarded copy of `bytes`.
    static std::shared_ptr<GuardedBytes> copyOf(QByteArrayView bytes);
    /// A guarded copy of these bytes (a key copy for one operation).
    std::shared_ptr<GuardedBytes> copy() const;

    qsizetype size() const { return m_size; }
    /// Runs `use` with the bytes readable.
    template<typename F>
    void read(F&& use) const
    {
        const Access access(m_data, false);
        use(static_cast<const unsigned char*>(m_data));
    }
    /// Runs `fill` with the bytes writable.
    template<typename F>
    void write(F&& fill)
    {
        const Access access(m_data, true);
        fill(m_data);
    }

private:
    // Opens the region for one call and closes it again, also when the call throws.
    class Access {
    public:
        Access(unsigned char* data, bool writable);
        ~Access();
        Access(const Access&) = delete;
        Access& operator=(const Access&) = delete;

    private:
        unsigned char* m_data;
    };

    unsigned char* m_data;
    qsizetype m_size;
};

/// The device's public-key box key pair (X25519): the public key in the clear, the secret key guarded.
struct QLKeyPair {
    QByteArray publicKey;
    std::shared_ptr<const GuardedBytes> secretKey;

    /// A new key pair.
    static QLKeyPair generate();
};

namespace KeyPairX {
/// Standard Base64 of the public key, as the server gets it.
QString encodedPublicKey(const QLKeyPair& pair);
/// Standard Base64 of the secret key, copied out of guarded memory (only to store a new pair).
QString encodedSecretKey(const QLKeyPair& pair);
} // namespace KeyPairX

/// Text with one character per byte (character code = byte value).
QString toStringFromCharCodes(QByteArrayView bytes);

/// Standard Base64 with padding, strictly: none for any other character, a wrong length or bad
/// padding.
std::optional<QByteArray> decodeBase64Strict(QByteArrayView text);
std::optional<QByteArray> decodeBase64Strict(const QString& text);

/// Overwrites the bytes with zeros (keeps the size).
void wipe(QByteArray& bytes);
void wipe(QString& text);
void wipe(std::string& text);

} // namespace ql::sm
