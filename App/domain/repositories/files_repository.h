#pragma once

#include "data/models/image_upload_model.h"
#include "kernel/providers/provider.h"

#include <QByteArray>

#include <qcoro/qcorotask.h>

#include <memory>

namespace ql::data {

/// The alerts' files on the member server: their bytes, the image upload, and pictures kept as local
/// files. Failures reach the caller unchanged.
class FilesRepository {
public:
    virtual ~FilesRepository() = default;

    virtual QCoro::Task<QByteArray> getAttachmentBytes(QString id) = 0;
    virtual QCoro::Task<QByteArray> getAudioBytes(QString id) = 0;
    virtual QCoro::Task<QByteArray> getImageBytes(QString id) = 0;
    /// Uploads a local picture file; the stored picture's id and size.
    virtual QCoro::Task<ImageUploadModel> uploadImage(QString filePath) = 0;
    /// Writes the image's bytes to "<id>.png" in the application-support folder (the temporary folder
    /// when `temporary`), replacing an earlier file, and returns its path once written. An id that is
    /// not a plain file name fails with ql::ArgumentError before any request. Calls for the same file while
    /// its download is under way share that download.
    virtual QCoro::Task<QString> downloadImageToFile(QString imageId, bool temporary = false) = 0;
};

/// The one files repository of the run.
extern const Provider<std::shared_ptr<FilesRepository>> fileRepositoryProvider;

} // namespace ql::data
