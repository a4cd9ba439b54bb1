#pragma once

#include "data/models/scheduling/staff_substitution.h"

// The records of the substitution writes: the request bodies of a create and an update, and the answer
// every write gets, whose lists may hold null elements.

namespace ql::data::scheduling {

/// One substitution as created or changed. Written with all six members, absent ones as null (an
/// organisation-wide request sends "calendarId": null, one without replacement "staffAssignment": null).
struct StaffSubstitutionRequest {
    /// "staffSubstitution".
    std::optional<QString> type;
    std::optional<qint64> calendarId;
    std::optional<qint64> contactId;
    std::optional<Recurrence> recurrence;
    std::optional<StaffAssignment> staffAssignment;
    std::optional<QString> timeZoneString;
    QL_RECORD(StaffSubstitutionRequest);
};

/// Body of a create: {"data": [request, …]}.
struct StaffSubstitutionRequestData {
    QList<StaffSubstitutionRequest> data;
    QL_RECORD(StaffSubstitutionRequestData);
};

/// Body of an update: {"data": {"<substitution id in decimal>": request, …}}. Equal whatever order the
/// entries were added in.
struct StaffSubstitutionUpdateRequestData {
    QMap<QString, StaffSubstitutionRequest> data;
    QL_RECORD(StaffSubstitutionUpdateRequestData);
};

/// One substitution as the server returns it after a write. The dates are kept as the server's text.
struct StaffSubstitutionResponse {
    std::optional<qint64> id;
    std::optional<QString> type;
    std::optional<qint64> accountID;
    std::optional<qint64> calendarId;
    std::optional<qint64> contactId;
    std::optional<QString> createdDate;
    std::optional<qint64> createdId;
    std::optional<QString> createdName;
    std::optional<QString> lastModifiedDate;
    std::optional<qint64> lastModifiedId;
    std::optional<QString> lastModifiedName;
    std::optional<qint64> organizationId;
    std::optional<Recurrence> recurrence;
    std::optional<qint64> resourceBundleId;
    std::optional<StaffAssignment> staffAssignment;
    std::optional<QString> status;
    std::optional<QString> timeZoneString;
    QL_RECORD(StaffSubstitutionResponse);
};

/// Details of a refused item: the substitutions it collides with.
struct StaffSubstitutionMeta {
    std::optional<QString> resource;
    std::optional<QList<StaffSubstitutionRequest>> overlaps;
    QL_RECORD(StaffSubstitutionMeta);
};

/// Why one item of a write was refused; the scheduling pages show `detail`.
struct StaffSubstitutionError {
    std::optional<QString> id;
    std::optional<QString> code;
    std::optional<QString> title;
    std::optional<QString> detail;
    std::optional<QMap<QString, QString>> source;
    std::optional<StaffSubstitutionMeta> meta;
    /// A text, not a number.
    std::optional<QString> status;
    QL_RECORD(StaffSubstitutionError);
};

/// The answer of every write. A null element of either list stays a null element (none).
struct StaffSubstitutionResponseData {
    std::optional<QList<std::optional<StaffSubstitutionResponse>>> data;
    std::optional<QList<std::optional<StaffSubstitutionError>>> errors;
    QL_RECORD(StaffSubstitutionResponseData);
};

} // namespace ql::data::scheduling
