/*
 * Maps a directory contact to JSON and makes changed copies of it, leaving the original untouched.
 */
#include "ql_rest_api/models/database/ql_contact.h"

#include "kernel/json/record_impl.h"

namespace ql::rest {

QL_RECORD_DEFINE(QLContact, required("dto", &QLContact::dto),
                 withDefault("organizationId", &QLContact::organizationId, QString()),
                 withDefault("isActive", &QLContact::isActive, true), optional("awayMessage", &QLContact::awayMessage),
                 withDefault("awayEnabled", &QLContact::awayEnabled, false));

QLContact QLContact::copyWith(const Changes& changes) const
{
    QLContact copy = *this;
    if (changes.organizationId)
        copy.organizationId = *changes.organizationId;
    // The outer optional decides whether to assign, and one dereference yields the inner one, so
    // an outer value holding std::nullopt overwrites a stored message with none.
    if (changes.awayMessage)
        copy.awayMessage = *changes.awayMessage;
    if (changes.awayEnabled)
        copy.awayEnabled = *changes.awayEnabled;
    return copy;
}

} // namespace ql::rest
