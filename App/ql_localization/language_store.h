#pragma once

#include <QHash>
#include <QString>

#include <qcoro/qcorotask.h>

namespace ql {

/// Where the member's language choice is kept: the general box "quillorane_box". Reads are served
/// from memory; writes complete when the store has written them. Shaped like `KeyValueStorage`'s
/// text operations so that the storage can implement it directly.
class LanguageStore {
public:
    virtual ~LanguageStore() = default;

    /// The stored text, or `defaultValue` when the key is absent.
    virtual QString getString(QString key, QString defaultValue = {}) = 0;
    virtual QCoro::Task<void> putString(QString key, QString value) = 0;
    /// Removes the key; an absent key is left alone.
    virtual QCoro::Task<void> remove(QString key) = 0;
};

/// A `LanguageStore` in memory, for tests. Copies share nothing.
class MemoryLanguageStore final : public LanguageStore {
public:
    QString getString(QString key, QString defaultValue = {}) override;
    QCoro::Task<void> putString(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;

    bool contains(const QString& key) const { return m_values.contains(key); }

private:
    QHash<QString, QString> m_values;
};

} // namespace ql
