/*
 * Binds each secure-chat request body to its JSON keys. Every entry pairs a key string with a
 * member pointer and states whether the key is required or optional, so renaming a member leaves
 * the JSON as it is, while editing a string changes what goes over the wire.
 */
#include "ql_rest_api/models/body/ql_chat_bodies.h"

#include "kernel/json/record_impl.h"

namespace ql::rest {

QL_RECORD_DEFINE(QLJoinChatBody, required("channelName", &QLJoinChatBody::channelName),
                 required("deviceId", &QLJoinChatBody::deviceId), required("publicKey", &QLJoinChatBody::publicKey));

QL_RECORD_DEFINE(QLRegisterChatDeviceBody, required("deviceId", &QLRegisterChatDeviceBody::deviceId),
                 required("description", &QLRegisterChatDeviceBody::description),
                 required("publicKey", &QLRegisterChatDeviceBody::publicKey));

QL_RECORD_DEFINE(QLUnreadMessagesBody, required("chatContextStrings", &QLUnreadMessagesBody::chatContextStrings));

// One definition serves both the request and the reply, so changing a key or its required state
// affects sending and parsing alike.
QL_RECORD_DEFINE(QLCreateChatInvite, required("contactIds", &QLCreateChatInvite::contactIds),
                 required("displayName", &QLCreateChatInvite::displayName), required("chatType", &QLCreateChatInvite::chatType),
                 optional("contextString", &QLCreateChatInvite::contextString));

// Only channelName is required; the other members are std::optional.
QL_RECORD_DEFINE(QLPatchChatName, optional("organizationId", &QLPatchChatName::organizationId),
                 required("channelName", &QLPatchChatName::channelName), optional("chatType", &QLPatchChatName::chatType),
                 optional("chatStatus", &QLPatchChatName::chatStatus), optional("contextString", &QLPatchChatName::contextString),
                 optional("invitationOnly", &QLPatchChatName::invitationOnly));

} // namespace ql::rest
