#pragma once

#include "ql_local_storage/app_lifecycle_state.h"
#include "ql_local_storage/box_cipher.h"
#include "ql_local_storage/box_store.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <optional>

namespace ql {

class Clock;
class SecureStore;

/// Owner of the encrypted box store: keeps the 32-byte box key in the secure store (made on first use,
/// and only while the application is resumed), moves the key of older versions to its current entry,
/// opens boxes with the key and registers record types. One instance per process (`instance()`);
/// tests make their own.
class QLLocalStorage {
public:
    static QLLocalStorage& instance();

    /// The secure-store entry of the box key (base64url text of 32 bytes).
    static QString boxKeyEntry() { return QStringLiteral("QLX_BOX_ENCRYPT_KEY"); }
    /// The entry older versions kept the same key in.
    static QString legacyBoxKeyEntry() { return QStringLiteral("BOX_ENCRYPT_KEY"); }
    /// The entry written and read back to test the secure store.
    static QString probeEntry() { return QStringLiteral("dummyKey"); }
    static QString probeValue() { return QStringLiteral("makbkNbqoq"); }

    QLLocalStorage() = default;
    QLLocalStorage(const QLLocalStorage&) = delete;
    QLLocalStorage& operator=(const QLLocalStorage&) = delete;

    /// Sets the box folder; without one, the application-support folder.
    void init(QString folder = {});

    /// Writes the probe entry and reads it back: true when the value read is the one written. Failures
    /// are logged and yield false.
    QCoro::Task<bool> isSecureStorageUsable();
    /// Asks `isSecureStorageUsable` every 100 ms of `clock` until it yields true.
    QCoro::Task<void> waitUntilSecureStorageUsable(Clock* clock);

    /// Installs `secureStore` and the box cipher: reads (or, when resumed, makes) the box key. `state` is
    /// the application's last reported lifecycle state; none counts as resumed. Throws `BoxError` (and a
    /// plain `Exception` when moving the older key entry fails).
    QCoro::Task<void> setupEncryption(std::optional<AppLifecycleState> state, std::shared_ptr<SecureStore> secureStore);
    bool hasCipher() const { return m_cipher != nullptr; }

    /// The open box of that name, opened with the cipher when needed. Throws `BoxError` before
    /// `setupEncryption` succeeded.
    std::shared_ptr<Box> openBox(const QString& name);
    /// Registers a record type unless type id 1 already has one.
    void registerAdapter(std::shared_ptr<const BoxAdapter> adapter);

    BoxStore& boxStore() { return m_boxStore; }

private:
    // As the public one; the failure that made the store unusable goes to `failure` when given.
    QCoro::Task<bool> isSecureStorageUsable(std::exception_ptr* failure);
    QCoro::Task<void> migrateLegacyKey();
    void installKey(const QString& keyText);

    std::shared_ptr<SecureStore> m_secureStore;
    std::shared_ptr<const BoxCipher> m_cipher;
    BoxStore m_boxStore;
};

} // namespace ql
