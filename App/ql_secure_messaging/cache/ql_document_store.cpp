/*
 * Binds a shared document database to one store name and adds merging writes, insert-if-absent and
 * queries. Every access goes through `database()`, which throws when the store has none. The
 * conditional writes read the record first and then call `put`. `find` does its work in memory: it
 * walks all records of the store, then filters, sorts and cuts them.
 */
#include "ql_secure_messaging/cache/ql_document_store.h"

#include "kernel/errors.h"
#include "ql_rest_api/database/ql_document_database.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace ql::sm {

namespace {

// A value that is no object and an object without the field both give null, so `find` can compare
// any records.
json::Json memberOf(const json::Json& value, const std::string& field)
{
    if (!value.is_object())
        return nullptr;
    const auto it = value.find(field);
    return it == value.end() ? json::Json(nullptr) : *it;
}

// Merges one level deep: {"a":1,"b":{"x":1}} with {"b":{"y":2}} gives {"a":1,"b":{"y":2}}. A null
// member is stored as null; it does not delete the old one.
json::Json merged(json::Json base, const json::Json& changes)
{
    for (const auto& [key, member] : changes.items())
        base[key] = member;
    return base;
}

} // namespace

QLDocumentStore::QLDocumentStore(std::shared_ptr<rest::QlDocumentDatabase> database, QString name)
    : m_database(std::move(database)), m_name(std::move(name))
{
}

// A default-constructed store has no database, so its first access throws here instead of
// dereferencing null.
rest::QlDocumentDatabase& QLDocumentStore::database() const
{
    if (!m_database)
        throw StateError("The chat database is not open");
    return *m_database;
}

std::optional<json::Json> QLDocumentStore::get(const QString& key) const
{
    return database().get(m_name, key);
}

bool QLDocumentStore::exists(const QString& key) const
{
    return database().contains(m_name, key);
}

void QLDocumentStore::put(const QString& key, const json::Json& value)
{
    database().put(m_name, key, value);
}

void QLDocumentStore::putMerge(const QString& key, const json::Json& value)
{
    const auto stored = get(key);
    if (stored && stored->is_object() && value.is_object())
        put(key, merged(*stored, value));
    else
        put(key, value);
}

bool QLDocumentStore::add(const QString& key, const json::Json& value)
{
    if (exists(key))
        return false;
    put(key, value);
    return true;
}

bool QLDocumentStore::update(const QString& key, const json::Json& value)
{
    const auto stored = get(key);
    if (!stored)
        return false;
    put(key, stored->is_object() && value.is_object() ? merged(*stored, value) : value);
    return true;
}

bool QLDocumentStore::remove(const QString& key)
{
    return database().remove(m_name, key);
}

// Each removal commits alone, so a failure partway leaves the remaining records in place.
void QLDocumentStore::clear()
{
    for (const Record& record : database().records(m_name))
        database().remove(m_name, record.first);
}

QList<QLDocumentStore::Record> QLDocumentStore::find(const Filter& filter, const std::optional<SortOrder>& sort,
                                                     std::optional<qsizetype> limit) const
{
    QList<Record> found;
    for (Record& record : database().records(m_name)) {
        if (!filter || filter(record.second))
            found.append(std::move(record));
    }
    if (sort) {
        // The stable sort keeps key order among equals. Descending swaps the operands rather than
        // negating the result, because a comparison that is true for equal values would break the
        // strict ordering the sort requires.
        std::stable_sort(found.begin(), found.end(), [&](const Record& a, const Record& b) {
            const json::Json left = memberOf(a.second, sort->field);
            const json::Json right = memberOf(b.second, sort->field);
            return sort->descending ? right < left : left < right;
        });
    }
    // Cut after sorting, so the limit keeps the first records of the requested order.
    if (limit && found.size() > *limit)
        found.resize(*limit);
    return found;
}

// A missing member does not match, even when `value` is null.
QLDocumentStore::Filter QLDocumentStore::equals(std::string field, json::Json value)
{
    return [field = std::move(field), value = std::move(value)](const json::Json& record) {
        return record.is_object() && record.contains(field) && record.at(field) == value;
    };
}

// The exact opposite of `equals`: a record without the field matches.
QLDocumentStore::Filter QLDocumentStore::notEquals(std::string field, json::Json value)
{
    return [field = std::move(field), value = std::move(value)](const json::Json& record) {
        return !(record.is_object() && record.contains(field) && record.at(field) == value);
    };
}

// An empty list matches every record.
QLDocumentStore::Filter QLDocumentStore::all(QList<Filter> filters)
{
    return [filters = std::move(filters)](const json::Json& record) {
        return std::all_of(filters.begin(), filters.end(), [&](const Filter& f) { return f(record); });
    };
}

} // namespace ql::sm
