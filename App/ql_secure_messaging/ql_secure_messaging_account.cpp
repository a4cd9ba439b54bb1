// The facade's account operations: organisation settings, chat device registration and sign-out.

#include "ql_secure_messaging/ql_secure_messaging.h"

#include "kernel/async/spawn.h"
#include "kernel/providers/provider_container.h"
#include "ql_rest_api/api/ql_org_api.h"
#include "ql_rest_api/api/ql_secure_messaging_api.h"
#include "ql_rest_api/api/ql_user_api.h"
#include "ql_rest_api/http/ql_interceptor.h"
#include "ql_rest_api/ql_interceptor_cache.h"
#include "ql_rest_api/ql_log.h"
#include "ql_secure_messaging/ql_chat_session_parts.h"
#include "ql_secure_messaging/ql_chat_user_provider.h"
#include "ql_secure_messaging/ql_secure_messaging_cache.h"
#include "ql_secure_messaging/state/ql_participants_state.h"
#include "ql_secure_messaging/state/ql_receipts_state.h"

using namespace Qt::StringLiterals;

namespace ql::sm {

namespace {

struct Failure {
    std::exception_ptr error;
};

/// Runs the task to its end; its failure, or none.
template<typename T>
QCoro::Task<Failure> failureOf(QCoro::Task<T> task)
{
    try {
        co_await std::move(task);
    } catch (...) {
        co_return Failure {std::current_exception()};
    }
    co_return Failure {};
}

} // namespace

QCoro::Task<rest::QLOrganizationSettingsDto> QLSecureMessaging::getOrgSettings()
{
    const Alive alive = aliveGuard();
    const auto api = m_ref.read(rest::qlOrgApiProvider);
    const rest::QLOrganizationSettingsDto settings = co_await api->getOrganizationSettings();
    alive.check();
    co_await m_cache->saveOrganizationSettings(settings);
    co_return settings;
}

QCoro::Task<rest::QLRegisterChatDeviceDto> QLSecureMessaging::registerDevice(QString deviceId)
{
    const Alive alive = aliveGuard();
    const QLKeyPair pair = co_await m_cache->getAsymmetricKeyPair();
    alive.check();
    rest::QLRegisterChatDeviceBody body {deviceId, u"macos-"_s + deviceId, KeyPairX::encodedPublicKey(pair)};
    const auto api = m_ref.read(rest::qlSecureMessagingApiProvider);
    const rest::QLRegisterChatDeviceDto device = co_await api->registerDevice(std::move(body), deviceId);
    alive.check();
    co_await m_cache->setDevice(device);
    alive.check();
    m_ref.read(qlChatSessionPartsProvider)->refreshKeySets();
    co_return device;
}

QCoro::Task<void> QLSecureMessaging::logout(std::optional<QString> individualAccountId)
{
    const Alive alive = facadeGuard();
    const auto accounts = m_interceptor->cache();
    // Named now: once the server's reply removed the account, "the current account" is another one,
    // whose authorization must stay.
    const std::optional<QString> accountId = individualAccountId ? individualAccountId : accounts->currentAccount().id();
    // Nothing of the member's chat goes on while the sign-out waits for the server: no request with
    // the member's keys, nothing written for the next member.
    endChatWork();

    const auto api = m_ref.read(rest::qlUserApiProvider);
    const std::exception_ptr serverFailure = (co_await failureOf(api->logout(accountId))).error;
    if (serverFailure)
        rest::Log::e(logTag(), u"logout"_s, serverFailure);
    alive.check();

    // Every step of the clean-up runs, whatever failed before it.
    std::exception_ptr cleanUpFailure = (co_await failureOf(m_cache->logout())).error;
    alive.check();
    if (accountId) {
        const std::exception_ptr failure = (co_await failureOf(accounts->deleteAuthorization(accountId))).error;
        alive.check();
        if (!cleanUpFailure)
            cleanUpFailure = failure;
    }
    m_interceptor->loggedOutNotifier().setValue(true);
    invalidateChatStateProviders();

    if (serverFailure)
        std::rethrow_exception(serverFailure);
    if (cleanUpFailure)
        std::rethrow_exception(cleanUpFailure);
}

void QLSecureMessaging::endChatSession()
{
    m_ref.read(qlChatSessionProvider)->end();
    m_ref.invalidate(qlChatSessionProvider);
}

void QLSecureMessaging::endChatWork()
{
    endChatSession();
    m_ref.read(qlChatSessionPartsProvider)->endChatWork();
}

void QLSecureMessaging::invalidateChatStateProviders()
{
    // Work begun since the sign-out began (a screen still open) ends too.
    endChatSession();
    m_ref.read(qlChatSessionPartsProvider)->invalidateChatState();
    invalidateReceiptsAndTypingStates(m_ref);
    invalidateParticipantsAwayNameClosedStates(m_ref);
    m_ref.invalidate(qlChatUserProvider);
}

} // namespace ql::sm
