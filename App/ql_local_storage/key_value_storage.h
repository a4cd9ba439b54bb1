#pragma once

#include "ql_localization/language_store.h"

#include <QString>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace ql {

class Box;

/// The app's typed key-value store over the general box "quillorane_box". Texts and Booleans are stored
/// as they are, integers as decimal text, maps and lists as compact JSON text; an empty map or list
/// deletes its key. Reads ask the box (served from memory); writes complete when the frame is written.
/// Serves the language setting directly.
class KeyValueStorage final : public LanguageStore {
public:
    using Json = nlohmann::ordered_json;

    /// The name of the general box.
    static QString boxName() { return QStringLiteral("quillorane_box"); }

    explicit KeyValueStorage(std::shared_ptr<Box> box);

    const std::shared_ptr<Box>& box() const { return m_box; }

    /// The stored text, or `defaultValue` when the key is absent. Throws `TypeError` when the key holds
    /// a Boolean (or anything but text).
    QString getString(QString key, QString defaultValue = {}) override;
    QCoro::Task<void> putString(QString key, QString value) override;
    /// Booleans are stored as they are, next to texts.
    QCoro::Task<void> putString(QString key, bool value);
    QCoro::Task<void> putString(QString key, const char* value) = delete; // would become a Boolean

    /// The stored Boolean; `defaultValue` when the key is absent or holds anything else.
    bool getBool(const QString& key, bool defaultValue = false) const;

    /// The stored decimal text as an integer; `defaultValue` when absent. Throws `FormatException` for
    /// text that is not a decimal integer and `TypeError` for a value that is not text.
    qint64 getInt(const QString& key, qint64 defaultValue = 0) const;
    QCoro::Task<void> putInt(QString key, qint64 value);

    /// The stored JSON object; none when absent or when the value is not text, not JSON or not an object.
    std::optional<Json> getMap(const QString& key) const;
    /// None or an empty object deletes the key; anything but an object throws `ArgumentError`.
    QCoro::Task<void> putMap(QString key, std::optional<Json> map);

    /// As `getMap`, for a JSON array.
    std::optional<Json> getList(const QString& key) const;
    QCoro::Task<void> putList(QString key, std::optional<Json> list);

    /// Removes the key; an absent key is left alone.
    QCoro::Task<void> remove(QString key) override;

private:
    std::optional<Json> getJson(const QString& key, bool wantObject) const;

    std::shared_ptr<Box> m_box;
};

} // namespace ql
