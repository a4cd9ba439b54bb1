/*
 * Binds the building blocks of messages and replies to their JSON keys. The three stored-file
 * records share QLMetadata as an optional nested record, while the owner, sender and location
 * records describe where a reply comes from. Absent keys leave members unset, except in
 * QLBelongTo, where every key is required. Key texts and member types must match what the server
 * sends, since the same key can be text in one record and an integer in another.
 */
#include "ql_rest_api/models/responses/ql_message_parts.h"

#include "kernel/json/record_impl.h"

namespace ql::rest {

// "length" and "organizationId" are text here but integers in the file record that holds this
// metadata, so comparing the two needs a conversion.
QL_RECORD_DEFINE(QLMetadata, optional("organizationId", &QLMetadata::organizationId), optional("length", &QLMetadata::length),
                 optional("contentType", &QLMetadata::contentType));

// A file has both a text "id" and an integer "longId", and "fileId" is a further, separate text
// key. "contentType" and "length" can appear here as well as inside "metadata"; nothing in the
// binding makes the two agree.
QL_RECORD_DEFINE(QLAttachment, optional("accountId", &QLAttachment::accountId), optional("createdId", &QLAttachment::createdId),
                 optional("createdName", &QLAttachment::createdName), optional("lastModifiedId", &QLAttachment::lastModifiedId),
                 optional("createdDate", &QLAttachment::createdDate),
                 optional("lastModifiedDate", &QLAttachment::lastModifiedDate),
                 optional("organizationId", &QLAttachment::organizationId),
                 optional("resourceBundleId", &QLAttachment::resourceBundleId), optional("id", &QLAttachment::id),
                 optional("longId", &QLAttachment::longId), optional("fileId", &QLAttachment::fileId),
                 optional("s3Etag", &QLAttachment::s3Etag), optional("bucket", &QLAttachment::bucket),
                 optional("name", &QLAttachment::name), optional("metadata", &QLAttachment::metadata),
                 optional("contentType", &QLAttachment::contentType), optional("length", &QLAttachment::length));

// Has the same keys as QLAttachment plus the integers "bit" and "rate". The records share no base,
// so a key added to one must be added to the other by hand.
QL_RECORD_DEFINE(QLAudio, optional("accountId", &QLAudio::accountId), optional("createdId", &QLAudio::createdId),
                 optional("createdName", &QLAudio::createdName), optional("lastModifiedId", &QLAudio::lastModifiedId),
                 optional("createdDate", &QLAudio::createdDate), optional("lastModifiedDate", &QLAudio::lastModifiedDate),
                 optional("organizationId", &QLAudio::organizationId), optional("resourceBundleId", &QLAudio::resourceBundleId),
                 optional("id", &QLAudio::id), optional("longId", &QLAudio::longId), optional("fileId", &QLAudio::fileId),
                 optional("s3Etag", &QLAudio::s3Etag), optional("bucket", &QLAudio::bucket), optional("name", &QLAudio::name),
                 optional("metadata", &QLAudio::metadata), optional("bit", &QLAudio::bit), optional("rate", &QLAudio::rate),
                 optional("contentType", &QLAudio::contentType), optional("length", &QLAudio::length));

// Lacks the "createdName" and "createdDate" of QLAttachment; an image offers only "createdId" and
// the last-modified pair.
QL_RECORD_DEFINE(QLImage, optional("accountId", &QLImage::accountId), optional("createdId", &QLImage::createdId),
                 optional("lastModifiedId", &QLImage::lastModifiedId), optional("lastModifiedDate", &QLImage::lastModifiedDate),
                 optional("organizationId", &QLImage::organizationId), optional("resourceBundleId", &QLImage::resourceBundleId),
                 optional("id", &QLImage::id), optional("longId", &QLImage::longId), optional("fileId", &QLImage::fileId),
                 optional("s3Etag", &QLImage::s3Etag), optional("bucket", &QLImage::bucket), optional("name", &QLImage::name),
                 optional("metadata", &QLImage::metadata), optional("contentType", &QLImage::contentType),
                 optional("length", &QLImage::length));

// Strict as a whole: an object holding only "id" and "longId" does not meet it. The strictness
// matters only when the object is present, because QLReplyMessage binds "belongTo" as optional.
// The spelling of "orgnizationId" must stay, as correcting it would look for a different key.
QL_RECORD_DEFINE(QLBelongTo, required("id", &QLBelongTo::id), required("longId", &QLBelongTo::longId),
                 required("userId", &QLBelongTo::userId), required("acceptPushEnabled", &QLBelongTo::acceptPushEnabled),
                 required("prioritySound", &QLBelongTo::prioritySound),
                 required("nonPrioritySound", &QLBelongTo::nonPrioritySound),
                 required("privacyPushEnabled", &QLBelongTo::privacyPushEnabled),
                 required("orgnizationId", &QLBelongTo::orgnizationId), required("hashAlgorithm", &QLBelongTo::hashAlgorithm),
                 required("loginFailureCounter", &QLBelongTo::loginFailureCounter));

// Four ids come in pairs, such as the text "accountId" and the integer "longAccountId";
// "individualAccountId" has only an integer form. Either half of a pair may be missing, so having
// one does not imply the other. Note that "organizationId" is text here but an integer in the file
// records.
QL_RECORD_DEFINE(QLSender, optional("id", &QLSender::id), optional("contactId", &QLSender::contactId),
                 optional("organizationId", &QLSender::organizationId), optional("accountId", &QLSender::accountId),
                 optional("longId", &QLSender::longId), optional("longContactId", &QLSender::longContactId),
                 optional("longOrganizationId", &QLSender::longOrganizationId),
                 optional("longAccountId", &QLSender::longAccountId),
                 optional("individualAccountId", &QLSender::individualAccountId));

// Each coordinate is optional on its own, so check both before using the position. They are text,
// and a caller that needs numbers must parse them.
QL_RECORD_DEFINE(QLNotificationLocation, optional("longitude", &QLNotificationLocation::longitude),
                 optional("latitude", &QLNotificationLocation::latitude));

} // namespace ql::rest
