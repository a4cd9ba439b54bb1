/*
 * Ties JSON keys to the members of an alert, the answer to marking one, a member's new message and
 * an incident. Members held in std::optional are listed as optional, while a plain member is
 * listed as required. Nested values such as replies, polls and states are handled by the records
 * of their own types, so a key inside them is changed there and not here. An incident in turn
 * holds alerts, so a change to the alert's list also changes how incidents are read.
 */
#include "data/models/message/message_detail_model.h"

#include "data/models/value_number_codec.h"
#include "kernel/json/record_impl.h"

namespace ql::data {

// Keys and member pointers are paired by hand: two members of the same type, such as createdAt and
// expiredAt, could be swapped and still compile.
QL_RECORD_DEFINE(MessageDetailModel, optional("id", &MessageDetailModel::id),
                 optional("incidentId", &MessageDetailModel::incidentId), optional("title", &MessageDetailModel::title),
                 optional("body", &MessageDetailModel::body), optional("priority", &MessageDetailModel::priority),
                 optional("enableIncidentChat", &MessageDetailModel::enableIncidentChat),
                 optional("conferenceInfo", &MessageDetailModel::conferenceInfo),
                 optional("incidentName", &MessageDetailModel::incidentName), optional("replies", &MessageDetailModel::replies),
                 optional("setting", &MessageDetailModel::setting), optional("source", &MessageDetailModel::source),
                 optional("state", &MessageDetailModel::state), optional("images", &MessageDetailModel::images),
                 optional("attachments", &MessageDetailModel::attachments), optional("audios", &MessageDetailModel::audios),
                 optional("sender", &MessageDetailModel::sender), optional("surveys", &MessageDetailModel::surveys),
                 optional("surveyResults", &MessageDetailModel::surveyResults),
                 optional("location", &MessageDetailModel::location), optional("createdAt", &MessageDetailModel::createdAt),
                 optional("expiredAt", &MessageDetailModel::expiredAt), optional("ittl", &MessageDetailModel::ittl));

// The state is the same type an alert carries, so the two share one set of keys.
QL_RECORD_DEFINE(MarkMessageModel, optional("id", &MarkMessageModel::id), optional("state", &MarkMessageModel::state));

// Only category is required, because its member is a plain value with no empty state; a message
// without title, body, place or photo is still a complete record.
QL_RECORD_DEFINE(MemberMessageModel, optional("title", &MemberMessageModel::title), optional("body", &MemberMessageModel::body),
                 required("category", &MemberMessageModel::category), optional("location", &MemberMessageModel::location),
                 optional("images", &MemberMessageModel::images));

// The list stays in the order received here; turning it round is left to the mapper.
QL_RECORD_DEFINE(IncidentDetailModel, optional("id", &IncidentDetailModel::id), optional("name", &IncidentDetailModel::name),
                 optional("serviceType", &IncidentDetailModel::serviceType),
                 optional("subServiceId", &IncidentDetailModel::subServiceId),
                 optional("subServiceType", &IncidentDetailModel::subServiceType),
                 optional("messages", &IncidentDetailModel::messages),
                 optional("incidentStatus", &IncidentDetailModel::incidentStatus),
                 optional("incidentCreatedDate", &IncidentDetailModel::incidentCreatedDate),
                 optional("incidentLastModifiedDate", &IncidentDetailModel::incidentLastModifiedDate),
                 optional("incidentClosedDate", &IncidentDetailModel::incidentClosedDate),
                 optional("incidentDuration", &IncidentDetailModel::incidentDuration));

} // namespace ql::data
