/*
 * Maps a stored account to JSON and derives its id, full name and chat contact from the optional
 * authorization and contact, with a fallback in each accessor when that part is absent.
 */
#include "ql_rest_api/models/database/ql_account.h"

#include "kernel/json/record_impl.h"

namespace ql::rest {

QL_RECORD_DEFINE(QLAccount, optional("authorization", &QLAccount::authorization),
                 withDefault("organizationId", &QLAccount::organizationId, QString()),
                 withDefault("region", &QLAccount::region, QLRegion::us), optional("me", &QLAccount::me),
                 optional("deviceId", &QLAccount::deviceId));

std::optional<QString> QLAccount::id() const
{
    if (!authorization)
        return std::nullopt;
    return authorization->individualAccountId;
}

QString QLAccount::fullName() const
{
    return me ? me->fullName() : QString();
}

QLContact QLAccount::asContact() const
{
    // Without a contact the id and names are empty, so the dto's fullName() gives a single blank
    // where QLAccount::fullName() gives an empty string.
    QLContactDto dto {me ? me->contactId : QString(), me ? me->firstName : QString(), me ? me->lastName : QString(), {}, false};
    return QLContact {std::move(dto), organizationId, true, std::nullopt, false};
}

} // namespace ql::rest
