#include "ui/mobile/alert/components/member_image_provider.h"

#include "domain/repositories/files_repository.h"
#include "kernel/async/spawn.h"
#include "kernel/errors.h"
#include "kernel/providers/provider_container.h"

#include <QCoreApplication>
#include <QImage>
#include <QMutex>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickTextureFactory>

using namespace Qt::StringLiterals;

namespace ql::alerts {
namespace {

constexpr auto kKeyEncoding = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

// What the loading task and the response share. The engine asks for images on its image thread and
// may delete a response there at any time; the load runs on the main thread, where the files
// repository and its network access live. The lock keeps the two apart.
struct ResponseLink {
    QMutex mutex;
    class MemberImageResponse* response = nullptr;
};

class MemberImageResponse final : public QQuickImageResponse {
public:
    explicit MemberImageResponse(std::shared_ptr<ResponseLink> link) : m_link(std::move(link)) { m_link->response = this; }
    ~MemberImageResponse() override
    {
        QMutexLocker lock(&m_link->mutex);
        m_link->response = nullptr;
    }

    QQuickTextureFactory* textureFactory() const override { return QQuickTextureFactory::textureFactoryForImage(m_image); }
    QString errorString() const override { return m_error; }

    /// Called with the link's lock held.
    void finish(QImage image, QString error)
    {
        m_image = std::move(image);
        m_error = std::move(error);
        emit finished();
    }

private:
    std::shared_ptr<ResponseLink> m_link;
    QImage m_image;
    QString m_error;
};

void finish(const std::shared_ptr<ResponseLink>& link, QImage image, QString error)
{
    QMutexLocker lock(&link->mutex);
    // The engine may have dropped a cancelled request meanwhile.
    if (link->response)
        link->response->finish(std::move(image), std::move(error));
}

QCoro::Task<void> load(MemberImageProvider::Fetch fetch, QString imageId, QSize requestedSize, std::shared_ptr<ResponseLink> link)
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
    const bool noImage = error.isEmpty() && image.isNull();
    finish(link, std::move(image), noImage ? u"No image"_s : error);
}

} // namespace

QQuickImageResponse* MemberImageProvider::requestImageResponse(const QString& id, const QSize& requestedSize)
{
    auto link = std::make_shared<ResponseLink>();
    auto* response = new MemberImageResponse(link);
    const QString imageId = imageIdOf(id);
    // Both run on the main thread: the fetch must, and the response's finished signal may come from any.
    if (imageId.isEmpty()) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [link] { finish(link, {}, u"Not a member image"_s); }, Qt::QueuedConnection);
        return response;
    }
    // The task frees itself when it ends; it never throws.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [fetch = m_fetch, imageId, requestedSize, link] { spawn(load(fetch, imageId, requestedSize, link)); },
        Qt::QueuedConnection);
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
