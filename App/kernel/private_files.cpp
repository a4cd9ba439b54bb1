/*
 * Handles the disk side of private data: narrowing a folder to its owner, choosing and checking
 * file names, and writing bytes in full. writeFully sorts a failed write into a full disk or other
 * trouble and throws a different type for each. For a full disk the folder travels inside the
 * exception; storageFullFolderOf gets it back from a caught failure, and storageFullText makes a
 * message of it.
 */
#include "kernel/private_files.h"

#include "kernel/nested_failure.h"

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QStorageInfo>

#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace ql {

namespace {
// Less free space than one page counts as none: the next write that needs a new block fails.
constexpr qint64 kPageBytes = 4096;
} // namespace

bool makePrivateFolder(const QString& folder)
{
    if (!QDir().mkpath(folder))
        return false;
    // mkpath also succeeds for a folder that already exists, so an older one with wider rights is
    // narrowed here too.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return true;
}

// With "a.unreadable" and "a.unreadable-1" present, the result for "a" is "a.unreadable-2".
// Nothing is created or renamed here.
QString unreadableAsidePath(const QString& path)
{
    QString aside = path + QStringLiteral(".unreadable");
    for (int n = 1; QFile::exists(aside); ++n)
        aside = path + QStringLiteral(".unreadable-") + QString::number(n);
    return aside;
}

bool isStorageFullError(int error)
{
    return error == ENOSPC || error == EDQUOT;
}

bool isStorageFull(const QFileDevice& file)
{
    // Qt reports a write that found no space as a resource error, but not one that was cut short.
    if (file.error() == QFileDevice::ResourceError)
        return true;
    const QStorageInfo storage(QFileInfo(file.fileName()).absolutePath());
    return storage.isValid() && storage.bytesAvailable() < kPageBytes;
}

void writeFully(QFile& file, const QByteArray& bytes)
{
    const int fd = file.handle();
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        // Without a descriptor (a negative handle) the bytes go through QFile instead. If 4 of 10
        // bytes are taken, the next round starts at byte 4 with 6 left.
        const ssize_t written = fd >= 0 ? ::write(fd, data, size_t(left)) : ssize_t(file.write(data, left));
        if (written < 0 && fd >= 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            // errno is saved before other calls can change it. A write that takes zero bytes sets
            // no errno, so it is counted as a full disk.
            const int error = fd >= 0 ? (written < 0 ? errno : ENOSPC) : 0;
            const QString path = file.fileName();
            const std::string message = "Cannot write " + path.toStdString() + ": "
                                        + (fd >= 0 ? std::string(std::strerror(error)) : file.errorString().toStdString());
            if (fd >= 0 ? isStorageFullError(error) : isStorageFull(file))
                throw StorageFullException(message, QFileInfo(path).absolutePath());
            throw Exception(message);
        }
        data += written;
        left -= written;
    }
}

std::optional<QString> storageFullFolderOf(const std::exception_ptr& failure)
{
    // The lambda returns the folder by value, so the text does not depend on the exception's
    // lifetime.
    return findNestedFailure<StorageFull>(failure, [](const StorageFull& full) { return full.folder(); });
}

QString storageFullText(const QString& folder)
{
    return QStringLiteral("The data folder is full: nothing more can be written to %1. Free some space on its disk, "
                          "then retry.")
        .arg(QDir::toNativeSeparators(folder));
}

bool isPlainFileName(const QString& name)
{
    const bool control =
        std::any_of(name.cbegin(), name.cend(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
    // ".." is refused anywhere in the name, so "a..b" fails as well.
    return !name.isEmpty() && !control && !name.contains(u'/') && !name.contains(u'\\') && !name.contains(QStringLiteral(".."));
}

} // namespace ql
