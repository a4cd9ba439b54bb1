/*
 * Finds diagnostic files by the ending of their path and packs them into a ZIP archive with
 * libzip. zipFiles derives the name, opens the archive, queues each file's bytes and has zip_close
 * write them all at the end. A file that cannot be added is logged and skipped, while failing to
 * open or write the archive throws. If nothing was added, a bare end record is written instead.
 */
#include "ql_logging/support_file_service.h"

#include "kernel/errors.h"
#include "ql_logging/log.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

#include <zip.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

using namespace Qt::StringLiterals;

namespace ql {
namespace {

// Keeps a contact's name from adding path separators to the archive's name: "A/B:C" becomes "ABC".
// A name made only of reserved characters becomes empty.
QString withoutReservedCharacters(QString name)
{
    static const QString reserved = u"<>:\"/\\|?#*"_s;
    name.removeIf([](QChar c) { return reserved.contains(c); });
    return name;
}

QString zipErrorText(zip_t* archive)
{
    return QString::fromUtf8(zip_strerror(archive));
}

// Runs when zipFiles leaves while it still owns the archive; discarding drops the queued entries
// without writing them.
struct ArchiveCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};

// libzip writes nothing for an archive without entries: the empty archive is its end record alone.
void writeEmptyArchive(const QString& path)
{
    static constexpr char endRecord[22] = {'P', 'K', 5, 6};
    // Unbuffered: Qt commits a buffered save whose write failed (a full disk) as an empty file.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)
        || file.write(endRecord, sizeof endRecord) != qint64(sizeof endRecord) || !file.commit()) {
        throw Exception(u"Cannot write the archive %1: %2"_s.arg(path, file.errorString()).toStdString());
    }
}

// The file is read whole before it is added, so that a file that cannot be read is left out here and
// does not fail the whole archive when it is written.
void addFile(zip_t* archive, const QFileInfo& info)
{
    QFile file(info.filePath());
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(u"%1: %2"_s.arg(info.filePath(), file.errorString()).toStdString());
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw Exception(u"%1: %2"_s.arg(info.filePath(), file.errorString()).toStdString());

    // libzip will release this buffer with free, so it has to come from malloc. At least one byte
    // is requested because malloc(0) may return null, which would make an empty file look like an
    // out-of-memory failure.
    void* copy = std::malloc(size_t(std::max<qsizetype>(bytes.size(), 1)));
    if (!copy)
        throw Exception(u"%1: out of memory"_s.arg(info.filePath()).toStdString());
    std::memcpy(copy, bytes.constData(), size_t(bytes.size()));
    // The final 1 passes ownership of the buffer to the source. Only when no source was made is
    // the buffer still ours to free.
    zip_source_t* source = zip_source_buffer(archive, copy, zip_uint64_t(bytes.size()), 1);
    if (!source) {
        std::free(copy);
        throw Exception(u"%1: %2"_s.arg(info.filePath(), zipErrorText(archive)).toStdString());
    }
    const QByteArray name = info.fileName().toUtf8();
    // ZIP_FL_OVERWRITE lets a repeated name replace the earlier entry instead of failing. On
    // success the archive owns the source; on failure it stays ours, and freeing it frees the
    // buffer as well.
    const zip_int64_t index = zip_file_add(archive, name.constData(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    if (index < 0) {
        zip_source_free(source);
        throw Exception(u"%1: %2"_s.arg(info.filePath(), zipErrorText(archive)).toStdString());
    }
    zip_file_set_mtime(archive, zip_uint64_t(index), time_t(info.lastModified().toSecsSinceEpoch()), 0);
}

} // namespace

SupportFileService::SupportFileService(QString extension, QString archivePrefix, QString directory)
    : m_extension(std::move(extension)), m_archivePrefix(std::move(archivePrefix)), m_directory(std::move(directory))
{
}

QString SupportFileService::getSupportDirectory() const
{
    if (!m_directory.isEmpty())
        return m_directory;
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QFileInfoList SupportFileService::getFiles() const
{
    QFileInfoList files;
    // QDir leaves hidden and system entries out unless asked. QDir::System can also bring in
    // things such as broken links, which the isFile test below drops again.
    const QFileInfoList entries = QDir(getSupportDirectory()).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo& entry : entries) {
        if (entry.isFile() && entry.filePath().endsWith(m_extension))
            files.append(entry);
    }
    return files;
}

bool SupportFileService::hasFiles() const
{
    return !getFiles().isEmpty();
}

QString SupportFileService::archiveName(const std::optional<SupportContact>& contact, QDate today) const
{
    QString name = m_archivePrefix + u'_';
    if (contact) {
        name += withoutReservedCharacters(contact->firstName) + u'_' + withoutReservedCharacters(contact->lastName) + u'_';
    }
    return name + today.toString(u"yyyy-MM-dd"_s) + u".zip"_s;
}

QString SupportFileService::zipFiles(std::optional<SupportContact> contact, QString destinationFolder, const Clock& clock) const
{
    // The name varies only with contact and date, so a second archive for the same contact on one
    // day replaces the first.
    const QString path = QDir(destinationFolder).filePath(archiveName(contact, clock.now().date()));
    const QByteArray nativePath = QFile::encodeName(path);

    int error = 0;
    std::unique_ptr<zip_t, ArchiveCloser> archive(zip_open(nativePath.constData(), ZIP_CREATE | ZIP_TRUNCATE, &error));
    if (!archive) {
        // Without an archive there is no handle to ask for the error, so the code is turned into
        // text through a temporary zip_error_t. The text is copied before zip_error_fini, which
        // may free it.
        zip_error_t zipError;
        zip_error_init_with_code(&zipError, error);
        const QString text = QString::fromUtf8(zip_error_strerror(&zipError));
        zip_error_fini(&zipError);
        throw Exception(u"Cannot create the archive %1: %2"_s.arg(path, text).toStdString());
    }

    int added = 0;
    for (const QFileInfo& file : getFiles()) {
        try {
            addFile(archive.get(), file);
            ++added;
        } catch (const std::exception& failure) {
            Log::w(u"Failed to add a file to zip file"_s, QString::fromStdString(failure.what()));
        }
    }

    if (added == 0) {
        archive.reset();
        writeEmptyArchive(path);
        return path;
    }
    // The queued data is written here. If that fails, the handle stays valid, so its error can be
    // read and the closer discards it. If it succeeds, the handle is already freed, and release()
    // below prevents a second free.
    if (zip_close(archive.get()) != 0)
        throw Exception(u"Cannot write the archive %1: %2"_s.arg(path, zipErrorText(archive.get())).toStdString());
    archive.release();
    return path;
}

} // namespace ql
