#pragma once

// Sign-in, contact, sign-out and organisation-code replies.

#include "kernel/json/record.h"
#include "ql_rest_api/ql_environment.h"

namespace ql::rest {

/// A token and its validity; the value is masked in the text form.
struct QLTokenDto {
    QDateTime grantDate;
    QDateTime expireDate;
    QString value;
    QL_RECORD(QLTokenDto);
};

/// The sign-in and refresh result.
struct QLAuthorizationDto {
    QString clientId;
    QLTokenDto accessToken;
    QLTokenDto refreshToken;
    QString individualAccountId;
    QL_RECORD(QLAuthorizationDto);
};

/// The member's own contact (GET "/contacts/me").
struct QLMyContactDto {
    QString accountId;
    QString contactId;
    QString firstName;
    QString lastName;
    QString status;
    QString registeredType;
    QL_RECORD(QLMyContactDto);

    /// Registered by a device-registration link.
    bool isDeviceRegistration() const { return registeredType == QLatin1String("Auto"); }
    /// First name, one blank, last name.
    QString fullName() const { return firstName + u' ' + lastName; }
};

/// The sign-out reply.
struct QLLogoutDto {
    QString individualAccountId;
    QL_RECORD(QLLogoutDto);
};

/// The organisation-code reply.
struct QLCompanyCodeDto {
    QLRegion region = QLRegion::us;
    QString organizationId;
    QString organizationCode;
    bool isEnabled = false;
    std::optional<QString> companyBaseColor;
    std::optional<QString> companyLogoPath;
    QL_RECORD(QLCompanyCodeDto);
};

} // namespace ql::rest
