#include "data/repositories/user_repository_impl.h"

#include "core/http_client/session_providers.h"
#include "core/http_client/session_services.h"
#include "core/platform_string.h"
#include "data/datasources/remote/user/login_remote_data_source.h"
#include "data/repositories/device_repository_impl.h"
#include "kernel/async/retry.h"
#include "kernel/async/spawn.h"
#include "kernel/clock_provider.h"
#include "kernel/providers/provider_container.h"
#include "platform/push/installation_push_client.h"
#include "platform/secure_store/secure_store.h"
#include "ql_logging/log.h"
#include "ql_rest_api/http/ql_http_types.h"
#include "ql_rest_api/http/ql_interceptor.h"
#include "ql_rest_api/ql_app_exception.h"
#include "ql_rest_api/ql_dovrenna_api_config.h"
#include "ql_rest_api/ql_interceptor_cache.h"

using namespace Qt::StringLiterals;

namespace ql::data {

namespace {

const QString kDeviceToken = u"deviceToken"_s;

RetryOptions retryOptions(Ref& ref, int attempts)
{
    RetryOptions options;
    options.maxAttempts = attempts;
    options.clock = *ref.read(clockProvider);
    return options;
}

} // namespace

const Provider<std::shared_ptr<UserRepository>> userRepositoryProvider("userRepositoryProvider",
                                                                       [](Ref& ref) -> std::shared_ptr<UserRepository> {
                                                                           return std::make_shared<UserRepositoryImpl>(ref);
                                                                       });

QCoro::Task<rest::QLAuthorizationDto> UserRepositoryImpl::login(QString username, QString password, QString organizationId)
{
    SignInReads reads = startSignInReads();
    const auto source = m_ref.read(loginRemoteDataSourceProvider);
    const rest::QLAuthorizationDto authorization = co_await source->login(username, password, organizationId);
    co_return co_await completeSignIn(authorization, std::move(reads));
}

QCoro::Task<rest::QLAuthorizationDto> UserRepositoryImpl::ssoLogin(QString encryptedSsoKey)
{
    SignInReads reads = startSignInReads();
    const auto source = m_ref.read(loginRemoteDataSourceProvider);
    const rest::QLAuthorizationDto authorization = co_await source->ssoLogin(encryptedSsoKey);
    co_return co_await completeSignIn(authorization, std::move(reads));
}

QCoro::Task<rest::QLAuthorizationDto> UserRepositoryImpl::autoSignup(QString organizationId, QString contactId, QString time,
                                                                     QString key, rest::QLRegion region)
{
    const auto cache = m_ref.read(rest::qlInterceptorCacheProvider);
    const QList<rest::QLAccount> before = cache->getAllAccountAuthorizations();
    const std::optional<QString> previousCurrent = cache->currentIndividualAccountId();
    const rest::QLRegion previousRegion = m_ref.notifier(rest::qLDovrennaApiConfigProvider)->region();
    SignInReads reads = startSignInReads();
    const auto source = m_ref.read(loginRemoteDataSourceProvider);
    const rest::QLAuthorizationDto authorization = co_await source->autoSignup(organizationId, contactId, time, key, region);

    for (const rest::QLAccount& account : before) {
        if (account.id() != authorization.individualAccountId)
            continue;
        // The interceptor has made that account current; the session's current account goes back first,
        // so that requests keep carrying its token.
        const auto session = co_await m_ref.future(session::sessionManagerProvider);
        const std::optional<QString> restore = session->currentAccount() ? session->currentAccount()->id() : previousCurrent;
        if (restore)
            co_await cache->setCurrentAccount(restore);
        // The sign-up was sent to the link's region; requests go on in the region of the account restored.
        m_ref.notifier(rest::qLDovrennaApiConfigProvider)->setRegion(previousRegion);
        throw rest::QLAppException(std::nullopt, 9000);
    }
    co_return co_await completeSignIn(authorization, std::move(reads));
}

QCoro::Task<rest::QLAuthorizationDto> UserRepositoryImpl::loginWithAuthorization(rest::QLAuthorizationDto authorization)
{
    SignInReads reads = startSignInReads();
    const auto session = co_await m_ref.future(session::sessionManagerProvider);
    co_await m_ref.read(rest::qlInterceptorCacheProvider)->saveAuthorization(authorization, session->deviceRegion());
    const auto source = m_ref.read(loginRemoteDataSourceProvider);
    const rest::QLAuthorizationDto refreshed = co_await source->refreshToken();
    co_return co_await completeSignIn(refreshed, std::move(reads));
}

QCoro::Task<rest::QLMyContactDto> UserRepositoryImpl::getMe()
{
    // A named function moved in: GCC 12 destroys a lambda converted in the call twice.
    std::function<QCoro::Task<rest::QLMyContactDto>()> attempt = [this]() { return fetchMeOnce(); };
    co_return co_await retry<rest::QLMyContactDto>(std::move(attempt), retryOptions(m_ref, 5));
}

QCoro::Task<rest::QLMyContactDto> UserRepositoryImpl::fetchMeOnce()
{
    co_return co_await m_ref.read(loginRemoteDataSourceProvider)->getMe();
}

QCoro::Task<OrganizationModel> UserRepositoryImpl::getOrganizationById(QString organizationId)
{
    co_return co_await m_ref.read(loginRemoteDataSourceProvider)->getOrganizationById(organizationId);
}

QCoro::Task<void> UserRepositoryImpl::signOut(QString individualAccountId)
{
    co_await m_ref.read(loginRemoteDataSourceProvider)->signOut(individualAccountId);
}

QCoro::Task<rest::QLMyContactDto> UserRepositoryImpl::storedOrFetchedMe()
{
    std::optional<rest::QLMyContactDto> me = m_ref.read(rest::qlInterceptorCacheProvider)->currentAccount().me;
    if (me)
        co_return *me;
    co_return co_await getMe();
}

UserRepositoryImpl::SignInReads UserRepositoryImpl::startSignInReads()
{
    // Tasks run at once; a sign-in that fails before it takes them leaves them to end alone.
    QCoro::Task<QString> pushToken = m_ref.read(pushClientProvider)->getToken();
    QCoro::Task<std::optional<QString>> previousToken = m_ref.read(session::secureStorageProvider)->read(kDeviceToken);
    const rest::QLAccount& current = m_ref.read(rest::qlInterceptorCacheProvider)->currentAccount();
    std::optional<QString> previousAccount = current.authorization ? current.id() : std::nullopt;
    return SignInReads {std::move(pushToken), std::move(previousToken), std::move(previousAccount)};
}

QCoro::Task<rest::QLAuthorizationDto> UserRepositoryImpl::completeSignIn(rest::QLAuthorizationDto authorization,
                                                                         SignInReads reads)
{
    std::shared_ptr<session::SessionManager> session;
    rest::QLOrganizationSettingsDto settings;
    // The session's settings before this sign-in replaced them; none while they were not replaced.
    std::optional<std::optional<rest::QLOrganizationSettingsDto>> settingsBefore;
    std::exception_ptr failure;
    try {
        // The member record and the organisation settings are asked for at once (tasks run at once); their
        // answers are taken in order below. A start that fails before they are taken leaves them to end alone.
        QCoro::Task<rest::QLMyContactDto> me = storedOrFetchedMe();
        QCoro::Task<rest::QLOrganizationSettingsDto> fetchedSettings =
            m_ref.read(session::sessionChatProvider)->fetchOrganizationSettings();

        std::optional<QString> token = co_await std::move(reads.pushToken);
        if (token && token->isEmpty())
            token.reset();
        if (token)
            Log::registerSecret(*token);
        // The token's registration is prepared (previous token, account store, platform) while the requests
        // are under way; it is stored and sent in its place, after the session's records.
        std::optional<QCoro::Task<std::optional<PreparedRegistration>>> prepared;
        if (token)
            prepared.emplace(preparePushToken(*token, std::move(reads.previousToken)));

        std::exception_ptr meFailure;
        try {
            const rest::QLMyContactDto member = co_await std::move(me);
            co_await m_ref.read(rest::qlInterceptorCacheProvider)->saveMe(member);
            m_ref.read(session::sessionChatProvider)->forgetChatUser();
        } catch (...) {
            meFailure = std::current_exception();
        }
        if (meFailure)
            Log::e(tag(), u"getMe"_s, meFailure);

        settings = co_await std::move(fetchedSettings);
        session = co_await m_ref.future(session::sessionManagerProvider);
        settingsBefore = session->getOrgSettings();
        co_await session->setOrgSettings(settings);
        co_await session->setActiveAccount(m_ref.read(rest::qlInterceptorCacheProvider)->currentAccount());
        co_await session->setClientId(authorization.clientId);
        if (prepared) {
            const std::optional<PreparedRegistration> ready = co_await std::move(*prepared);
            // Stored once: the registration's own write is for a token that changes later.
            co_await m_ref.read(session::secureStorageProvider)->write(kDeviceToken, token);
            if (ready) {
                const DeviceUpdateModel reply = co_await sendRegistration(*ready);
                co_await applyRegistration(reply);
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        Log::e(tag(), u"_login"_s, failure);
        co_await undoSignIn(authorization.individualAccountId, reads.previousAccount, std::move(settingsBefore));
        std::rethrow_exception(failure);
    }

    spawn(session->addSimpleOrgInfo(QString::number(settings.organizationId),
                                    session::OrganizationInformation {settings.organizationId, settings.organizationName}));
    co_return authorization;
}

QCoro::Task<void> UserRepositoryImpl::undoSignIn(QString account, std::optional<QString> previousAccount,
                                                 std::optional<std::optional<rest::QLOrganizationSettingsDto>> settingsBefore)
{
    try {
        const auto cache = m_ref.read(rest::qlInterceptorCacheProvider);
        co_await cache->deleteAuthorization(account);
        if (previousAccount && *previousAccount != account)
            co_await cache->setCurrentAccount(previousAccount);
        const auto session = co_await m_ref.future(session::sessionManagerProvider);
        co_await session->restoreAfterFailedSignIn(std::move(settingsBefore));
    } catch (...) {
        // The sign-in's own failure is what the member is told.
        Log::e(tag(), u"Could not undo the failed sign-in"_s, std::current_exception());
    }
}

QCoro::Task<std::optional<UserRepositoryImpl::PreparedRegistration>>
UserRepositoryImpl::preparePushToken(QString token, QCoro::Task<std::optional<QString>> previousToken)
{
    Log::d(tag() + u" ========="_s, u"Device token obtained"_s);
    // Read before the token is stored: the registration tells the server whether it changed since the last one.
    const std::optional<QString> previous = co_await std::move(previousToken);
    co_return co_await prepareRegistration(token, pushProvider(), previous);
}

QCoro::Task<std::optional<QString>> UserRepositoryImpl::updateDevice(std::optional<QString> token, QString provider)
{
    co_return co_await registerPushToken(std::move(token), std::move(provider), std::nullopt);
}

QCoro::Task<std::optional<QString>> UserRepositoryImpl::registerPushToken(std::optional<QString> token, QString provider,
                                                                          std::optional<std::optional<QString>> previousToken)
{
    const std::optional<PreparedRegistration> prepared =
        co_await prepareRegistration(std::move(token), std::move(provider), std::move(previousToken));
    if (!prepared)
        co_return std::nullopt;
    const DeviceUpdateModel reply = co_await sendRegistration(*prepared);
    co_return co_await applyRegistration(reply);
}

QCoro::Task<std::optional<UserRepositoryImpl::PreparedRegistration>>
UserRepositoryImpl::prepareRegistration(std::optional<QString> token, QString provider,
                                        std::optional<std::optional<QString>> previousToken)
{
    if (!token || token->isEmpty()) {
        Log::i(updateDeviceTag(), u"null/empty token, skipping device update"_s);
        co_return std::nullopt;
    }
    Log::registerSecret(*token);
    const auto cache = m_ref.read(rest::qlInterceptorCacheProvider);
    co_await cache->setPushToken(token);
    if (!cache->currentAccount().authorization)
        co_return std::nullopt;

    const auto secureStore = m_ref.read(session::secureStorageProvider);
    // Not one conditional expression: GCC 12 destroys the awaited value of such a branch twice.
    std::optional<QString> previous;
    if (previousToken)
        previous = *previousToken;
    else
        previous = co_await secureStore->read(kDeviceToken);
    const std::optional<QString> platform = co_await m_ref.future(getPlatformStringProvider);
    PreparedRegistration prepared {DeviceModel {token, platform, provider}, previous != token};
    // A sign-in (which gives the previous token) stores the token itself.
    if (!previousToken)
        co_await secureStore->write(kDeviceToken, token);
    co_return prepared;
}

QCoro::Task<DeviceUpdateModel> UserRepositoryImpl::sendRegistration(PreparedRegistration prepared)
{
    // Registered for the account signed in now, and only while its session goes on: after a session-ending
    // answer, a refused token refresh or a sign-out nothing more is sent for it (every attempt would be refused).
    const auto cache = m_ref.read(rest::qlInterceptorCacheProvider);
    const auto interceptor = m_ref.read(rest::qlInterceptorProvider);
    const std::optional<QString> account = cache->currentAccount().id();
    const auto signedIn = [interceptor, account] { return interceptor->isSessionLive(account); };
    RetryOptions options = retryOptions(m_ref, 8);
    // A registration that went out and lost its answer may have made a device at the server: sending it
    // again made a second one.
    options.retryIf = [signedIn](const std::exception_ptr& failure) {
        return signedIn() && isRecoverable(failure) && !rest::HttpFailure::mayHaveArrived(failure);
    };
    options.onRetry = [](const std::exception_ptr& failure) {
        Log::d(updateDeviceTag(), u"Retrying device registration after receiving "_s + QString::fromStdString(describe(failure)));
    };
    // A named function moved in: GCC 12 destroyed a lambda converted in the call twice, and with it the
    // captured device's push token (the log redactor then read freed memory).
    std::function<QCoro::Task<DeviceUpdateModel>()> attempt = [this, signedIn, device = prepared.device,
                                                               tokenChanged = prepared.tokenChanged]() {
        if (!signedIn())
            throw Exception("Device registration stopped: the member is no longer signed in");
        return registerOnce(device, tokenChanged);
    };
    co_return co_await retry<DeviceUpdateModel>(std::move(attempt), std::move(options));
}

QCoro::Task<std::optional<QString>> UserRepositoryImpl::applyRegistration(DeviceUpdateModel reply)
{
    if (reply.id) {
        const auto cache = m_ref.read(rest::qlInterceptorCacheProvider);
        co_await cache->setDeviceId(*reply.id);
        const auto chat = m_ref.read(session::sessionChatProvider);
        const auto session = co_await m_ref.future(session::sessionManagerProvider);
        // The session holds its own copy of the account, taken before the registration answered: the
        // safety requests read the device id there, in this run as after a restart.
        session->refreshAccount(cache->currentAccount());
        const std::optional<rest::QLOrganizationSettingsDto> settings = session->getOrgSettings();
        if (settings && settings->enableSecureChat)
            co_await chat->registerDeviceIfNone(*reply.id);
    }
    co_return reply.id;
}

QCoro::Task<DeviceUpdateModel> UserRepositoryImpl::registerOnce(DeviceModel device, bool tokenChanged)
{
    const auto repository = m_ref.read(deviceRepositoryProvider);
    const std::optional<QString> deviceId = m_ref.read(rest::qlInterceptorCacheProvider)->currentAccount().deviceId;
    if (!deviceId) {
        Log::i(updateDeviceTag(), u"No Device Id, Registering new device"_s);
        co_return co_await repository->registerDevice(std::move(device));
    }
    Log::i(updateDeviceTag(),
           u"Updating device info for existing device."_s + (tokenChanged ? u" (Updated Token was sent)"_s : QString()));
    co_return co_await repository->updateDevice(*deviceId, std::move(device));
}

} // namespace ql::data
