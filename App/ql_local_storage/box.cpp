/*
 * Stores a box as a file of appended frames plus an index in memory that holds the values. Opening
 * takes the lock and replays the frames into the index; reads are then served from the index,
 * while writes append at m_writeOffset. Frames that were replaced or deleted stay in the file,
 * counted by m_superseded, until compaction copies the live ones to a second file and renames it
 * over the first. The index, the write offset and that count describe the same file, so they have
 * to change together.
 */
#include "ql_local_storage/box.h"

#include "kernel/private_files.h"
#include "ql_local_storage/box_cipher.h"
#include "ql_local_storage/box_codec.h"
#include "ql_local_storage/box_error.h"
#include "ql_local_storage/box_frame.h"
#include "ql_local_storage/box_lock.h"
#include "ql_logging/log.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace ql {

namespace {

constexpr mode_t kFileMode = 0600;

QByteArray nativePath(const QString& path)
{
    return QFile::encodeName(path);
}

// The default argument reads errno at the call. A caller that runs other system calls first has to
// save the value and pass it, as compact does for its rename.
[[noreturn]] void throwIo(const QString& what, const QString& path, int error = errno)
{
    const QString message = what + u" "_s + path + u": "_s + QString::fromLocal8Bit(std::strerror(error));
    if (isStorageFullError(error))
        throw BoxStorageFull(message, QFileInfo(path).absolutePath());
    throw BoxError(message);
}

bool exists(const QString& path)
{
    struct stat info;
    return ::stat(nativePath(path).constData(), &info) == 0;
}

int openFile(const QString& path, int flags)
{
    // The mode given here applies only to a file that open creates, which is why it is set again
    // below.
    const int fd = ::open(nativePath(path).constData(), flags | O_CLOEXEC, kFileMode);
    if (fd < 0)
        throwIo(u"Cannot open"_s, path);
    ::fchmod(fd, kFileMode); // files written by older versions may be readable by others
    return fd;
}

void writeAll(int fd, const char* data, qsizetype size, qint64 offset, const QString& path)
{
    while (size > 0) {
        // One call may take only part of the data: if 60 of 100 bytes are written, the next round
        // writes the other 40 at an offset 60 higher.
        const ssize_t written = ::pwrite(fd, data, size_t(size), off_t(offset));
        if (written < 0 && errno == EINTR)
            continue;
        // A result of zero sets no errno, so it is reported as a full disk.
        if (written <= 0)
            throwIo(u"Cannot write"_s, path, written < 0 ? errno : ENOSPC);
        data += written;
        size -= written;
        offset += written;
    }
}

QByteArray readAll(int fd, const QString& path)
{
    struct stat info;
    if (::fstat(fd, &info) != 0)
        throwIo(u"Cannot read"_s, path);
    QByteArray bytes(qsizetype(info.st_size), Qt::Uninitialized);
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t got = ::pread(fd, bytes.data() + done, size_t(bytes.size() - done), off_t(done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throwIo(u"Cannot read"_s, path);
        // The file ended before the size fstat gave; the unfilled rest of the array is cut off
        // below.
        if (got == 0)
            break;
        done += got;
    }
    bytes.truncate(done);
    return bytes;
}

// A box file that holds no readable frame at all (most likely written under another key) is kept aside
// instead of being emptied, so that the data is not lost.
QString keepAside(const QString& path)
{
    const QString aside = unreadableAsidePath(path);
    if (::rename(nativePath(path).constData(), nativePath(aside).constData()) != 0)
        throwIo(u"Cannot move aside"_s, path);
    return aside;
}

// Reads a box file through a fixed buffer, in file order.
class ChunkReader {
public:
    // One buffer serves every refill, so a view returned by at() holds good only until the next
    // call.
    ChunkReader(int fd) : m_fd(fd), m_buffer(Box::kCompactionBufferSize, Qt::Uninitialized) {}

    // The bytes at `offset` that the buffer holds (refilled when needed); empty at the end of the file.
    QByteArrayView at(qint64 offset)
    {
        if (offset < m_start || offset >= m_start + m_size) {
            ssize_t got;
            do {
                got = ::pread(m_fd, m_buffer.data(), size_t(m_buffer.size()), off_t(offset));
            } while (got < 0 && errno == EINTR);
            m_start = offset;
            m_size = got > 0 ? got : 0;
            // A failed read and the end of the file both give an empty view; callers need error()
            // to tell them apart.
            if (got < 0)
                m_error = errno;
        }
        // With a window of 100 bytes starting at 4096, offset 4156 gives the 40 bytes from buffer
        // position 60 on.
        return QByteArrayView(m_buffer).sliced(offset - m_start, m_start + m_size - offset);
    }
    int error() const { return m_error; }

private:
    int m_fd;
    QByteArray m_buffer;
    qint64 m_start = 0;
    qint64 m_size = 0;
    int m_error = 0;
};

} // namespace

Box::Box(QString name, QString folder, std::shared_ptr<const BoxCipher> cipher, std::shared_ptr<const BoxAdapters> adapters)
    : m_name(std::move(name)), m_folder(std::move(folder)), m_cipher(std::move(cipher)), m_adapters(std::move(adapters))
{
    // Only the paths are worked out here; no file is touched before openFiles.
    m_path = m_folder + u'/' + m_name + u".boxdb"_s;
    m_compactPath = m_folder + u'/' + m_name + u".boxdbc"_s;
    m_lockPath = m_folder + u'/' + m_name + u".lock"_s;
}

Box::~Box()
{
    // Unlike close(), destruction does not run the m_onClose callback. After close() both
    // descriptors are -1 and nothing is left to do.
    if (m_fd >= 0)
        ::close(m_fd);
    if (m_lockFd >= 0)
        unlockBoxFile(m_lockFd, m_lockPath);
}

void Box::openFiles()
{
    // The lock comes first: a second opener must not touch the files of a box that is open.
    m_lockFd = lockBoxFile(m_lockPath, m_name);

    try {
        // A compaction file beside the main file belongs to a compaction that did not reach its
        // rename and may be incomplete, so it is removed. When it stands alone, it is taken as the
        // box's data.
        if (exists(m_path)) {
            ::unlink(nativePath(m_compactPath).constData());
        } else if (exists(m_compactPath)) {
            qInfo().noquote() << "Restoring compacted file.";
            if (::rename(nativePath(m_compactPath).constData(), nativePath(m_path).constData()) != 0)
                throwIo(u"Cannot restore"_s, m_compactPath);
        }
        m_fd = openFile(m_path, O_RDWR | O_CREAT);

        const QByteArray bytes = readAll(m_fd, m_path);
        const BoxFileContents contents = readBoxFrames(bytes, m_cipher.get(), *m_adapters);
        // Frames are replayed in file order, so the last one for a key wins and one without a
        // value deletes the key. Two puts and a deletion of the same key leave no entry and a
        // count of 2, just as writeBatch would have counted them.
        for (const BoxFrame& frame : contents.frames) {
            if (frame.value) {
                const bool replaced = m_index.contains(frame.key);
                m_index.insert_or_assign(frame.key, Entry {*frame.value, frame.offset, frame.length});
                m_superseded += replaced ? 1 : 0;
            } else {
                m_superseded += int(m_index.erase(frame.key));
            }
        }

        if (contents.validLength < bytes.size()) {
            // A batch cut short at the very start was still recognised as a batch, so it is
            // truncated like any other bad tail instead of being kept aside.
            if (contents.validLength == 0 && !contents.batchCutShort) {
                ::close(m_fd);
                // keepAside can throw, and the close() in the handler below must not close this
                // descriptor a second time.
                m_fd = -1;
                const QString aside = keepAside(m_path);
                Log::w(u"BoxStore"_s, u"No frame of box "_s + m_name + u" could be read; the file was kept as "_s + aside
                                          + u" and the box starts empty."_s);
                m_fd = openFile(m_path, O_RDWR | O_CREAT | O_TRUNC);
            } else {
                qInfo().noquote() << "Recovering corrupted box.";
                if (::ftruncate(m_fd, off_t(contents.validLength)) != 0)
                    throwIo(u"Cannot truncate"_s, m_path);
            }
        }
        // New frames go right after the last good one; for a file started afresh this is 0.
        m_writeOffset = contents.validLength;
    } catch (...) {
        // A failed opening leaves an empty index, and close() gives the lock back so that the box
        // can be opened again.
        m_index.clear();
        close();
        throw;
    }
}

void Box::checkOpen() const
{
    if (!isOpen())
        throw BoxError(u"Box has already been closed."_s);
}

BoxValue Box::get(const BoxKey& key, BoxValue defaultValue) const
{
    // The default is used only for an absent key; an entry that holds a null value returns that
    // null.
    const auto it = m_index.find(key);
    return it == m_index.end() ? std::move(defaultValue) : it->second.value;
}

bool Box::containsKey(const BoxKey& key) const
{
    return m_index.contains(key);
}

QList<BoxKey> Box::keys() const
{
    QList<BoxKey> keys;
    keys.reserve(qsizetype(m_index.size()));
    for (const auto& [key, entry] : m_index)
        keys.append(key);
    return keys;
}

QList<BoxValue> Box::values() const
{
    QList<BoxValue> values;
    values.reserve(qsizetype(m_index.size()));
    for (const auto& [key, entry] : m_index)
        values.append(entry.value);
    return values;
}

void Box::put(const BoxKey& key, const BoxValue& value)
{
    writeBatch({Change {key, value}});
}

void Box::putAll(const Entries& entries)
{
    std::vector<Change> changes;
    changes.reserve(std::size_t(entries.size()));
    for (const auto& [key, value] : entries)
        changes.emplace_back(key, value);
    writeBatch(changes);
}

void Box::remove(const BoxKey& key)
{
    writeBatch({Change {key, std::nullopt}});
}

void Box::removeAll(const QList<BoxKey>& keys)
{
    std::vector<Change> changes;
    for (const BoxKey& key : keys)
        changes.emplace_back(key, std::nullopt);
    writeBatch(changes);
}

// Applies the changes to the index while encoding their frames, then appends all frames together.
// If encoding or writing fails, index and count are put back and the exception goes on, so the
// caller sees either the whole batch or nothing of it.
void Box::writeBatch(const std::vector<Change>& changes)
{
    checkOpen();
    struct Undo {
        BoxKey key;
        std::optional<Entry> previous;
    };
    struct Written {
        BoxKey key;
        qint64 offset;
        quint32 length;
    };
    std::vector<Undo> undo;
    std::vector<Written> written;
    const int supersededBefore = m_superseded;
    QByteArray buffer;
    int frames = 0;

    auto rollBack = [&]() {
        // Newest first, because a key can occur twice. If it held 1 and the batch sets 2 and then
        // 3, the saved values are 1 and 2; undoing backwards restores 2 and then 1, the value from
        // before the batch.
        for (auto it = undo.rbegin(); it != undo.rend(); ++it) {
            if (it->previous)
                m_index.insert_or_assign(it->key, *it->previous);
            else
                m_index.erase(it->key);
        }
        m_superseded = supersededBefore;
    };

    try {
        for (const auto& [key, value] : changes) {
            const auto it = m_index.find(key);
            if (!value && it == m_index.end())
                continue; // deleting an absent key writes nothing
            // Encoded before this change touches the index, so a failure here leaves only the
            // earlier changes to undo.
            const QByteArray frame = encodeBoxFrame(key, value ? &*value : nullptr, m_cipher.get(), *m_adapters);
            undo.push_back({key, it == m_index.end() ? std::nullopt : std::optional<Entry>(it->second)});
            if (value) {
                m_superseded += it == m_index.end() ? 0 : 1;
                // The offset 0 is a placeholder until the write has succeeded and the frame's
                // place is known.
                m_index.insert_or_assign(key, Entry {*value, 0, quint32(frame.size())});
                // The buffer's size before the append is where this frame starts within the batch.
                written.push_back({key, buffer.size(), quint32(frame.size())});
            } else {
                // Counts the frame being cancelled, not the deletion frame itself.
                ++m_superseded;
                m_index.erase(it);
            }
            buffer.append(frame);
            ++frames;
        }
        // Nothing to write: the batch was empty or only deleted absent keys.
        if (buffer.isEmpty())
            return;
        if (frames > 1) {
            // A header makes the batch one unit on disk too: a reader drops a batch cut short by a crash.
            const QByteArray header = encodeBoxBatchHeader(frames, m_cipher.get());
            buffer.prepend(header);
            // The header moves each frame back by its own size: with a header of 20 bytes, a frame
            // at 50 is now at 70.
            for (Written& frame : written)
                frame.offset += header.size();
        }
        writeAll(m_fd, buffer.constData(), buffer.size(), m_writeOffset, m_path);
    } catch (...) {
        // The file's logical end stays where it was; bytes of a partial append are cut off again.
        if (!buffer.isEmpty() && m_fd >= 0) {
            struct stat info;
            if (::fstat(m_fd, &info) == 0 && info.st_size > m_writeOffset)
                (void)::ftruncate(m_fd, off_t(m_writeOffset));
        }
        rollBack();
        throw;
    }

    // A key's live frame is the last one the batch wrote for it (unless a later deletion removed it).
    std::set<BoxKey> placed;
    // For frames of x at 0, y at 30 and x at 60, going backwards gives x the offset 60 and y 30;
    // the x at 0 is skipped as already placed.
    for (auto it = written.rbegin(); it != written.rend(); ++it) {
        if (!placed.insert(it->key).second)
            continue;
        if (const auto entry = m_index.find(it->key); entry != m_index.end())
            entry->second.offset = m_writeOffset + it->offset;
    }
    // Moved only now, since the offsets above are counted from the old end of the file.
    m_writeOffset += buffer.size();

    // Outside the try block, so an exception from compaction does not roll back the batch, which
    // is already in the file.
    if (shouldCompact())
        compact();
}

bool Box::shouldCompact() const
{
    if (m_superseded <= kCompactionMinSuperseded)
        return false;
    // An empty index means that no frame is live, and testing it first avoids a division by zero.
    return m_index.empty() || double(m_superseded) / double(m_index.size()) > kCompactionRatio;
}

// Copies the live frames byte for byte, without decoding them, so neither the cipher nor the
// adapters are needed.
void Box::compact()
{
    checkOpen();
    if (m_superseded == 0 || m_compacting)
        return;
    m_compacting = true;
    // Clears the flag on every way out, exceptions included; otherwise one failed compaction would
    // block all later ones.
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset {m_compacting};

    // These pointers into the index are used again after the copy, so nothing in between may
    // insert or erase entries.
    std::vector<Entry*> live;
    live.reserve(m_index.size());
    for (auto& [key, entry] : m_index)
        live.push_back(&entry);
    // File order lets the reader move forward through its buffer instead of refilling it for each
    // jump.
    std::sort(live.begin(), live.end(), [](const Entry* a, const Entry* b) { return a->offset < b->offset; });

    const int out = openFile(m_compactPath, O_WRONLY | O_CREAT | O_TRUNC);
    try {
        ChunkReader reader(m_fd);
        QByteArray pending;
        pending.reserve(kCompactionBufferSize);
        qint64 outOffset = 0;
        auto flush = [&]() {
            writeAll(out, pending.constData(), pending.size(), outOffset, m_compactPath);
            outOffset += pending.size();
            pending.clear();
        };
        for (const Entry* entry : live) {
            qint64 offset = entry->offset;
            qint64 left = entry->length;
            while (left > 0) {
                const QByteArrayView chunk = reader.at(offset);
                if (reader.error() != 0)
                    throwIo(u"Cannot read"_s, m_path, reader.error());
                if (chunk.isEmpty())
                    throw BoxError(u"Could not compact box: Unexpected EOF."_s);
                // Limited by the rest of the frame, the bytes at hand and the room left in
                // pending. With 100 bytes left, a chunk of 60 and room for 500, it takes 60 and
                // then 40 in the next round.
                const qsizetype take = qsizetype(std::min<qint64>({left, chunk.size(), kCompactionBufferSize - pending.size()}));
                pending.append(chunk.first(take));
                if (pending.size() == kCompactionBufferSize)
                    flush();
                offset += take;
                left -= take;
            }
        }
        // Writes the last, partly filled buffer; without live frames the new file stays empty.
        flush();
        // The contents have to reach the disk before the rename, or a crash could leave the box's
        // name on an incomplete file.
        if (::fdatasync(out) != 0)
            throwIo(u"Cannot write"_s, m_compactPath);
    } catch (...) {
        ::close(out);
        throw;
    }
    ::close(out);

    ::close(m_fd);
    m_fd = -1;
    const bool renamed = ::rename(nativePath(m_compactPath).constData(), nativePath(m_path).constData()) == 0;
    // Saved because openFile makes system calls that can change errno.
    const int renameError = errno;
    // A descriptor follows the file and not its name, so the box has to be opened again. This also
    // happens after a failed rename: the old file is then still in place and the old offsets
    // remain right.
    m_fd = openFile(m_path, O_RDWR);
    if (!renamed)
        throwIo(u"Cannot replace"_s, m_path, renameError);

    // The copied frames lie back to back in the order of live: lengths 30, 50 and 20 give offsets
    // 0, 30 and 80, and new frames start at 100.
    qint64 offset = 0;
    for (Entry* entry : live) {
        entry->offset = offset;
        offset += entry->length;
    }
    m_writeOffset = offset;
    m_superseded = 0;
}

void Box::close()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    // The lock is released after the data file is closed, so the next opener does not overlap with
    // this one.
    if (m_lockFd >= 0) {
        unlockBoxFile(m_lockFd, m_lockPath);
        m_lockFd = -1;
    }
    if (m_onClose) {
        // Taken out of the member before it runs, so a callback that calls close() again finds
        // nothing left to do.
        auto onClose = std::move(m_onClose);
        m_onClose = nullptr;
        onClose();
    }
}

} // namespace ql
