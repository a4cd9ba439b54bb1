/*
 * Maps typed reads and writes onto one box, keeping integers and JSON as text. The getters differ
 * in strictness: getString() and getInt() throw on a value of the wrong kind, while getBool() and
 * the JSON getters treat it as nothing stored. The writers never suspend, so the box is changed
 * before the call returns, and what they throw reaches the caller when the task is awaited.
 */
#include "ql_local_storage/key_value_storage.h"

#include "kernel/errors.h"
#include "kernel/json/json.h"
#include "ql_local_storage/box.h"

using namespace Qt::StringLiterals;

namespace ql {

KeyValueStorage::KeyValueStorage(std::shared_ptr<Box> box) : m_box(std::move(box))
{
    if (!m_box)
        throw NullError("KeyValueStorage needs a box");
}

QString KeyValueStorage::getString(QString key, QString defaultValue)
{
    // Absence is settled first, so anything below that is not text is a stored value of the wrong
    // kind.
    if (!m_box->containsKey(key))
        return defaultValue;
    const BoxValue value = m_box->get(key);
    if (const QString* text = value.as<QString>())
        return *text;
    throw TypeError((u"type '"_s + value.kindName() + u"' is not a subtype of type 'String?' in type cast"_s).toStdString());
}

QCoro::Task<void> KeyValueStorage::putString(QString key, QString value)
{
    m_box->put(key, value);
    co_return;
}

QCoro::Task<void> KeyValueStorage::putString(QString key, bool value)
{
    m_box->put(key, value);
    co_return;
}

bool KeyValueStorage::getBool(const QString& key, bool defaultValue) const
{
    // A text "true" is no Boolean and gives the default too.
    const BoxValue value = m_box->get(key);
    const bool* stored = value.as<bool>();
    return stored ? *stored : defaultValue;
}

qint64 KeyValueStorage::getInt(const QString& key, qint64 defaultValue) const
{
    if (!m_box->containsKey(key))
        return defaultValue;
    const BoxValue value = m_box->get(key);
    const QString* text = value.as<QString>();
    if (!text)
        throw TypeError((u"type '"_s + value.kindName() + u"' is not a subtype of type 'String'"_s).toStdString());
    bool ok = false;
    // " 42 " reads as 42; an empty text, "4.5" or a number beyond 64 bits fails.
    const qint64 number = text->trimmed().toLongLong(&ok, 10);
    if (!ok)
        throw FormatException((u"Invalid radix-10 number: "_s + *text).toStdString());
    return number;
}

QCoro::Task<void> KeyValueStorage::putInt(QString key, qint64 value)
{
    m_box->put(key, QString::number(value));
    co_return;
}

// JSON of the other shape counts as nothing stored: "[1]" gives none when an object is wanted.
std::optional<KeyValueStorage::Json> KeyValueStorage::getJson(const QString& key, bool wantObject) const
{
    const BoxValue value = m_box->get(key);
    const QString* text = value.as<QString>();
    if (!text)
        return std::nullopt;
    std::optional<Json> json = ql::json::tryParse(text->toUtf8());
    if (!json || (wantObject ? !json->is_object() : !json->is_array()))
        return std::nullopt;
    return json;
}

std::optional<KeyValueStorage::Json> KeyValueStorage::getMap(const QString& key) const
{
    return getJson(key, true);
}

std::optional<KeyValueStorage::Json> KeyValueStorage::getList(const QString& key) const
{
    return getJson(key, false);
}

QCoro::Task<void> KeyValueStorage::putMap(QString key, std::optional<Json> map)
{
    // Checked before the box is touched, so a wrong argument leaves the stored map as it was.
    if (map && !map->is_object())
        throw ArgumentError("putMap needs a JSON object", "map");
    // After storing {} a getMap() gives none, not an empty object.
    if (!map || map->empty())
        m_box->remove(key);
    else
        m_box->put(key, QString::fromStdString(map->dump()));
    co_return;
}

QCoro::Task<void> KeyValueStorage::putList(QString key, std::optional<Json> list)
{
    if (list && !list->is_array())
        throw ArgumentError("putList needs a JSON array", "list");
    // As in putMap(): an empty array removes the key, so getList() then gives none.
    if (!list || list->empty())
        m_box->remove(key);
    else
        m_box->put(key, QString::fromStdString(list->dump()));
    co_return;
}

QCoro::Task<void> KeyValueStorage::remove(QString key)
{
    m_box->remove(key);
    co_return;
}

} // namespace ql
