#pragma once

#include "data/models/device_models.h"
#include "kernel/providers/provider.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

namespace ql::data {

/// This device's push registration at the member API.
class DeviceRepository {
public:
    virtual ~DeviceRepository() = default;

    virtual QCoro::Task<DeviceUpdateModel> registerDevice(DeviceModel device) = 0;
    virtual QCoro::Task<DeviceUpdateModel> updateDevice(QString deviceId, DeviceModel device) = 0;
};

/// Watches the device data source, so it is rebuilt with it; disposed when unused.
extern const Provider<std::shared_ptr<DeviceRepository>> deviceRepositoryProvider;

} // namespace ql::data
