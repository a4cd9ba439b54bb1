#pragma once

#include "kernel/providers/provider.h"
#include "platform/secure_store/secure_store.h"

#include <QStringList>

#include <memory>

namespace ql {

/// The secure store over qtkeychain (the Secret Service on Linux), all entries under one service name.
/// The keychain cannot list entries, so the store keeps the list of its keys in an entry of its own,
/// which "read all" and "delete all" use. The list is read afresh and changed under one lock per
/// service name for the whole process at every write and deletion, so store objects of the same service
/// never drop each other's keys. The calls are not coroutines of the store: what they start holds the
/// service name, not the store, so the store may go while a call still runs. There is never a plaintext
/// fallback: without a keychain every call fails.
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
    QString m_service;
};

/// The app's one secure store: the keychain under the default service name. Every part of the program
/// that keeps a secret reads it here.
extern const Provider<std::shared_ptr<SecureStore>> secureStorageProvider;

} // namespace ql
