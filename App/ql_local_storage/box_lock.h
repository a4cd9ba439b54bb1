#pragma once

#include <QString>

#include <functional>

namespace ql {

/// Opens the lock file at `path` (0600) and locks it exclusively; returns its descriptor. The lock is
/// only taken on the file that is at the path once locked: a closing box deletes its lock file while it
/// still holds the lock, and an opener that locked the deleted file tries again. Throws `BoxError`
/// "Box "<name>" is already open in another process." when another holder has the lock.
/// `beforeLock` runs between opening and locking, on every try (tests race a closing box there).
int lockBoxFile(const QString& path, const QString& boxName, const std::function<void()>& beforeLock = {});

/// Deletes the lock file, then releases the lock by closing `fd`.
void unlockBoxFile(int fd, const QString& path);

} // namespace ql
