#pragma once

#include "kernel/json/record.h"
#include "ql_rest_api/models/database/ql_contact.h"
#include "ql_rest_api/models/responses/ql_authorization_dto.h"
#include "ql_rest_api/ql_environment.h"

namespace ql::rest {

/// One signed-in account, as the account store keeps it. `deviceId` is the one member changed in place.
struct QLAccount {
    std::optional<QLAuthorizationDto> authorization;
    QString organizationId;
    QLRegion region = QLRegion::us;
    std::optional<QLMyContactDto> me;
    std::optional<QString> deviceId;
    QL_RECORD(QLAccount);

    /// The authorization's individual account id; none without authorization.
    std::optional<QString> id() const;
    /// The contact's full name; empty without a contact.
    QString fullName() const;
    /// The member as a chat contact.
    QLContact asContact() const;
};

} // namespace ql::rest
