#pragma once

#include "kernel/json/json.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace ql::rest {
class QlDocumentDatabase;
}

namespace ql::sm {

/// One named store of a document database with merge, add, update and find. Records are JSON
/// objects (single values in the main store); every write is one database commit.
class QLDocumentStore {
public:
    using Record = std::pair<QString, json::Json>;
    /// Whether a record's value matches.
    using Filter = std::function<bool(const json::Json&)>;

    struct SortOrder {
        std::string field;
        bool descending = false;
    };

    QLDocumentStore() = default;
    QLDocumentStore(std::shared_ptr<rest::QlDocumentDatabase> database, QString name);

    const QString& name() const { return m_name; }

    std::optional<json::Json> get(const QString& key) const;
    bool exists(const QString& key) const;
    /// Writes the whole value.
    void put(const QString& key, const json::Json& value);
    /// Writes the value's top-level members over the stored object, or the whole value when there is
    /// none (or it is no object).
    void putMerge(const QString& key, const json::Json& value);
    /// Writes the value only when the key is absent; false when it was there.
    bool add(const QString& key, const json::Json& value);
    /// Writes the value's top-level members over the stored object; false, and nothing, when absent.
    bool update(const QString& key, const json::Json& value);
    bool remove(const QString& key);
    /// Deletes every record.
    void clear();

    /// The records that match (all without a filter) in ascending key order, or by `sort` (records
    /// with equal or missing values keep their key order; a missing value sorts as null), at most
    /// `limit` of them.
    QList<Record> find(const Filter& filter = {}, const std::optional<SortOrder>& sort = std::nullopt,
                       std::optional<qsizetype> limit = std::nullopt) const;

    /// Filters: a member equals / differs from a value; all of several hold.
    static Filter equals(std::string field, json::Json value);
    static Filter notEquals(std::string field, json::Json value);
    static Filter all(QList<Filter> filters);

private:
    rest::QlDocumentDatabase& database() const;

    std::shared_ptr<rest::QlDocumentDatabase> m_database;
    QString m_name;
};

} // namespace ql::sm
