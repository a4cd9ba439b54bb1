#pragma once

#include "kernel/json/record.h"
#include "ql_rest_api/models/responses/ql_message_dto.h"

namespace ql::rest {

/// One incident as the member server describes it (GET /incidents/<id>). Every member is optional;
/// the three times stay the integers the server sent. A present `incidentClosedDate` means closed.
struct QLIncidentDetailDto {
    std::optional<qint64> id;
    std::optional<QString> name;
    std::optional<QString> serviceType;
    std::optional<qint64> subServiceId;
    std::optional<QString> subServiceType;
    std::optional<QList<QLMessageDto>> messages;
    std::optional<QString> incidentStatus;
    std::optional<qint64> incidentCreatedDate;
    std::optional<qint64> incidentLastModifiedDate;
    std::optional<qint64> incidentClosedDate;
    std::optional<qint64> incidentDuration;
    QL_RECORD(QLIncidentDetailDto);
};

} // namespace ql::rest
