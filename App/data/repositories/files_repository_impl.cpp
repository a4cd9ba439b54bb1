/*
 * Fetches attachments, audio and images as bytes, uploads images, and saves an image to disk under
 * its id. The byte and upload calls go straight to the file API. A save checks the id, works out
 * the path, then joins or starts the download kept for that path in m_downloads. The caller whose
 * wait ends first clears the finished entry, so a later request downloads again.
 */
#include "data/repositories/files_repository_impl.h"

#include "data/datasources/remote/api/file_api.h"
#include "kernel/errors.h"
#include "kernel/private_files.h"
#include "kernel/providers/provider_container.h"

#include <QDir>
#include <QSaveFile>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace ql::data {
namespace {

// An id from the server becomes a file name: it must name a file in the folder and nothing else.
void checkPlainName(const QString& id)
{
    if (!isPlainFileName(id))
        throw ArgumentError("An image id is not a plain file name", "imageId", id.toStdString());
}

QString imageFolder(bool temporary)
{
    // Only the application-data folder is created and made private here; the temporary folder is
    // used as the system gives it.
    if (temporary)
        return QDir::tempPath();
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (!makePrivateFolder(folder))
        throw Exception("Cannot create the application-support folder");
    return folder;
}

// The image's bytes as they came, whatever their format; the file replaces an earlier one at once.
QCoro::Task<QString> writeImageFile(Ref ref, QString imageId, QString path)
{
    const auto api = ref.read(fileApiProvider);
    // The bytes are fetched before the file is opened, so a failed download leaves an earlier
    // image as it was.
    const QByteArray bytes = co_await api->getImageBytes(std::move(imageId));
    // Unbuffered: Qt commits a buffered save whose write failed (a full disk) as an empty file.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw Exception("Cannot write the image file: " + file.errorString().toStdString());
    // Owner-only access is set before the image's bytes go in.
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    // The result is not tested here: QSaveFile remembers a failed write, and commit() then returns
    // false.
    file.write(bytes);
    if (!file.commit())
        throw Exception("Cannot write the image file: " + file.errorString().toStdString());
    co_return path;
}

} // namespace

const Provider<std::shared_ptr<FilesRepository>> fileRepositoryProvider("fileRepositoryProvider",
                                                                        [](Ref& ref) -> std::shared_ptr<FilesRepository> {
                                                                            return std::make_shared<FilesRepositoryImpl>(ref);
                                                                        });

QCoro::Task<QByteArray> FilesRepositoryImpl::getAttachmentBytes(QString id)
{
    const auto api = m_ref.read(fileApiProvider);
    co_return co_await api->getAttachmentBytes(std::move(id));
}

QCoro::Task<QByteArray> FilesRepositoryImpl::getAudioBytes(QString id)
{
    const auto api = m_ref.read(fileApiProvider);
    co_return co_await api->getAudioBytes(std::move(id));
}

QCoro::Task<QByteArray> FilesRepositoryImpl::getImageBytes(QString id)
{
    const auto api = m_ref.read(fileApiProvider);
    co_return co_await api->getImageBytes(std::move(id));
}

QCoro::Task<ImageUploadModel> FilesRepositoryImpl::uploadImage(QString filePath)
{
    const auto api = m_ref.read(fileApiProvider);
    co_return co_await api->uploadImage(std::move(filePath));
}

QCoro::Task<QString> FilesRepositoryImpl::downloadImageToFile(QString imageId, bool temporary)
{
    // The check comes before the path is built, since the id becomes part of it.
    checkPlainName(imageId);
    // With a temporary folder of /tmp, the id "a1" gives /tmp/a1.png. The suffix is fixed and says
    // nothing about the real format of the bytes.
    const QString path = imageFolder(temporary) + u'/' + imageId + u".png"_s;
    // Concurrent requests for one file share its download: one request, one write.
    std::shared_ptr<SingleFlight<QString>>& slot = m_downloads[path];
    if (!slot)
        slot = std::make_shared<SingleFlight<QString>>();
    // slot refers into the map, and another caller may erase that entry during the wait. This copy
    // keeps the flight alive and lets the cleanup recognise it.
    const std::shared_ptr<SingleFlight<QString>> flight = slot;
    // Copies are captured, and writeImageFile takes its parameters by value, so the running
    // download depends on neither this call's locals nor the lambda.
    SingleFlight<QString>::Start start = [ref = m_ref, imageId, path] { return writeImageFile(ref, imageId, path); };
    QString written;
    std::exception_ptr failure;
    // The exception is held back so that the map is tidied after a failure as well as after a
    // success.
    try {
        written = co_await flight->run(std::move(start));
    } catch (...) {
        failure = std::current_exception();
    }
    // Several callers can wake from one flight. The first erases the entry; a later one finds
    // nothing, or a newer flight for the same path, which the pointer comparison leaves alone.
    if (const auto it = m_downloads.find(path); it != m_downloads.end() && it->second == flight && !flight->isRunning())
        m_downloads.erase(it);
    if (failure)
        std::rethrow_exception(failure);
    co_return written;
}

} // namespace ql::data
