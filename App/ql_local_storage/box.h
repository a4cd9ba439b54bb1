#pragma once

#include "ql_local_storage/box_value.h"

#include <QList>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>

namespace ql {

class BoxAdapters;
class BoxCipher;

/// An open box: keyed values held in memory and kept in one append-only file of checksummed frames
/// ("<name>.boxdb"), with values encrypted when the box has a cipher. Reads never touch the disk; each
/// write batch is one append, finished (or undone) when the call returns, and read back whole or not at
/// all after a crash. A lock file ("<name>.lock") keeps other processes out while the box is open.
/// Made by `BoxStore::open`.
class Box {
public:
    using Entries = QList<std::pair<BoxKey, BoxValue>>;

    /// Compaction runs after a write when more than this many entries were superseded…
    static constexpr int kCompactionMinSuperseded = 60;
    /// …and they are more than this share of the live keys.
    static constexpr double kCompactionRatio = 0.15;
    /// The size of the read and write buffers of a compaction.
    static constexpr qsizetype kCompactionBufferSize = 64000;

    ~Box();
    Box(const Box&) = delete;
    Box& operator=(const Box&) = delete;

    const QString& name() const { return m_name; }
    /// The box file.
    const QString& path() const { return m_path; }
    bool isOpen() const { return m_fd >= 0; }

    /// The value of `key`, or `defaultValue` when it is absent.
    BoxValue get(const BoxKey& key, BoxValue defaultValue = {}) const;
    bool containsKey(const BoxKey& key) const;
    /// Keys and values in key order (integer keys first, then texts by UTF-16 code units).
    QList<BoxKey> keys() const;
    QList<BoxValue> values() const;
    int length() const { return int(m_index.size()); }
    /// Entries replaced by a later frame of the same key or removed by a deletion since the last compaction.
    int supersededEntries() const { return m_superseded; }

    /// Writes one value frame. Throws `BoxError` when the box is closed, the value cannot be written or
    /// the append fails (the box is then as before the call).
    void put(const BoxKey& key, const BoxValue& value);
    /// Writes the frames of all entries with one append.
    void putAll(const Entries& entries);
    /// Writes a deletion frame when `key` is present; nothing otherwise.
    void remove(const BoxKey& key);
    void removeAll(const QList<BoxKey>& keys);

    /// Rewrites the file with only the live frames (copied as they are). Does nothing when no entry
    /// was superseded.
    void compact();
    /// Closes the files and deletes the lock file; a second close does nothing.
    void close();

private:
    friend class BoxStore;
    struct Entry {
        BoxValue value;
        qint64 offset = 0;
        quint32 length = 0;
    };
    using Change = std::pair<BoxKey, std::optional<BoxValue>>;

    Box(QString name, QString folder, std::shared_ptr<const BoxCipher> cipher, std::shared_ptr<const BoxAdapters> adapters);
    void openFiles();
    void writeBatch(const std::vector<Change>& changes);
    bool shouldCompact() const;
    void checkOpen() const;

    QString m_name;
    QString m_folder;
    QString m_path;
    QString m_compactPath;
    QString m_lockPath;
    std::shared_ptr<const BoxCipher> m_cipher;
    std::shared_ptr<const BoxAdapters> m_adapters;
    std::map<BoxKey, Entry> m_index;
    int m_fd = -1;
    int m_lockFd = -1;
    qint64 m_writeOffset = 0;
    int m_superseded = 0;
    bool m_compacting = false;
    std::function<void()> m_onClose;
};

} // namespace ql
