#pragma once

#include "platform/push/push_client.h"

#include <exception>

namespace ql {

/// A push client for tests: a fixed token, counts of the calls, and a failure that deletion can throw.
class FakePushClient final : public PushClient {
public:
    explicit FakePushClient(QString token = QStringLiteral("fake-push-token")) : m_token(std::move(token)) {}

    QCoro::Task<QString> getToken() override;
    QCoro::Task<void> deleteToken() override;
    /// `installationId`, or `installationIdFailure` thrown.
    QCoro::Task<QString> getInstallationId() override;

    QString installationId = QStringLiteral("fake-installation-id");
    std::exception_ptr installationIdFailure;
    int installationIdRequests = 0;

    /// Makes every later deletion throw `failure` (nullptr: deletions succeed again).
    void failDeletion(std::exception_ptr failure) { m_deleteFailure = std::move(failure); }

    const QString& token() const { return m_token; }
    int tokenRequests() const { return m_tokenRequests; }
    /// Deletions that were asked for, failed ones included.
    int deletions() const { return m_deletions; }
    /// Whether the token is currently deleted (a later request makes it anew).
    bool isDeleted() const { return m_deleted; }

private:
    QString m_token;
    std::exception_ptr m_deleteFailure;
    int m_tokenRequests = 0;
    int m_deletions = 0;
    bool m_deleted = false;
};

} // namespace ql
