#pragma once

#include <QByteArray>
#include <QObject>
#include <QQuickAsyncImageProvider>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <functional>

class QQmlEngine;

namespace ql {
class ProviderContainer;
}

namespace ql::alerts {

/// Images of the member REST API ("/resources/images/<id>") for QML: "image://member/<key>" where the
/// key is `MemberImages.source(id)`. The bytes come through the member-API client, so its interceptor
/// adds the member's "Authorization" and "Client-Id" for its own host only. QML's image cache keeps
/// what was loaded.
class MemberImageProvider final : public QQuickAsyncImageProvider {
public:
    using Fetch = std::function<QCoro::Task<QByteArray>(QString imageId)>;

    static constexpr const char* kProviderId = "member";

    explicit MemberImageProvider(Fetch fetch) : m_fetch(std::move(fetch)) {}

    QQuickImageResponse* requestImageResponse(const QString& id, const QSize& requestedSize) override;

    /// The image source of an image id.
    static QString source(const QString& imageId);
    /// The image id of a provider key; empty when the key is not one.
    static QString imageIdOf(const QString& key);

private:
    Fetch m_fetch;
};

/// Adds the member images to `engine`, fetched through the files repository of `container`, which
/// `owner` keeps alive (no fetch starts once `owner` is gone).
void installMemberImageProvider(QQmlEngine& engine, const QObject* owner, ProviderContainer& container);

/// QML's way to the member images' sources: `MemberImages.source(imageId)`.
class MemberImages : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE QString source(const QString& imageId) const { return MemberImageProvider::source(imageId); }
};

} // namespace ql::alerts
