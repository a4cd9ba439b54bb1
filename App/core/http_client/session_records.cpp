/*
 * Binds the JSON keys of both session records to their fields: the organisation's keys are
 * optional, the two support switches are required.
 */
#include "core/http_client/session_records.h"

#include "kernel/json/record_impl.h"

namespace ql::session {

QL_RECORD_DEFINE(OrganizationInformation, optional("id", &OrganizationInformation::id),
                 optional("name", &OrganizationInformation::name));

QL_RECORD_DEFINE(AdvancedSettings, required("enabled", &AdvancedSettings::enabled),
                 required("fastPollingEnabled", &AdvancedSettings::fastPollingEnabled));

} // namespace ql::session
