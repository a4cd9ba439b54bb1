/*
 * Keeps entries in a map and lets tests plant failures and replaced read values. Each store
 * operation first consults the planted failures through maybeFail, so one that throws leaves the
 * entries and the write count untouched. The throw happens inside a coroutine, so the caller meets
 * it on awaiting the task. Overrides change single-key reads only, not readAll.
 */
#include "platform/secure_store/memory_secure_store.h"

#include "platform_plugins/platform_exception.h"

using namespace Qt::StringLiterals;

namespace ql {

void MemorySecureStore::failOn(Operation operation, QString key, std::exception_ptr failure, int times)
{
    if (!failure) {
        failure = std::make_exception_ptr(platform_plugins::PlatformException(u"test-failure"_s, u"injected failure"_s));
    }
    m_failures.push_back({operation, std::move(key), failure, times});
}

void MemorySecureStore::overrideRead(const QString& key, std::optional<QString> value)
{
    m_readOverrides.insert(key, std::move(value));
}

void MemorySecureStore::clearFailures()
{
    m_failures.clear();
}

void MemorySecureStore::maybeFail(Operation operation, const QString& key)
{
    // The first matching rule in planting order wins. With times 2, the first match lowers it to 1
    // and the second to 0, which erases the rule; a negative count is never lowered.
    for (auto it = m_failures.begin(); it != m_failures.end(); ++it) {
        if (it->operation != operation || (!it->key.isEmpty() && it->key != key) || it->remaining == 0)
            continue;
        // Copied out first, since erasing the rule destroys its own copy.
        const std::exception_ptr failure = it->failure;
        if (it->remaining > 0 && --it->remaining == 0)
            m_failures.erase(it);
        std::rethrow_exception(failure);
    }
}

QCoro::Task<std::optional<QString>> MemorySecureStore::read(QString key)
{
    maybeFail(Operation::Read, key);
    // An override may itself hold no value, making a stored key read as absent.
    if (m_readOverrides.contains(key))
        co_return m_readOverrides.value(key);
    const auto it = m_entries.constFind(key);
    co_return it == m_entries.cend() ? std::nullopt : std::optional<QString>(*it);
}

QCoro::Task<void> MemorySecureStore::write(QString key, std::optional<QString> value)
{
    maybeFail(Operation::Write, key);
    ++m_writes;
    if (value)
        m_entries.insert(key, *value);
    else
        m_entries.remove(key);
    co_return;
}

QCoro::Task<void> MemorySecureStore::remove(QString key)
{
    maybeFail(Operation::Remove, key);
    ++m_writes;
    m_entries.remove(key);
    co_return;
}

QCoro::Task<QMap<QString, QString>> MemorySecureStore::readAll()
{
    // The empty key matches only rules planted without one.
    maybeFail(Operation::ReadAll, {});
    co_return QMap<QString, QString>(m_entries); // a copy: GCC 12 moves from a member named in co_return
}

QCoro::Task<void> MemorySecureStore::deleteAll()
{
    maybeFail(Operation::DeleteAll, {});
    ++m_writes;
    m_entries.clear();
    co_return;
}

} // namespace ql
