#pragma once

#include "kernel/errors.h"

#include <QString>

#include <exception>
#include <optional>

class QFile;
class QFileDevice;

namespace ql {

// The member's files are private: folders 0700, files 0600.

/// Creates `folder` and its parents if needed and makes it 0700. False when it cannot be created.
bool makePrivateFolder(const QString& folder);

/// True when `name` names a file inside a folder and nothing else: not empty, no "/", "\\" or "..",
/// no control characters. Ids that become file names are checked with it.
bool isPlainFileName(const QString& name);

/// Where an unreadable file is kept aside instead of being deleted: the first free name of
/// "<path>.unreadable", "<path>.unreadable-1", "<path>.unreadable-2", …
QString unreadableAsidePath(const QString& path);

/// Marks a write that failed because the disk of `folder` is full. A store's failure with this cause
/// carries it beside the store's own failure type, so the start-up can name it.
class StorageFull {
public:
    explicit StorageFull(QString folder) : m_folder(std::move(folder)) {}
    virtual ~StorageFull() = default;
    const QString& folder() const { return m_folder; }

private:
    QString m_folder;
};

/// A recoverable write failure: the disk of the folder is full.
class StorageFullException : public Exception, public StorageFull {
public:
    StorageFullException(const std::string& message, QString folder) : Exception(message), StorageFull(std::move(folder)) {}
};

/// Whether an error number of a failed write means that the disk (or the member's quota) is full.
bool isStorageFullError(int error);
/// Whether the failed write of `file` found its disk full (Qt's resource error, or no space left in its
/// folder after a write cut short).
bool isStorageFull(const QFileDevice& file);

/// Writes all of `bytes` to the open `file` (a short write is continued) straight to its descriptor.
/// Throws `StorageFullException` when the disk is full and ql::Exception for any other failure; the bytes
/// written before the failure stay.
void writeFully(QFile& file, const QByteArray& bytes);

/// The folder whose disk was full behind `failure`, also when it is nested in another failure; none
/// otherwise.
std::optional<QString> storageFullFolderOf(const std::exception_ptr& failure);

/// One sentence naming a full data folder (English: for the log and under the start-up screen's trouble
/// text).
QString storageFullText(const QString& folder);

} // namespace ql
