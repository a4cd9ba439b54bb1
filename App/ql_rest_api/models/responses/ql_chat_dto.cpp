/*
 * Binds the secure-chat replies to their JSON keys and defines when two message receipts count as
 * the same. Small records such as the cipher and the publish/subscribe access are nested in the
 * larger ones, so a change to their keys or masking reaches the device registration, the join
 * reply and, for the cipher, the chat list.
 */
#include "ql_rest_api/models/responses/ql_chat_dto.h"

#include "kernel/json/record_impl.h"
#include "ql_rest_api/models/serializers/ql_serializers.h"

namespace ql::rest {

// Only the sealed key is masked; the nonce and the public key appear in the text form.
QL_RECORD_DEFINE(QLCipherDto, required("nonce", &QLCipherDto::nonce), required("publicKey", &QLCipherDto::publicKey),
                 required("secret", &QLCipherDto::secret).secret());

QL_RECORD_DEFINE(QLDevKeySetDto, required("publishKey", &QLDevKeySetDto::publishKey).secret(),
                 required("subscribeKey", &QLDevKeySetDto::subscribeKey).secret());

// The nested devKeySet needs no mark of its own, because its record already masks both of its
// keys.
QL_RECORD_DEFINE(QLPubNubInfoDto, required("authKey", &QLPubNubInfoDto::authKey).secret(),
                 required("channel", &QLPubNubInfoDto::channel), required("publishKey", &QLPubNubInfoDto::publishKey).secret(),
                 required("subscribeKey", &QLPubNubInfoDto::subscribeKey).secret(),
                 required("devKeySet", &QLPubNubInfoDto::devKeySet));

QL_RECORD_DEFINE(QLRegisterChatDeviceDto, required("contactId", &QLRegisterChatDeviceDto::contactId).via(QLIdSerializer {}),
                 required("authKey", &QLRegisterChatDeviceDto::authKey).secret(),
                 required("deviceId", &QLRegisterChatDeviceDto::deviceId),
                 required("description", &QLRegisterChatDeviceDto::description),
                 optional("cipher", &QLRegisterChatDeviceDto::cipher), optional("pubNub", &QLRegisterChatDeviceDto::pubNub));

// The contact id lists hold integers, while QLContactDto::id is a string, so matching the two
// needs a conversion.
QL_RECORD_DEFINE(QLJoinChatDto, required("channelName", &QLJoinChatDto::channelName),
                 required("contextString", &QLJoinChatDto::contextString), required("chatType", &QLJoinChatDto::chatType),
                 required("cipher", &QLJoinChatDto::cipher), required("contactIds", &QLJoinChatDto::contactIds),
                 required("invitedContactIds", &QLJoinChatDto::invitedContactIds), required("pubNub", &QLJoinChatDto::pubNub),
                 optional("symmetricKey", &QLJoinChatDto::symmetricKey).secret());

// The cipher is optional here but required in the join reply, so code that takes a chat from the
// list must handle its absence.
QL_RECORD_DEFINE(QLChatInfoDto, required("channel", &QLChatInfoDto::channel),
                 required("contextString", &QLChatInfoDto::contextString), required("channelName", &QLChatInfoDto::channelName),
                 optional("chatStatus", &QLChatInfoDto::chatStatus), required("chatType", &QLChatInfoDto::chatType),
                 optional("joinedAt", &QLChatInfoDto::joinedAt), optional("invitedAt", &QLChatInfoDto::invitedAt),
                 optional("lastMessageTimestamp", &QLChatInfoDto::lastMessageTimestamp),
                 optional("cipher", &QLChatInfoDto::cipher),
                 withDefault("invitedContactIds", &QLChatInfoDto::invitedContactIds, {}));

QL_RECORD_DEFINE(QLUnreadMessageDto, optional("joinedAt", &QLUnreadMessageDto::joinedAt),
                 withDefault("unread", &QLUnreadMessageDto::unread, {}),
                 required("contextString", &QLUnreadMessageDto::contextString));

// Equality and hash of this record are written by hand below and leave out both times.
QL_RECORD_DEFINE_IO(QLMessageReceiptDto, required("messageId", &QLMessageReceiptDto::messageId),
                    required("contactId", &QLMessageReceiptDto::contactId).via(QLIdSerializer {}),
                    optional("downloadedAt", &QLMessageReceiptDto::downloadedAt),
                    optional("readAt", &QLMessageReceiptDto::readAt));

bool QLMessageReceiptDto::equals(const QLMessageReceiptDto& other) const
{
    // Message "m1" and contact "7" give "m1_7" on both sides, so a receipt with readAt set equals
    // one without it. Code that looks for a changed time must compare the times itself.
    return messageId + u'_' + contactId == other.messageId + u'_' + other.contactId;
}

size_t QLMessageReceiptDto::hashValue(size_t seed) const
{
    // Must be built from the same joined text as equals(): hashing a time as well would give equal
    // receipts different hashes and break lookups in a hashed set.
    return qHash(messageId + u'_' + contactId, seed);
}

QL_RECORD_DEFINE(QLContactDto, required("id", &QLContactDto::id).via(QLIdSerializer {}),
                 required("firstName", &QLContactDto::firstName), required("lastName", &QLContactDto::lastName),
                 withDefault("groupsName", &QLContactDto::groupsName, {}), withDefault("smUser", &QLContactDto::smUser, false));

// The lists fall back to empty when their keys are absent, but the page numbers and the timestamp
// are required.
QL_RECORD_DEFINE(QLContactPageDto, withDefault("active", &QLContactPageDto::active, {}),
                 withDefault("inactive", &QLContactPageDto::inactive, {}), required("pageSize", &QLContactPageDto::pageSize),
                 required("totalPageCount", &QLContactPageDto::totalPageCount), required("pageNo", &QLContactPageDto::pageNo),
                 required("resultTimestamp", &QLContactPageDto::resultTimestamp).via(QLDateTimeSerializer {}));

} // namespace ql::rest
