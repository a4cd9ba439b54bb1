/*
 * Maps the substitution writes to JSON in both directions: request bodies going out and the answer
 * coming back. Create and update share one request record and differ in the wrapper, a list for
 * one and a map keyed by id for the other. Both nest the Recurrence and StaffAssignment records of
 * the substitution list.
 */
#include "data/models/scheduling/staff_substitution_write.h"

#include "kernel/json/record_impl.h"

namespace ql::data::scheduling {

// The request has no id member. For an update the id is the key in the wrapper's map, so it must
// be set there.
QL_RECORD_DEFINE(StaffSubstitutionRequest, optional("type", &StaffSubstitutionRequest::type),
                 optional("calendarId", &StaffSubstitutionRequest::calendarId),
                 optional("contactId", &StaffSubstitutionRequest::contactId),
                 optional("recurrence", &StaffSubstitutionRequest::recurrence),
                 optional("staffAssignment", &StaffSubstitutionRequest::staffAssignment),
                 optional("timeZoneString", &StaffSubstitutionRequest::timeZoneString));

// The member is a plain list with no absent state, hence required: an empty list is a valid value,
// a missing "data" is not.
QL_RECORD_DEFINE(StaffSubstitutionRequestData, required("data", &StaffSubstitutionRequestData::data));

// QMap keeps its keys sorted as text, not as numbers: "10" comes before "9". Inserting an id twice
// keeps only the later request.
QL_RECORD_DEFINE(StaffSubstitutionUpdateRequestData, required("data", &StaffSubstitutionUpdateRequestData::data));

// "accountID" ends in a capital D, unlike the other id keys such as "calendarId".
QL_RECORD_DEFINE(StaffSubstitutionResponse, optional("id", &StaffSubstitutionResponse::id),
                 optional("type", &StaffSubstitutionResponse::type), optional("accountID", &StaffSubstitutionResponse::accountID),
                 optional("calendarId", &StaffSubstitutionResponse::calendarId),
                 optional("contactId", &StaffSubstitutionResponse::contactId),
                 optional("createdDate", &StaffSubstitutionResponse::createdDate),
                 optional("createdId", &StaffSubstitutionResponse::createdId),
                 optional("createdName", &StaffSubstitutionResponse::createdName),
                 optional("lastModifiedDate", &StaffSubstitutionResponse::lastModifiedDate),
                 optional("lastModifiedId", &StaffSubstitutionResponse::lastModifiedId),
                 optional("lastModifiedName", &StaffSubstitutionResponse::lastModifiedName),
                 optional("organizationId", &StaffSubstitutionResponse::organizationId),
                 optional("recurrence", &StaffSubstitutionResponse::recurrence),
                 optional("resourceBundleId", &StaffSubstitutionResponse::resourceBundleId),
                 optional("staffAssignment", &StaffSubstitutionResponse::staffAssignment),
                 optional("status", &StaffSubstitutionResponse::status),
                 optional("timeZoneString", &StaffSubstitutionResponse::timeZoneString));

// The overlaps reuse the request record, so the colliding substitutions arrive without their ids.
QL_RECORD_DEFINE(StaffSubstitutionMeta, optional("resource", &StaffSubstitutionMeta::resource),
                 optional("overlaps", &StaffSubstitutionMeta::overlaps));

// "source" is a map of texts, so a nested object or a number inside it fails the read of the whole
// answer.
QL_RECORD_DEFINE(StaffSubstitutionError, optional("id", &StaffSubstitutionError::id),
                 optional("code", &StaffSubstitutionError::code), optional("title", &StaffSubstitutionError::title),
                 optional("detail", &StaffSubstitutionError::detail), optional("source", &StaffSubstitutionError::source),
                 optional("meta", &StaffSubstitutionError::meta), optional("status", &StaffSubstitutionError::status));

// Both lists are optional, so an answer may carry either, both or neither. Check the list and then
// each element before use, as both levels can be empty.
QL_RECORD_DEFINE(StaffSubstitutionResponseData, optional("data", &StaffSubstitutionResponseData::data),
                 optional("errors", &StaffSubstitutionResponseData::errors));

} // namespace ql::data::scheduling
