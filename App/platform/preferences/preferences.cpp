/*
 * Keeps typed values in a hash and mirrors them to one JSON file. The constructor loads the file;
 * after that, reads come from memory, and setters go through put, which changes memory, saves the
 * whole store and restores the old value if saving throws. Inside a WriteBatch, put only marks the
 * store dirty, and the outermost batch saves at its end. A separate key list fixes the order in
 * the file, so it has to change together with the hash.
 */
#include "platform/preferences/preferences.h"

#include "kernel/errors.h"
#include "kernel/json/json.h"
#include "kernel/private_files.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <utility>

#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;

namespace ql {
namespace {

using Json = nlohmann::ordered_json;

Preferences* g_shared = nullptr;

std::string toStd(const QString& text)
{
    return text.toStdString();
}

QString fromStd(const std::string& text)
{
    return QString::fromStdString(text);
}

// Null, objects and fractional numbers such as 1.5 give nothing, and one item that is not text, as
// in ["a", 1], rejects the whole list. An empty array is a valid empty list.
std::optional<Preferences::Value> fromJson(const Json& json)
{
    if (json.is_string())
        return fromStd(json.get<std::string>());
    if (json.is_boolean())
        return json.get<bool>();
    if (json.is_number_integer())
        return json.get<qint64>();
    if (json.is_array()) {
        QStringList list;
        for (const Json& item : json) {
            if (!item.is_string())
                return std::nullopt;
            list.append(fromStd(item.get<std::string>()));
        }
        return list;
    }
    return std::nullopt;
}

Json toJson(const Preferences::Value& value)
{
    return std::visit(
        [](const auto& v) -> Json {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, QString>) {
                return toStd(v);
            } else if constexpr (std::is_same_v<T, QStringList>) {
                // Starts as an array so that an empty list is written as []; a default Json is
                // null, which fromJson would drop on loading.
                Json list = Json::array();
                for (const QString& item : v)
                    list.push_back(toStd(item));
                return list;
            } else {
                return v;
            }
        },
        value);
}

// Compares the stored kind without converting: after setInt of 1, getBool on that key gives
// nothing.
template<class T>
std::optional<T> typed(const QHash<QString, Preferences::Value>& values, const QString& key)
{
    const auto it = values.constFind(key);
    if (it == values.constEnd() || !std::holds_alternative<T>(*it))
        return std::nullopt;
    return std::get<T>(*it);
}

} // namespace

Preferences::Preferences(QString filePath) : m_filePath(std::move(filePath))
{
    load();
}

QString Preferences::defaultFileName()
{
    return u"preferences.json"_s;
}

Preferences& Preferences::shared()
{
    if (g_shared)
        return *g_shared;
    // Built on the first call that finds no installed store. Later calls get the same object
    // without reading the file again, even after setShared has switched away and back.
    static Preferences store(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + u'/' + defaultFileName());
    return store;
}

void Preferences::setShared(Preferences* store)
{
    g_shared = store;
}

std::optional<QString> Preferences::getString(const QString& key) const
{
    return typed<QString>(m_values, key);
}

std::optional<bool> Preferences::getBool(const QString& key) const
{
    return typed<bool>(m_values, key);
}

std::optional<qint64> Preferences::getInt(const QString& key) const
{
    return typed<qint64>(m_values, key);
}

std::optional<QStringList> Preferences::getStringList(const QString& key) const
{
    return typed<QStringList>(m_values, key);
}

void Preferences::setString(const QString& key, const QString& value)
{
    put(key, Value(value));
}

void Preferences::setBool(const QString& key, bool value)
{
    put(key, Value(value));
}

void Preferences::setInt(const QString& key, qint64 value)
{
    put(key, Value(value));
}

void Preferences::setStringList(const QString& key, const QStringList& value)
{
    put(key, Value(value));
}

bool Preferences::contains(const QString& key) const
{
    return m_values.contains(key);
}

QStringList Preferences::keys() const
{
    return m_order;
}

void Preferences::remove(const QString& key)
{
    if (m_values.contains(key))
        put(key, std::nullopt);
}

void Preferences::clear()
{
    // If the save throws, both copies go back together, so that keys and values stay in step.
    const auto values = m_values;
    const auto order = m_order;
    m_values.clear();
    m_order.clear();
    try {
        save();
    } catch (...) {
        m_values = values;
        m_order = order;
        throw;
    }
}

