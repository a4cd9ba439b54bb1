/*
 * Binds a notification message and the records nested in it to their JSON keys. QLMessageDto is
 * the root: it holds settings, state, conference details, polls, poll answers and a list of
 * QLReplyMessage, which reuses several of the same records. Required keys appear only on the root;
 * the nested records defined here use optional or defaulted bindings. Times take different routes:
 * some bindings name a converter with via, others leave the conversion to the member's type.
 */
#include "ql_rest_api/models/responses/ql_message_dto.h"

#include "kernel/json/record_impl.h"
#include "ql_rest_api/models/serializers/iso_date_time_codec.h"
#include "ql_rest_api/models/serializers/ql_serializers.h"

namespace ql::rest {

// The ids are integers here, while QLMessageDto and QLReplyMessage keep their own "id" as text, so
// matching a state to its message needs a conversion. "readAt" needs its own converter because it
// travels as an integer: 1700000000000 stands for 2023-11-14 22:13:20 UTC.
QL_RECORD_DEFINE(QLNotificationState, optional("id", &QLNotificationState::id),
                 optional("messageId", &QLNotificationState::messageId), optional("read", &QLNotificationState::read),
                 optional("shared", &QLNotificationState::shared), optional("confirmed", &QLNotificationState::confirmed),
                 optional("readAt", &QLNotificationState::readAt).via(QLDateTimeSerializerFromInt {}),
                 optional("active", &QLNotificationState::active));

// The defaults repeat the initialisers in the struct, so a record read from {} equals a
// default-constructed one. Change both together. An absent flag can't be told from one sent as
// false; only the optional "setting" of the enclosing message shows whether settings came at all.
QL_RECORD_DEFINE(QLNotificationSettings, withDefault("requestImage", &QLNotificationSettings::requestImage, false),
                 withDefault("requestLocation", &QLNotificationSettings::requestLocation, false),
                 withDefault("requestComment", &QLNotificationSettings::requestComment, false),
                 withDefault("allowShare", &QLNotificationSettings::allowShare, false),
                 withDefault("requireConfirm", &QLNotificationSettings::requireConfirm, false),
                 withDefault("pushAlertEnabled", &QLNotificationSettings::pushAlertEnabled, false),
                 withDefault("silentOverrideEnabled", &QLNotificationSettings::silentOverrideEnabled, false));

// The numbers and the access code are text, which keeps leading zeros and signs such as "+".
QL_RECORD_DEFINE(QLConferenceInfo, optional("phoneNumber", &QLConferenceInfo::phoneNumber),
                 optional("internationalPhoneNumber", &QLConferenceInfo::internationalPhoneNumber),
                 optional("accessPhoneNumber", &QLConferenceInfo::accessPhoneNumber),
                 optional("accessCode", &QLConferenceInfo::accessCode));

// The id is text, as is "surveyOptionId" in QLSelectedOption.
QL_RECORD_DEFINE(QLOption, optional("id", &QLOption::id), optional("text", &QLOption::text));

// The switch has no default, so a reader has to handle unset as well as true and false. An absent
// "options" stays distinct from an empty list.
QL_RECORD_DEFINE(QLSurvey, optional("id", &QLSurvey::id), optional("inputOptionAllowable", &QLSurvey::inputOptionAllowable),
                 optional("options", &QLSurvey::options));

// Holds only the two ids; the text of a choice has to be looked up in the options of a QLSurvey.
QL_RECORD_DEFINE(QLSelectedOption, optional("surveyId", &QLSelectedOption::surveyId),
                 optional("surveyOptionId", &QLSelectedOption::surveyOptionId));

// The answer carries its own copy of the poll beside the chosen ids, and either can be missing.
// "respondedDate" names no converter, so its conversion comes from the IsoDateTime type.
QL_RECORD_DEFINE(QLSurveyResult, optional("survey", &QLSurveyResult::survey),
                 optional("selectedOption", &QLSurveyResult::selectedOption),
                 optional("respondedDate", &QLSurveyResult::respondedDate));

// A reply is looser than the message it hangs under: even "id", "body" and "createdAt" may be
// absent. "lastModifiedDate" is plain text here but an IsoDateTime in QLMessageDto. "images" can
// be unset, while "attachments" falls back to an empty list and can be looped over without a
// check. If "belongTo" is present, the required keys of QLBelongTo apply inside it.
QL_RECORD_DEFINE(QLReplyMessage, optional("id", &QLReplyMessage::id), optional("body", &QLReplyMessage::body),
                 optional("priority", &QLReplyMessage::priority), optional("replyTo", &QLReplyMessage::replyTo),
                 optional("source", &QLReplyMessage::source), optional("state", &QLReplyMessage::state),
                 optional("images", &QLReplyMessage::images), optional("location", &QLReplyMessage::location),
                 optional("sender", &QLReplyMessage::sender), optional("belongTo", &QLReplyMessage::belongTo),
                 optional("createdAt", &QLReplyMessage::createdAt), optional("notificationId", &QLReplyMessage::notificationId),
                 optional("lastModifiedDate", &QLReplyMessage::lastModifiedDate),
                 optional("resourceBundleId", &QLReplyMessage::resourceBundleId), optional("longId", &QLReplyMessage::longId),
                 optional("unsolicitedCategoryId", &QLReplyMessage::unsolicitedCategoryId),
                 optional("accountId", &QLReplyMessage::accountId), optional("organizationId", &QLReplyMessage::organizationId),
                 optional("longNotificationId", &QLReplyMessage::longNotificationId),
                 optional("replyToMessageId", &QLReplyMessage::replyToMessageId),
                 optional("individualAccountId", &QLReplyMessage::individualAccountId),
                 optional("senderId", &QLReplyMessage::senderId), optional("recipientId", &QLReplyMessage::recipientId),
                 optional("status", &QLReplyMessage::status), optional("incidentDuration", &QLReplyMessage::incidentDuration),
                 optional("notificationCreatorId", &QLReplyMessage::notificationCreatorId),
                 optional("enableIncidentChat", &QLReplyMessage::enableIncidentChat),
                 optional("conferenceInfo", &QLReplyMessage::conferenceInfo), optional("setting", &QLReplyMessage::setting),
                 withDefault("attachments", &QLReplyMessage::attachments, {}));

// The four required keys have no fallback, so each message in an incident must carry them.
// "createdAt" is a QDateTime read through a named converter, unlike the reply's optional
// IsoDateTime. Images, attachments, surveys and audios become empty lists when absent, but
// "replies" and "surveyResults" stay unset and must be tested before use.
QL_RECORD_DEFINE(QLMessageDto, required("id", &QLMessageDto::id), required("title", &QLMessageDto::title),
                 required("body", &QLMessageDto::body),
                 required("createdAt", &QLMessageDto::createdAt).via(QLDateTimeSerializer {}),
                 withDefault("priority", &QLMessageDto::priority, false),
                 optional("lastModifiedDate", &QLMessageDto::lastModifiedDate),
                 optional("conferenceInfo", &QLMessageDto::conferenceInfo),
                 withDefault("enableIncidentChat", &QLMessageDto::enableIncidentChat, false),
                 optional("replies", &QLMessageDto::replies), optional("setting", &QLMessageDto::setting),
                 optional("state", &QLMessageDto::state), withDefault("images", &QLMessageDto::images, {}),
                 withDefault("attachments", &QLMessageDto::attachments, {}), withDefault("surveys", &QLMessageDto::surveys, {}),
                 withDefault("audios", &QLMessageDto::audios, {}), optional("surveyResults", &QLMessageDto::surveyResults));

} // namespace ql::rest
