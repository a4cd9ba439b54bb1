#pragma once

#include "data/datasources/remote/remote_data_source.h"
#include "data/models/device_models.h"

namespace ql::data {

/// This device's push registration at the member API. Stateless; failures reach the caller unchanged.
class DeviceRemoteDataSource : public RemoteDataSource {
public:
    using RemoteDataSource::RemoteDataSource;

    /// POST "/contacts/devices" with the device as JSON.
    QCoro::Task<DeviceUpdateModel> registerDevice(DeviceModel device) const;
    /// PATCH "/contacts/devices/<deviceId>", the id as one percent-encoded path segment.
    QCoro::Task<DeviceUpdateModel> updateDevice(QString deviceId, DeviceModel device) const;
};

/// Built from the shared HTTP client and the API configuration, both watched; disposed when unused.
extern const Provider<std::shared_ptr<DeviceRemoteDataSource>> deviceRemoteDataSourceProvider;

} // namespace ql::data
