/*
 * Registers and updates a device record; both requests send the device as JSON and read the reply
 * as a DeviceUpdateModel, differing in verb and path.
 */
#include "data/datasources/remote/user/device_remote_data_source.h"

using namespace Qt::StringLiterals;

namespace ql::data {

namespace {
const QString kDevices = u"/contacts/devices"_s;
}

const Provider<std::shared_ptr<DeviceRemoteDataSource>> deviceRemoteDataSourceProvider =
    remoteDataSourceProvider<DeviceRemoteDataSource>("deviceRemoteDataSourceProvider", ClientUse::watch);

QCoro::Task<DeviceUpdateModel> DeviceRemoteDataSource::registerDevice(DeviceModel device) const
{
    rest::RequestOptions call = options("POST", kDevices);
    call.body = rest::RequestBody::fromJson(device.toJson());
    co_return co_await fetch<DeviceUpdateModel>(std::move(call));
}

QCoro::Task<DeviceUpdateModel> DeviceRemoteDataSource::updateDevice(QString deviceId, DeviceModel device) const
{
    // The id "a/b" gives "/contacts/devices/a%2Fb", so a slash in an id does not add a path
    // segment.
    rest::RequestOptions call = options("PATCH", rest::QLApiRequest::segment(kDevices, deviceId));
    call.body = rest::RequestBody::fromJson(device.toJson());
    co_return co_await fetch<DeviceUpdateModel>(std::move(call));
}

} // namespace ql::data
