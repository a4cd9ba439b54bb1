#pragma once

// A disk that fills up for real: a small tmpfs mounted in a mount namespace of the test's own, made the
// temporary folder of every later QTemporaryDir (TMPDIR). Call `mount` first in main, while the process
// has one thread; without the right to mount, `path` stays empty and `failure` says why (the test skips).

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace ql::test {

class PrivateTmpfs {
public:
    /// Mounts a tmpfs of `size` (tmpfs size text, "1m") and points TMPDIR at it.
    void mount(const char* size = "1m")
    {
        const auto fail = [this](const char* step) {
            m_failure = QString::fromLatin1(step) + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
        };
        if (::unshare(CLONE_NEWNS) != 0)
            return fail("unshare");
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return fail("private mounts");
        char folder[] = "/tmp/ql-full-folder-XXXXXX";
        if (!::mkdtemp(folder))
            return fail("mkdtemp");
        const QByteArray options = QByteArray("size=") + size + ",mode=0700";
        if (::mount("tmpfs", folder, "tmpfs", MS_NOSUID | MS_NODEV, options.constData()) != 0) {
            fail("mount tmpfs");
            ::rmdir(folder);
            return;
        }
        m_path = folder;
        ::setenv("TMPDIR", folder, 1);
    }

    void unmount()
    {
        if (m_path.isEmpty())
            return;
        ::umount2(m_path.constData(), MNT_DETACH);
        ::rmdir(m_path.constData());
        m_path.clear();
    }

    const QByteArray& path() const { return m_path; }
    const QString& failure() const { return m_failure; }

private:
    QByteArray m_path;
    QString m_failure;
};

/// Fills the disk of `folder` until a write finds no space; the filler goes when the object does (or on
/// `free`).
class DiskFiller {
public:
    explicit DiskFiller(const QString& folder) : m_path(folder + QStringLiteral("/filler"))
    {
        QFile file(m_path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return;
        const QByteArray chunk(4096, 'x');
        while (file.write(chunk) == chunk.size()) {
        }
    }
    ~DiskFiller() { free(); }
    DiskFiller(const DiskFiller&) = delete;
    DiskFiller& operator=(const DiskFiller&) = delete;
    void free() { QFile::remove(m_path); }

private:
    QString m_path;
};

} // namespace ql::test
