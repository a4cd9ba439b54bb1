#pragma once

#include "data/models/device_models.h"

#include <QString>

#include <qcoro/qcorotask.h>

namespace ql::data {

/// This device's push registration at the member API.
class DeviceRepository {
public:
    virtual ~DeviceRepository() = default;

    virtual QCoro::Task<DeviceUpdateModel> registerDevice(DeviceModel device) = 0;
    virtual QCoro::Task<DeviceUpdateModel> updateDevice(QString deviceId, DeviceModel device) = 0;
};

} // namespace ql::data