// Stores a value, or removes the key when the value is empty. The previous state has the same
// form, so apply also undoes: if "a" held 1 and saving 2 fails, 1 is put back; if "a" was new,
// previous is empty and the key is removed again.
void Preferences::put(const QString& key, std::optional<Value> value)
{
    const auto previous =
        m_values.constFind(key) == m_values.constEnd() ? std::optional<Value>() : std::optional<Value>(m_values.value(key));
    const auto apply = [this, &key](const std::optional<Value>& v) {
        if (v) {
            // An overwritten key keeps its place; appending it again would list it twice.
            if (!m_values.contains(key))
                m_order.append(key);
            m_values.insert(key, *v);
        } else {
            m_values.remove(key);
            m_order.removeOne(key);
        }
    };
    apply(value);
    // A change made in a batch is not undone: it stays in memory even if the batch's save fails,
    // and goes out with the next save that succeeds.
    if (m_batchDepth > 0) {
        m_dirty = true;
        return;
    }
    try {
        save();
    } catch (...) {
        apply(previous);
        throw;
    }
}

void Preferences::load()
{
    if (m_filePath.isEmpty())
        return;
    QFile file(m_filePath);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning().noquote() << "Preferences: cannot read" << m_filePath << file.errorString();
        return;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    const std::optional<Json> parsed = ql::json::tryParse(bytes);
    // A failed parse becomes a null Json, so the check below covers it together with valid JSON
    // that is not an object.
    const Json& json = parsed ? *parsed : Json();
    if (!json.is_object()) {
        // Emptied, cut short or overwritten: kept aside (an empty file holds nothing to keep) before the
        // next write replaces it.
        QString kept;
        if (!bytes.isEmpty()) {
            const QString aside = unreadableAsidePath(m_filePath);
            if (QFile::rename(m_filePath, aside))
                kept = u" (kept as "_s + aside + u')';
        }
        qWarning().noquote() << "Preferences: not a JSON object, starting empty:" << m_filePath + kept;
        return;
    }
    // ordered_json yields the entries in file order, which m_order takes over. An entry skipped
    // here is absent from the next save.
    for (const auto& [key, item] : json.items()) {
        const auto value = fromJson(item);
        if (!value)
            continue; // a kind this store does not keep
        const QString name = fromStd(key);
        m_values.insert(name, *value);
        m_order.append(name);
    }
}

void Preferences::save() const
{
    if (m_filePath.isEmpty())
        return;
    Json json = Json::object();
    // Goes by m_order because QHash iterates in no fixed order.
    for (const QString& key : m_order)
        json[toStd(key)] = toJson(m_values.value(key));
    const std::string text = json.dump();

    const QString folder = QFileInfo(m_filePath).absolutePath();
    if (!makePrivateFolder(folder))
        throw Exception("Cannot create the preferences folder");

    // Unbuffered: Qt commits a buffered save whose write failed (a full disk) as an empty file.
    QSaveFile file(m_filePath);
    // Both paths throw, so nothing after a call to fail() runs. QSaveFile writes to a temporary
    // file, so the old preferences stay in place until commit succeeds.
    const auto fail = [&file, &folder] {
        if (isStorageFull(file))
            throw StorageFullException("Cannot write the preferences: no space left on the disk of " + folder.toStdString(),
                                       folder);
        throw Exception("Cannot write the preferences: " + file.errorString().toStdString());
    };
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        fail();
    // Set before writing, so that the text does not first lie under wider permissions.
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    // The result is not needed here: QSaveFile remembers a write error, and commit then returns
    // false.
    file.write(text.data(), qint64(text.size()));
    if (!file.commit())
        fail();
}

Preferences::WriteBatch::WriteBatch(Preferences& store) : m_store(store)
{
    ++m_store.m_batchDepth;
}

// With two nested batches, the inner end takes the depth from 2 to 1 and returns; the outer one
// reaches 0 and saves once, if anything is dirty.
Preferences::WriteBatch::~WriteBatch()
{
    if (--m_store.m_batchDepth > 0 || !m_store.m_dirty)
        return;
    // Cleared before saving, so after a failure, later batches that change nothing do not try
    // again.
    m_store.m_dirty = false;
    try {
        m_store.save();
        m_store.m_batchSaveFailed = false;
    } catch (const std::exception& failure) {
        // Once, not at every batch (every log line outside production is one) while the disk stays full.
        if (!std::exchange(m_store.m_batchSaveFailed, true))
            qWarning().noquote() << "Preferences:" << failure.what();
    }
}

} // namespace ql
