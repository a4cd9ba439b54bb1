#pragma once

#include "ql_platform_channels/binary_messenger.h"

#include <QCoro/QCoroTask>
#include <QVariantMap>

namespace ql::platform_plugins {

/// App's side of the typed user-defaults channel: reads the standard user-defaults store (integer, text
/// and Boolean values only) from the native plug-in.
class QlMacOsUserDefaultsStandardApi {
public:
    /// Uses `messenger`, or the default messenger when none is given.
    explicit QlMacOsUserDefaultsStandardApi(channels::BinaryMessenger* messenger = nullptr);

    /// The user defaults. Fails with PlatformException: "channel-error" when nobody answers,
    /// "null-error" for a null map, or the native side's own code, message and details.
    QCoro::Task<QVariantMap> getStandardUserDefaults();

private:
    channels::BinaryMessenger* m_messenger;
};

} // namespace ql::platform_plugins
