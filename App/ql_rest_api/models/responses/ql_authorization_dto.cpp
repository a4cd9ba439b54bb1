/*
 * Binds the sign-in, own-contact, sign-out and organisation-code replies to their JSON keys. The
 * authorization nests two token records, so the date conversion and the masking set on the token
 * apply to both the access and the refresh token.
 */
#include "ql_rest_api/models/responses/ql_authorization_dto.h"

#include "kernel/json/record_impl.h"
#include "ql_rest_api/models/serializers/ql_serializers.h"

namespace ql::rest {

// Both dates go through the serializer that reads them from strings; the chat directory's
// timestamp uses a different one, so the two are not interchangeable.
QL_RECORD_DEFINE(QLTokenDto, required("grantDate", &QLTokenDto::grantDate).via(QLDateTimeSerializerFromString {}),
                 required("expireDate", &QLTokenDto::expireDate).via(QLDateTimeSerializerFromString {}),
                 required("value", &QLTokenDto::value).secret());

QL_RECORD_DEFINE(QLAuthorizationDto, required("clientId", &QLAuthorizationDto::clientId),
                 required("accessToken", &QLAuthorizationDto::accessToken),
                 required("refreshToken", &QLAuthorizationDto::refreshToken),
                 required("individualAccountId", &QLAuthorizationDto::individualAccountId));

// Both ids pass through the id serializer into QString members. A reply without registeredType
// gets an empty string, for which isDeviceRegistration() is false.
QL_RECORD_DEFINE(QLMyContactDto, required("accountId", &QLMyContactDto::accountId).via(QLIdSerializer {}),
                 required("contactId", &QLMyContactDto::contactId).via(QLIdSerializer {}),
                 required("firstName", &QLMyContactDto::firstName), required("lastName", &QLMyContactDto::lastName),
                 required("status", &QLMyContactDto::status),
                 withDefault("registeredType", &QLMyContactDto::registeredType, QString()));

QL_RECORD_DEFINE(QLLogoutDto, required("individualAccountId", &QLLogoutDto::individualAccountId));

// The two branding members stay unset when their keys are absent.
QL_RECORD_DEFINE(QLCompanyCodeDto, required("region", &QLCompanyCodeDto::region),
                 required("organizationId", &QLCompanyCodeDto::organizationId),
                 required("organizationCode", &QLCompanyCodeDto::organizationCode),
                 withDefault("isEnabled", &QLCompanyCodeDto::isEnabled, false),
                 optional("companyBaseColor", &QLCompanyCodeDto::companyBaseColor),
                 optional("companyLogoPath", &QLCompanyCodeDto::companyLogoPath));

} // namespace ql::rest
