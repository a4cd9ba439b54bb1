#pragma once

#include "kernel/json/record.h"

namespace ql {

/// A position for the location-batch service: {"lat", "lon"} in degrees.
struct DeviceLocationModel {
    double lat = 0;
    double lon = 0;
    QL_RECORD(DeviceLocationModel);
};

/// One location record for the location-batch service (only ever written).
struct ReportLocationRequestModel {
    qint64 appId = 1;       ///< application kind, always 1
    QString deviceId;       ///< the account's individual account id, empty when none
    QString contactId;      ///< the member's contact id, empty when unknown
    QString udId;           ///< the device's unique id from location tracking
    QString organizationId; ///< the organisation id in decimal, empty when none
    DeviceLocationModel deviceLocation;
    QL_RECORD(ReportLocationRequestModel);
};

} // namespace ql
