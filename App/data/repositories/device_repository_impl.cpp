/*
 * Provides the device repository, a thin layer that forwards registration and update to the remote
 * data source and returns its answer unchanged.
 */
#include "data/repositories/device_repository_impl.h"

#include "data/datasources/remote/user/device_remote_data_source.h"
#include "kernel/providers/provider_container.h"

namespace ql::data {

const Provider<std::shared_ptr<DeviceRepository>> deviceRepositoryProvider(
    "deviceRepositoryProvider",
    [](Ref& ref) -> std::shared_ptr<DeviceRepository> {
        return std::make_shared<DeviceRepositoryImpl>(ref.watch(deviceRemoteDataSourceProvider));
    },
    Lifetime::AutoDispose);

QCoro::Task<DeviceUpdateModel> DeviceRepositoryImpl::registerDevice(DeviceModel device)
{
    co_return co_await m_source->registerDevice(std::move(device));
}

// Both arguments are taken by value, so the coroutine frame owns them until they are moved into
// the source's call.
QCoro::Task<DeviceUpdateModel> DeviceRepositoryImpl::updateDevice(QString deviceId, DeviceModel device)
{
    co_return co_await m_source->updateDevice(std::move(deviceId), std::move(device));
}

} // namespace ql::data
