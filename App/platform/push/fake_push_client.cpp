/*
 * Answers push calls from values held in memory; deletion, installation-id and permission requests
 * are recorded before a set failure is thrown, so failed attempts show up too.
 */
#include "platform/push/fake_push_client.h"

namespace ql {

QCoro::Task<void> FakePushClient::initializeApp()
{
    ++m_initializations;
    co_return;
}

QCoro::Task<QString> FakePushClient::getToken()
{
    m_deleted = false;
    co_return QString(m_token); // a copy: GCC 12 moves from a named member
}

QCoro::Task<void> FakePushClient::deleteToken()
{
    ++m_deletions;
    if (m_deleteFailure)
        std::rethrow_exception(m_deleteFailure);
    // Reached only without a set failure, so a failed deletion leaves isDeleted() as it was.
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

QCoro::Task<PushAuthorizationStatus> FakePushClient::requestPermission(PushPermissionRequest request)
{
    m_permissionRequests.append(request);
    if (m_permissionFailure)
        std::rethrow_exception(m_permissionFailure);
    co_return m_permission;
}

} // namespace ql
