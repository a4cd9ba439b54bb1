#pragma once

#include "platform/secure_store/secure_store.h"

#include <exception>
#include <vector>

namespace ql {

/// A secure store in memory for tests, with failures that can be injected per operation and key, and
/// read-back values that can be replaced (a store that accepts a write but reads back something else).
class MemorySecureStore final : public SecureStore {
public:
    enum class Operation { Read, Write, Remove, ReadAll, DeleteAll };

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, std::optional<QString> value) override;
    QCoro::Task<void> remove(QString key) override;
    QCoro::Task<QMap<QString, QString>> readAll() override;
    QCoro::Task<void> deleteAll() override;

    /// Makes `operation` on `key` (on any key when empty) throw `failure` (a PlatformException with the
    /// code "test-failure" when none is given), `times` times (every time when negative).
    void failOn(Operation operation, QString key = {}, std::exception_ptr failure = nullptr, int times = -1);
    /// Reads of `key` yield `value` from now on, whatever was written.
    void overrideRead(const QString& key, std::optional<QString> value);
    void clearFailures();

    /// The entries as stored (without read overrides).
    const QMap<QString, QString>& entries() const { return m_entries; }
    void setEntries(QMap<QString, QString> entries) { m_entries = std::move(entries); }
    /// How many writes (including deletions) reached the store.
    int writeCount() const { return m_writes; }

private:
    struct Failure {
        Operation operation;
        QString key;
        std::exception_ptr failure;
        int remaining;
    };
    void maybeFail(Operation operation, const QString& key);

    QMap<QString, QString> m_entries;
    QMap<QString, std::optional<QString>> m_readOverrides;
    std::vector<Failure> m_failures;
    int m_writes = 0;
};

} // namespace ql
