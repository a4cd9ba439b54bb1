#pragma once

#include "kernel/errors.h"
#include "kernel/json/json.h"
#include "ql_rest_api/database/encrypt_codec.h"

#include <QList>
#include <QMap>
#include <QString>

#include <memory>
#include <optional>
#include <utility>

namespace ql::rest {

/// A document database that cannot be opened: its first line is no meta entry ("Invalid database
/// format") or its codec is another one ("Invalid codec signature": another password, a foreign file).
class DatabaseException : public Exception {
public:
    using Exception::Exception;
};

/// A local document database: named stores of JSON records keyed by text, one file, one line per
/// entry. The first line is the plain JSON meta entry {"version", format, "codec"}; every further line is
/// the codec's text of {"key", "deleted"?, "store"? (absent for the main store), "value"?}. Each change
/// appends one line; when more than 5 lines are obsolete and they are more than a fifth of all lines,
/// the file is rewritten through "~<file name>" with one line per current record (a rewrite that fails
/// leaves the file as it was, and is logged once). Everything is read into memory at open; writes are
/// synchronous (one UI thread, so commits never interleave). A write that finds the disk full fails
/// with a `StorageFullException`, and a new file whose first line cannot be written is not left behind.
class QlDocumentDatabase {
public:
    /// The name of the main store (written without a "store" member).
    static QString mainStore() { return {}; }
    /// The meta member that names this file format.
    static QString formatName() { return QStringLiteral("ql_document_db"); }

    /// Opens the database at `path`, creating it (and its folder) when missing; the file is kept 0600 and
    /// its folder 0700. Throws DatabaseException
    /// for a file of another format or codec, ql::Exception when the file cannot be read or written.
    static std::shared_ptr<QlDocumentDatabase> open(const QString& path, DatabaseCodec codec, int version = 1);

    std::optional<json::Json> get(const QString& store, const QString& key) const;
    bool contains(const QString& store, const QString& key) const { return get(store, key).has_value(); }
    /// The store's records in ascending key order.
    QList<std::pair<QString, json::Json>> records(const QString& store) const;

    /// Adds or replaces a record (one line). Throws ql::Exception when the line cannot be written;
    /// nothing changes then.
    void put(const QString& store, const QString& key, const json::Json& value);
    /// Deletes a record (one deletion line); false, and no line, when there is none.
    bool remove(const QString& store, const QString& key);

    const QString& path() const { return m_path; }
    int version() const { return m_version; }
    /// Lines in the file and, of them, those a later line replaced or removed.
    int lineCount() const { return m_lines; }
    /// Record lines the opening could not read (a file cut short, a damaged line): left out.
    int skippedLines() const { return m_skippedLines; }

private:
    // A record, or none for a deletion mark still in the file.
    using Entry = std::optional<json::Json>;

    QlDocumentDatabase(QString path, DatabaseCodec codec, int version);
    void load();
    void readLine(QByteArrayView line, bool first);
    // A record line that cannot be read: left out, and the file compacted once it is open.
    void skipLine();
    void applyEntry(const QString& store, const QString& key, Entry entry);
    void checkMeta(const json::Json& meta) const;
    QByteArray metaLine() const;
    QByteArray recordLine(const QString& store, const QString& key, const json::Json* value) const;
    void append(const QByteArray& line);
    void compactIfNeeded();
    void compact();

    QString m_path;
    DatabaseCodec m_codec;
    int m_version;
    QMap<QString, QMap<QString, Entry>> m_stores;
    int m_lines = 0;
    int m_obsolete = 0;
    bool m_unreadableLines = false;
    bool m_compactionFailed = false;
    int m_skippedLines = 0;
};

} // namespace ql::rest
