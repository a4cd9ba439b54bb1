#include "platform/push/fake_push_client.h"

namespace ql {

QCoro::Task<QString> FakePushClient::getToken()
{
    ++m_tokenRequests;
    m_deleted = false;
    co_return m_token;
}

QCoro::Task<void> FakePushClient::deleteToken()
{
    ++m_deletions;
    if (m_deleteFailure)
        std::rethrow_exception(m_deleteFailure);
    m_deleted = true;
    co_return;
}

QCoro::Task<QString> FakePushClient::getInstallationId()
{
    ++installationIdRequests;
    if (installationIdFailure)
        std::rethrow_exception(installationIdFailure);
    const QString id = installationId;
    co_return id;
}

} // namespace ql
