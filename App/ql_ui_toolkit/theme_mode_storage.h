#pragma once

#include "ql_ui_toolkit/theme_mode.h"

#include <QHash>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <stdexcept>

namespace ql {
class KeyValueStorage;
}

namespace ql::ui {

/// Where the theme mode is kept: the general key-value box. Shaped like `KeyValueStorage`'s text
/// operations so that the storage can implement it directly.
class ThemeStore {
public:
    virtual ~ThemeStore() = default;
    /// The stored text, or `defaultValue` when the key is absent.
    virtual QString getString(QString key, QString defaultValue = {}) = 0;
    /// Completes when the value is written.
    virtual QCoro::Task<void> putString(QString key, QString value) = 0;
};

/// A ThemeStore in memory, for tests and the gallery.
class MemoryThemeStore final : public ThemeStore {
public:
    QString getString(QString key, QString defaultValue = {}) override;
    QCoro::Task<void> putString(QString key, QString value) override;

    bool contains(const QString& key) const { return m_values.contains(key); }

private:
    QHash<QString, QString> m_values;
};

/// The general key-value box as the theme's store.
class KeyValueThemeStore final : public ThemeStore {
public:
    explicit KeyValueThemeStore(KeyValueStorage& storage) : m_storage(storage) {}
    QString getString(QString key, QString defaultValue = {}) override;
    QCoro::Task<void> putString(QString key, QString value) override;

private:
    KeyValueStorage& m_storage;
};

/// The theme mode is kept, but its copy in the chat cache failed (nested: that failure).
class ChatThemeNotCopied : public std::runtime_error {
public:
    ChatThemeNotCopied() : std::runtime_error("The theme is kept, but the chat cache's copy failed") {}
};

/// The session's keeping of the theme mode under "theme": the mode is cached once found; a missing
/// or unknown stored text gives no mode and is read again next time.
class ThemeModeStorage {
public:
    /// Called after each stored mode, to copy it into the chat cache.
    using ChatCacheHook = std::function<QCoro::Task<void>(ThemeMode)>;

    static inline const QString kKey = QStringLiteral("theme");

    explicit ThemeModeStorage(ThemeStore& store, ChatCacheHook chatCache = {});

    std::optional<ThemeMode> getTheme();
    /// Caches the mode, stores its text and copies it into the chat cache. Failures reach the caller; a
    /// failed copy alone as `ChatThemeNotCopied` around it.
    QCoro::Task<void> setTheme(ThemeMode mode);

private:
    ThemeStore& m_store;
    ChatCacheHook m_chatCache;
    std::optional<ThemeMode> m_cached;
};

} // namespace ql::ui
