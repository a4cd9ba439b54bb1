/*
 * Ties the members of one incident record to their JSON keys. All the bindings are optional, so an
 * incident with few keys still reads and the missing members stay unset.
 */
#include "ql_rest_api/models/responses/ql_incident_detail_dto.h"

#include "kernel/json/record_impl.h"

namespace ql::rest {

// An absent "messages" leaves the list unset, which callers can tell from an empty list. Messages
// that are present follow the stricter QLMessageDto rules, such as a required "id".
QL_RECORD_DEFINE(QLIncidentDetailDto, optional("id", &QLIncidentDetailDto::id), optional("name", &QLIncidentDetailDto::name),
                 optional("serviceType", &QLIncidentDetailDto::serviceType),
                 optional("subServiceId", &QLIncidentDetailDto::subServiceId),
                 optional("subServiceType", &QLIncidentDetailDto::subServiceType),
                 optional("messages", &QLIncidentDetailDto::messages),
                 optional("incidentStatus", &QLIncidentDetailDto::incidentStatus),
                 optional("incidentCreatedDate", &QLIncidentDetailDto::incidentCreatedDate),
                 optional("incidentLastModifiedDate", &QLIncidentDetailDto::incidentLastModifiedDate),
                 optional("incidentClosedDate", &QLIncidentDetailDto::incidentClosedDate),
                 optional("incidentDuration", &QLIncidentDetailDto::incidentDuration));

} // namespace ql::rest
