#pragma once

#include "domain/repositories/files_repository.h"
#include "kernel/async/single_flight.h"
#include "kernel/providers/provider.h"

#include <QString>

#include <map>
#include <memory>

namespace ql::data {

/// The files repository over FileApi, which it looks up at the start of every call.
class FilesRepositoryImpl final : public FilesRepository {
public:
    explicit FilesRepositoryImpl(Ref ref) : m_ref(std::move(ref)) {}

    QCoro::Task<QByteArray> getAttachmentBytes(QString id) override;
    QCoro::Task<QByteArray> getAudioBytes(QString id) override;
    QCoro::Task<QByteArray> getImageBytes(QString id) override;
    QCoro::Task<ImageUploadModel> uploadImage(QString filePath) override;
    QCoro::Task<QString> downloadImageToFile(QString imageId, bool temporary = false) override;

private:
    Ref m_ref;
    // The downloads under way, by file path.
    std::map<QString, std::shared_ptr<SingleFlight<QString>>> m_downloads;
};

} // namespace ql::data
