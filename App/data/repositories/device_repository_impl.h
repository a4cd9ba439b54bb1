/*
 * Registers and updates devices by way of one data source, passed in at construction and held
 * through a shared pointer.
 */
#pragma once

#include "domain/repositories/device_repository.h"
#include "kernel/providers/provider.h"

#include <memory>

namespace ql::data {

class DeviceRemoteDataSource;

/// Forwards to the device data source it was built with.
class DeviceRepositoryImpl final : public DeviceRepository {
public:
    explicit DeviceRepositoryImpl(std::shared_ptr<DeviceRemoteDataSource> source) : m_source(std::move(source)) {}

    QCoro::Task<DeviceUpdateModel> registerDevice(DeviceModel device) override;
    QCoro::Task<DeviceUpdateModel> updateDevice(QString deviceId, DeviceModel device) override;

private:
    // Shared ownership keeps the source alive at least as long as this repository.
    std::shared_ptr<DeviceRemoteDataSource> m_source;
};

} // namespace ql::data
