#pragma once

#include "domain/repositories/user_repository.h"
#include "kernel/providers/provider.h"
#include "ql_rest_api/models/responses/ql_organization_settings_dto.h"

#include <memory>

namespace ql::data {

/// The user repository over the login data source, the device repository, the session, the account
/// store, the push client and secure messaging, all looked up at the time of each call.
class UserRepositoryImpl final : public UserRepository {
public:
    static QString tag() { return QStringLiteral("UserRepositoryImpl"); }
    static QString updateDeviceTag() { return QStringLiteral("UpdateDevice"); }
    /// The push provider this build registers with.
    static QString pushProvider() { return QStringLiteral("FCM"); }

    explicit UserRepositoryImpl(Ref ref) : m_ref(std::move(ref)) {}

    QCoro::Task<rest::QLAuthorizationDto> login(QString username, QString password, QString organizationId) override;
    QCoro::Task<rest::QLAuthorizationDto> ssoLogin(QString encryptedSsoKey) override;
    QCoro::Task<rest::QLAuthorizationDto> autoSignup(QString organizationId, QString contactId, QString time, QString key,
                                                     rest::QLRegion region) override;
    QCoro::Task<rest::QLAuthorizationDto> loginWithAuthorization(rest::QLAuthorizationDto authorization) override;
    QCoro::Task<rest::QLMyContactDto> getMe() override;
    QCoro::Task<OrganizationModel> getOrganizationById(QString organizationId) override;
    QCoro::Task<std::optional<QString>> updateDevice(std::optional<QString> token, QString provider) override;
    QCoro::Task<void> signOut(QString individualAccountId) override;

private:
    /// What a sign-in reads from the secure store, started with its first request so that the reads are
    /// done while the server answers: the installation's push token and the previous "deviceToken" (read
    /// before the sign-in stores the new one). Their failures reach the sign-in where it takes them.
    /// The account signed in and current before the sign-in, if any, is noted with them.
    struct SignInReads {
        QCoro::Task<QString> pushToken;
        QCoro::Task<std::optional<QString>> previousToken;
        std::optional<QString> previousAccount;
    };
    SignInReads startSignInReads();
    /// What every sign-in does once the account store holds the signed-in account. When a step fails, the
    /// sign-in is undone before the failure reaches the caller (`undoSignIn`): the member, told it
    /// failed, is never found signed in later.
    QCoro::Task<rest::QLAuthorizationDto> completeSignIn(rest::QLAuthorizationDto authorization, SignInReads reads);
    /// Takes a failed sign-in back: `account` keeps its record without authorization, the account that
    /// was current before (`previousAccount`) is current again, and the session follows the account store
    /// with the organisation settings of before (`settingsBefore`, when they were replaced). Its own
    /// failures are logged, never passed on.
    QCoro::Task<void> undoSignIn(QString account, std::optional<QString> previousAccount,
                                 std::optional<std::optional<rest::QLOrganizationSettingsDto>> settingsBefore);
    /// The current account's stored member record, else the one `getMe` fetches.
    QCoro::Task<rest::QLMyContactDto> storedOrFetchedMe();
    QCoro::Task<rest::QLMyContactDto> fetchMeOnce();
    /// `updateDevice`, comparing with `previousToken` when given, else with the stored "deviceToken".
    QCoro::Task<std::optional<QString>> registerPushToken(std::optional<QString> token, QString provider,
                                                          std::optional<std::optional<QString>> previousToken);
    /// A device registration ready to go out: its body and whether the token changed since the last one.
    struct PreparedRegistration {
        DeviceModel device;
        bool tokenChanged = false;
    };
    /// A sign-in's push token prepared for registration, compared with the stored "deviceToken" that
    /// `previousToken` reads.
    QCoro::Task<std::optional<PreparedRegistration>> preparePushToken(QString token,
                                                                      QCoro::Task<std::optional<QString>> previousToken);
    /// What `registerPushToken` does before its request: the token in the account store and, unless
    /// `previousToken` is given (a sign-in stores it itself), in the secure store; nothing when there is no
    /// token or no signed-in account.
    QCoro::Task<std::optional<PreparedRegistration>> prepareRegistration(std::optional<QString> token, QString provider,
                                                                         std::optional<std::optional<QString>> previousToken);
    /// The registration request, retried.
    QCoro::Task<DeviceUpdateModel> sendRegistration(PreparedRegistration prepared);
    /// What follows a registration's reply: the device id on the account and the session, then the chat's
    /// device when secure chat is on; gives the device id.
    QCoro::Task<std::optional<QString>> applyRegistration(DeviceUpdateModel reply);
    QCoro::Task<DeviceUpdateModel> registerOnce(DeviceModel device, bool tokenChanged);

    Ref m_ref;
};

} // namespace ql::data
