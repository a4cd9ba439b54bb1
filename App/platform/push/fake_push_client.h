#pragma once

#include "platform/push/push_client.h"

#include <QList>

#include <exception>

namespace ql {

/// A push client for tests: a fixed token, a chosen permission answer, counts of the calls, and
/// failures that the permission and deletion requests can throw.
class FakePushClient final : public PushClient {
public:
    explicit FakePushClient(QString token = QStringLiteral("fake-push-token")) : m_token(std::move(token)) {}

    QCoro::Task<void> initializeApp() override;
    QCoro::Task<QString> getToken() override;
    QCoro::Task<void> deleteToken() override;
    QCoro::Task<PushAuthorizationStatus> requestPermission(PushPermissionRequest request) override;
    /// `installationId`, or `installationIdFailure` thrown.
    QCoro::Task<QString> getInstallationId() override;

    QString installationId = QStringLiteral("fake-installation-id");
    std::exception_ptr installationIdFailure;
    int installationIdRequests = 0;

    /// Makes every later deletion throw `failure` (nullptr: deletions succeed again).
    void failDeletion(std::exception_ptr failure) { m_deleteFailure = std::move(failure); }
    /// The answer to later permission requests; with `failure` set they throw it instead.
    void answerPermission(PushAuthorizationStatus status, std::exception_ptr failure = nullptr)
    {
        m_permission = status;
        m_permissionFailure = std::move(failure);
    }

    const QString& token() const { return m_token; }
    int initializations() const { return m_initializations; }
    /// Deletions that were asked for, failed ones included.
    int deletions() const { return m_deletions; }
    /// Whether the token is currently deleted (a later request makes it anew).
    bool isDeleted() const { return m_deleted; }
    const QList<PushPermissionRequest>& permissionRequests() const { return m_permissionRequests; }

private:
    QString m_token;
    std::exception_ptr m_deleteFailure;
    std::exception_ptr m_permissionFailure;
    PushAuthorizationStatus m_permission = PushAuthorizationStatus::authorized;
    QList<PushPermissionRequest> m_permissionRequests;
    int m_initializations = 0;
    int m_deletions = 0;
    bool m_deleted = false;
};

} // namespace ql
