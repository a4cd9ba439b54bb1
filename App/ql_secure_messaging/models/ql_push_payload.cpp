/*
 * Maps the push payload and the away metadata to JSON and builds both from plain arguments. The
 * push records nest, each definition listing its members with the JSON key where it differs from
 * the member name, and one factory fills the Android and the Apple branch from the same three
 * values. The away factory derives the user id from the same ids it puts into the custom part.
 */
#include "ql_secure_messaging/models/ql_push_payload.h"

#include "kernel/json/record_impl.h"

namespace ql::sm {

QL_RECORD_DEFINE(QLPnFcmAndroidData, required("conversation", &QLPnFcmAndroidData::conversation),
                 required("senderContactId", &QLPnFcmAndroidData::senderContactId),
                 required("pushPurpose", &QLPnFcmAndroidData::pushPurpose).key("push_purpose"),
                 required("alert", &QLPnFcmAndroidData::alert));

QL_RECORD_DEFINE(QLAndroidFcm, required("data", &QLAndroidFcm::data), required("priority", &QLAndroidFcm::priority));

QL_RECORD_DEFINE(QLPnFcm, required("android", &QLPnFcm::android));

QL_RECORD_DEFINE(QLAlert, required("locKey", &QLAlert::locKey).key("loc-key"),
                 required("locArgs", &QLAlert::locArgs).key("loc-args"));

QL_RECORD_DEFINE(QLAps, required("alert", &QLAps::alert), required("sound", &QLAps::sound));

QL_RECORD_DEFINE(QLPnApns, required("aps", &QLPnApns::aps), required("conversation", &QLPnApns::conversation),
                 required("senderContactId", &QLPnApns::senderContactId),
                 required("pushPurpose", &QLPnApns::pushPurpose).key("push_purpose"));

QL_RECORD_DEFINE(QlNotificationPayload, required("pnFcm", &QlNotificationPayload::pnFcm).key("pn_fcm"),
                 required("pnApns", &QlNotificationPayload::pnApns).key("pn_apns"),
                 required("isQlx", &QlNotificationPayload::isQlx));

QlNotificationPayload QlNotificationPayload::make(const QString& conversation, const QString& senderContactId,
                                                  const QString& alert)
{
    QlNotificationPayload payload;
    // Filled by position: all four members are strings, so reordering them in the struct would
    // still compile and swap values silently.
    payload.pnFcm.android.data = {conversation, senderContactId, pushPurpose(), alert};
    payload.pnFcm.android.priority = QStringLiteral("high");
    // The alert text itself goes out as "loc-key", with "loc-args" a list of the single text
    // "none".
    payload.pnApns.aps.alert = {alert, {QStringLiteral("none")}};
    payload.pnApns.aps.sound = sound();
    payload.pnApns.conversation = conversation;
    payload.pnApns.senderContactId = senderContactId;
    payload.pnApns.pushPurpose = pushPurpose();
    payload.isQlx = true;
    return payload;
}

// The away message alone may be absent; the switch is required, so a record without a text still
// tells on from off.
QL_RECORD_DEFINE(QLAwayCustom, required("organizationId", &QLAwayCustom::organizationId).key("organization_id"),
                 required("contactId", &QLAwayCustom::contactId).key("contact_id"),
                 optional("awayMessage", &QLAwayCustom::awayMessage).key("away_message"),
                 required("awayEnabled", &QLAwayCustom::awayEnabled).key("away_enabled"));

// Only the region is lower-cased; the ids are joined unchecked, so region "eu", an empty
// organisation id and contact "456" give "eu--456".
QString QLAwayMetadata::userIdOf(rest::QLRegion region, const QString& organizationId, const QString& contactId)
{
    return rest::enumName(region).toLower() + u'-' + organizationId + u'-' + contactId;
}

QLAwayMetadata QLAwayMetadata::make(rest::QLRegion region, const QString& organizationId, const QString& contactId,
                                    const std::optional<QString>& awayMessage, bool awayEnabled)
{
    return {userIdOf(region, organizationId, contactId), {organizationId, contactId, awayMessage, awayEnabled}};
}

} // namespace ql::sm
