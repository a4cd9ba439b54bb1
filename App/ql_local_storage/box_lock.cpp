#include "ql_local_storage/box_lock.h"

#include "ql_local_storage/box_error.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace ql {
namespace {

// Tries before giving up when the lock file keeps being replaced under the opener.
constexpr int kLockAttempts = 16;

[[noreturn]] void throwLockError(const QString& path, int error)
{
    throw BoxError(u"Cannot lock "_s + path + u": "_s + QString::fromLocal8Bit(std::strerror(error)));
}

} // namespace

int lockBoxFile(const QString& path, const QString& boxName, const std::function<void()>& beforeLock)
{
    const QByteArray native = QFile::encodeName(path);
    for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
        const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0)
            throw BoxError(u"Cannot open "_s + path + u": "_s + QString::fromLocal8Bit(std::strerror(errno)));
        ::fchmod(fd, 0600); // files written by older versions may be readable by others
        if (beforeLock)
            beforeLock();
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(fd);
            if (error == EWOULDBLOCK)
                throw BoxError(u"Box \""_s + boxName + u"\" is already open in another process."_s);
            throwLockError(path, error);
        }
        struct stat locked;
        struct stat current;
        if (::fstat(fd, &locked) == 0 && ::stat(native.constData(), &current) == 0 && locked.st_dev == current.st_dev
            && locked.st_ino == current.st_ino)
            return fd;
        ::close(fd); // the file was deleted (or replaced) by its last holder: lock the path's file
    }
    throwLockError(path, EAGAIN);
}

void unlockBoxFile(int fd, const QString& path)
{
    ::unlink(QFile::encodeName(path).constData());
    ::close(fd);
}

} // namespace ql
