/*
 * Keeps the theme mode as text in a store, behind a cache, with an optional further copy made
 * through a hook.
 */
#include "ql_ui_toolkit/theme_mode_storage.h"

#include "ql_local_storage/key_value_storage.h"

namespace ql::ui {

QString MemoryThemeStore::getString(QString key, QString defaultValue)
{
    return m_values.value(key, defaultValue);
}

QCoro::Task<void> MemoryThemeStore::putString(QString key, QString value)
{
    m_values.insert(key, value);
    co_return;
}

QString KeyValueThemeStore::getString(QString key, QString defaultValue)
{
    return m_storage.getString(std::move(key), std::move(defaultValue));
}

// The parameters are taken by value so that they live in the coroutine's frame while the write is
// pending.
QCoro::Task<void> KeyValueThemeStore::putString(QString key, QString value)
{
    co_await m_storage.putString(std::move(key), std::move(value));
}

ThemeModeStorage::ThemeModeStorage(ThemeStore& store, ChatCacheHook chatCache) : m_store(store), m_chatCache(std::move(chatCache))
{
}

std::optional<ThemeMode> ThemeModeStorage::getTheme()
{
    if (m_cached)
        return m_cached;
    m_cached = parseThemeMode(m_store.getString(kKey));
    return m_cached;
}

QCoro::Task<void> ThemeModeStorage::setTheme(ThemeMode mode)
{
    // Set before the first suspension, so getTheme returns the new mode during the write, and also
    // after a write that fails.
    m_cached = mode;
    co_await m_store.putString(kKey, themeModeText(mode));
    if (!m_chatCache)
        co_return;
    std::exception_ptr notCopied;
    try {
        co_await m_chatCache(mode);
    } catch (...) {
        notCopied = std::current_exception();
    }
    if (!notCopied)
        co_return;
    // throw_with_nested captures the exception being handled, so the saved one is rethrown first
    // to make it current.
    try {
        std::rethrow_exception(notCopied);
    } catch (...) {
        std::throw_with_nested(ChatThemeNotCopied());
    }
}

} // namespace ql::ui
