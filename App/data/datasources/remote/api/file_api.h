#pragma once

#include "data/datasources/remote/remote_data_source.h"
#include "data/models/image_upload_model.h"

namespace ql::data {

/// The member API's resource endpoints: attachment, audio and image bytes, and the image upload. Ids go
/// into paths as one percent-encoded segment. Stateless; failures reach the caller unchanged.
class FileApi : public RemoteDataSource {
public:
    using RemoteDataSource::RemoteDataSource;

    /// GET "/resources/attachments/<id>": the bytes as they came (zero bytes too).
    QCoro::Task<QByteArray> getAttachmentBytes(QString id) const;
    /// GET "/resources/audios/<id>".
    QCoro::Task<QByteArray> getAudioBytes(QString id) const;
    /// GET "/resources/images/<id>".
    QCoro::Task<QByteArray> getImageBytes(QString id) const;
    /// POST "/resources/images" as multipart form data: one part "image" with the file's bytes, named
    /// after the text that follows the path's last "/", without a content type of its own. A file that
    /// cannot be read fails with ql::Exception before any request.
    QCoro::Task<ImageUploadModel> uploadImage(QString filePath) const;

private:
    QCoro::Task<QByteArray> resource(QString folder, QString id) const;
};

/// Built from the shared HTTP client and the API configuration, both watched; disposed when unused.
extern const Provider<std::shared_ptr<FileApi>> fileApiProvider;

} // namespace ql::data
