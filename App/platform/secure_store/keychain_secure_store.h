#pragma once

#include "kernel/async/single_flight.h"
#include "platform/secure_store/secure_store.h"

#include <QStringList>

namespace ql {

/// The secure store over qtkeychain (the Secret Service on Linux), all entries under one service name.
/// The keychain cannot list entries, so the store keeps the list of its keys in an entry of its own,
/// which "read all" and "delete all" use. There is never a plaintext fallback: without a keychain every
/// call fails.
class KeychainSecureStore final : public SecureStore {
public:
    /// The service name every entry of the app is kept under.
    static QString defaultServiceName();
    /// The entry that lists the keys of the other entries (never returned by readAll).
    static QString indexKey();

    explicit KeychainSecureStore(QString serviceName = defaultServiceName());

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, std::optional<QString> value) override;
    QCoro::Task<void> remove(QString key) override;
    QCoro::Task<QMap<QString, QString>> readAll() override;
    QCoro::Task<void> deleteAll() override;

private:
    QCoro::Task<std::optional<QString>> readEntry(QString key);
    QCoro::Task<void> writeEntry(QString key, QString value);
    QCoro::Task<void> deleteEntry(QString key);
    QCoro::Task<void> ensureIndex();
    QCoro::Task<void> loadIndex();
    QCoro::Task<void> saveIndex();

    QString m_service;
    std::optional<QStringList> m_index; // sorted, without the index entry itself
    SingleFlight<void> m_indexLoad;
};

} // namespace ql
