/*
 * Moves binary resources to and from the server. The three getters differ only in the folder they
 * hand to one shared download step, which sets the size and time limits. The upload reads the
 * whole file into memory before it builds the request.
 */
#include "data/datasources/remote/api/file_api.h"

#include <QFile>

using namespace Qt::StringLiterals;

namespace ql::data {

namespace {
// A file may take longer than a record to move on a slow link; its time is still bounded.
constexpr std::chrono::minutes kFileTransferTime {5};
} // namespace

const Provider<std::shared_ptr<FileApi>> fileApiProvider = remoteDataSourceProvider<FileApi>("fileApiProvider", ClientUse::watch);

QCoro::Task<QByteArray> FileApi::resource(QString folder, QString id) const
{
    // Only the id is encoded; the folder is joined as it stands, so it must stay a fixed name.
    const QString path = rest::QLApiRequest::segment(u"/resources/"_s + folder, id);
    rest::RequestOptions call = options("GET", path);
    call.maxResponseBytes = rest::kFileReplyBytes;
    call.receiveTimeout = kFileTransferTime;
    co_return co_await request().bytes(std::move(call));
}

QCoro::Task<QByteArray> FileApi::getAttachmentBytes(QString id) const
{
    co_return co_await resource(u"attachments"_s, std::move(id));
}

QCoro::Task<QByteArray> FileApi::getAudioBytes(QString id) const
{
    co_return co_await resource(u"audios"_s, std::move(id));
}

QCoro::Task<QByteArray> FileApi::getImageBytes(QString id) const
{
    co_return co_await resource(u"images"_s, std::move(id));
}

QCoro::Task<ImageUploadModel> FileApi::uploadImage(QString filePath) const
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception("Cannot read the image to upload: " + file.errorString().toStdString());
    QByteArray data = file.readAll();
    // readAll cannot report a failure itself, so without this check a partly read file would be
    // uploaded as if complete.
    if (file.error() != QFileDevice::NoError)
        throw Exception("Cannot read the image to upload: " + file.errorString().toStdString());
    // Without a slash lastIndexOf gives -1 and mid(0) keeps the whole text: "a/b.png" gives
    // "b.png", and "b.png" stays.
    const QString fileName = filePath.mid(filePath.lastIndexOf(u'/') + 1);
    rest::RequestOptions call = options("POST", u"/resources/images"_s);
    call.contentType = "multipart/form-data";
    call.sendTimeout = kFileTransferTime;
    call.body = rest::RequestBody::fromParts({rest::MultipartPart {"image", fileName, {}, std::move(data)}});
    co_return co_await fetch<ImageUploadModel>(std::move(call));
}

} // namespace ql::data
