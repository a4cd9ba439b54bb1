/*
 * Ties the fields of the location records to the JSON names that the location-batch service
 * receives; the strings are the wire format, so changing one changes the request.
 */
#include "core/http_client/report_location_models.h"

#include "kernel/json/record_impl.h"

namespace ql {

QL_RECORD_DEFINE(DeviceLocationModel, required("lat", &DeviceLocationModel::lat), required("lon", &DeviceLocationModel::lon));

// The position is nested as an object of its own, written by the record above.
QL_RECORD_DEFINE(ReportLocationRequestModel, required("appId", &ReportLocationRequestModel::appId),
                 required("deviceId", &ReportLocationRequestModel::deviceId),
                 required("contactId", &ReportLocationRequestModel::contactId),
                 required("udId", &ReportLocationRequestModel::udId),
                 required("organizationId", &ReportLocationRequestModel::organizationId),
                 required("deviceLocation", &ReportLocationRequestModel::deviceLocation));

} // namespace ql
