/*
 * Keeps the values in a hash, so the write coroutines finish without suspending and a later read
 * sees the change.
 */
#include "ql_localization/language_store.h"

namespace ql {

QString MemoryLanguageStore::getString(QString key, QString defaultValue)
{
    return m_values.value(key, defaultValue);
}

QCoro::Task<void> MemoryLanguageStore::putString(QString key, QString value)
{
    m_values.insert(key, value);
    co_return;
}

QCoro::Task<void> MemoryLanguageStore::remove(QString key)
{
    m_values.remove(key);
    co_return;
}

} // namespace ql
