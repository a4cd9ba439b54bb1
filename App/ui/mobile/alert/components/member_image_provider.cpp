#include "ui/mobile/alert/components/member_image_provider.h"

#include "data/repositories/files_repository_impl.h"
#include "kernel/async/spawn.h"
#include "kernel/errors.h"
#include "kernel/providers/provider_container.h"

#include <QImage>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickTextureFactory>

using namespace Qt::StringLiterals;

namespace ql::alerts {
namespace {

constexpr auto kKeyEncoding = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

class MemberImageResponse final : public QQuickImageResponse {
public:
    QQuickTextureFactory* textureFactory() const override { return QQuickTextureFactory::textureFactoryForImage(m_image); }
    QString errorString() const override { return m_error; }

    void finish(QImage image, QString error)
    {
        m_image = std::move(image);
        m_error = std::move(error);
        emit finished();
    }

private:
    QImage m_image;
    QString m_error;
};

QCoro::Task<void> load(MemberImageProvider::Fetch fetch, QString imageId, QSize requestedSize,
                       QPointer<MemberImageResponse> response)
{
    QImage image;
    QString error;
    try {
        const QByteArray bytes = co_await fetch(imageId);
        image = QImage::fromData(bytes);
        if (image.isNull())
            error = u"The image could not be read"_s;
        else if (requestedSize.isValid() && !requestedSize.isEmpty())
            image = image.scaled(requestedSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    } catch (const std::exception& failure) {
        error = QString::fromUtf8(failure.what());
    }
    // The engine may have dropped a cancelled request meanwhile.
    if (response)
        response->finish(std::move(image), error.isEmpty() && image.isNull() ? u"No image"_s : error);
}

} // namespace

QQuickImageResponse* MemberImageProvider::requestImageResponse(const QString& id, const QSize& requestedSize)
{
    auto* response = new MemberImageResponse;
    const QString imageId = imageIdOf(id);
    if (imageId.isEmpty()) {
        QMetaObject::invokeMethod(response, [response] { response->finish({}, u"Not a member image"_s); },
                                  Qt::QueuedConnection);
        return response;
    }
    // The task frees itself when it ends; it never throws.
    spawn(load(m_fetch, imageId, requestedSize, QPointer(response)));
    return response;
}

QString MemberImageProvider::source(const QString& imageId)
{
    if (imageId.isEmpty())
        return {};
    return u"image://"_s + QLatin1StringView(kProviderId) + u'/' + QString::fromLatin1(imageId.toUtf8().toBase64(kKeyEncoding));
}

QString MemberImageProvider::imageIdOf(const QString& key)
{
    const auto decoded = QByteArray::fromBase64Encoding(key.toLatin1(), kKeyEncoding | QByteArray::AbortOnBase64DecodingErrors);
    return decoded ? QString::fromUtf8(*decoded) : QString();
}

void installMemberImageProvider(QQmlEngine& engine, const QObject* owner, ProviderContainer& container)
{
    ProviderContainer* const reached = &container;
    engine.addImageProvider(QLatin1StringView(MemberImageProvider::kProviderId),
                            new MemberImageProvider([guard = QPointer(owner), reached](QString imageId) {
                                if (!guard)
                                    throw StateError("The app is shutting down");
                                return reached->read(data::fileRepositoryProvider)->getImageBytes(std::move(imageId));
                            }));
}

} // namespace ql::alerts
