/*
 * Maps chat view users to and from JSON and builds one from a contact record, taking its group
 * names and active flag as metadata.
 */
#include "ql_secure_messaging/models/ql_chat_user.h"

#include "kernel/json/record_impl.h"

namespace ql::sm {

QL_RECORD_DEFINE(ChatUserMetadata, optional("isActive", &ChatUserMetadata::isActive).omitWhenAbsent(),
                 withDefault("groups", &ChatUserMetadata::groups, QList<QString> {}));

QL_RECORD_DEFINE(ChatUser, withDefault("id", &ChatUser::id, QString()),
                 optional("firstName", &ChatUser::firstName).omitWhenAbsent(),
                 optional("lastName", &ChatUser::lastName).omitWhenAbsent(),
                 withDefault("metadata", &ChatUser::metadata, ChatUserMetadata {}));

ChatUser userUiType(const rest::QLContact& contact)
{
    // The values are matched by position, so a new order of the struct's fields must be followed
    // here.
    return {contact.dto.id, contact.dto.firstName, contact.dto.lastName,
            ChatUserMetadata {contact.isActive, contact.dto.groupsName}};
}

} // namespace ql::sm
