#pragma once

#include "core/device_management/live_device_management.h"
#include "kernel/providers/provider.h"
#include "kernel/providers/provider_container.h"

#include <QString>

#include <memory>
#include <optional>

namespace ql::device_management {

/// The one managed-values reader of the run. It is never rebuilt: the start-up task loads it, and every
/// later read sees the start-up values.
inline const Provider<std::shared_ptr<LiveDeviceManagement>> deviceManagementProvider("deviceManagementProvider", [](Ref& ref) {
    return std::make_shared<LiveDeviceManagement>(ref);
});

inline const Provider<QString> deviceManagementOrgCodeProvider("deviceManagementOrgCodeProvider", [](Ref& ref) {
    return ref.read(deviceManagementProvider)->orgCode();
});

inline const Provider<QString> deviceManagementDuressCodeProvider("deviceManagementDuressCodeProvider", [](Ref& ref) {
    return ref.watch(deviceManagementProvider)->duressCode();
});

inline const Provider<QString>
    deviceManagementSafetyCountryCodeProvider("deviceManagementSafetyCountryCodeProvider",
                                              [](Ref& ref) { return ref.watch(deviceManagementProvider)->safetyCountryCode(); });

inline const Provider<QString>
    deviceManagementSafetyPhoneNumberProvider("deviceManagementSafetyPhoneNumberProvider",
                                              [](Ref& ref) { return ref.watch(deviceManagementProvider)->safetyPhoneNumber(); });

inline const Provider<std::optional<bool>>
    deviceManagementLocationTrackingOnProvider("deviceManagementLocationTrackingOnProvider",
                                               [](Ref& ref) { return ref.read(deviceManagementProvider)->locationTrackingOn(); });

inline const Provider<bool>
    deviceManagementLocationTrackingEnforcedProvider("deviceManagementLocationTrackingEnforcedProvider", [](Ref& ref) {
        return ref.read(deviceManagementProvider)->locationTrackingEnforced();
    });

inline const Provider<QString> deviceManagementUsernameProvider("deviceManagementUsernameProvider", [](Ref& ref) {
    return ref.read(deviceManagementProvider)->username();
});

inline const Provider<QString> deviceManagementPasswordProvider("deviceManagementPasswordProvider", [](Ref& ref) {
    return ref.read(deviceManagementProvider)->password();
});

inline const Provider<bool> deviceManagementIsSSOProvider(
    "deviceManagementIsSSOProvider", [](Ref& ref) { return ref.read(deviceManagementProvider)->isSSO(); }, Lifetime::AutoDispose);

/// Whether an automatic sign-in from the managed values is under way: it starts when single sign-on
/// or both user name and password are managed, and ends when the sign-in pages call finish().
class IsAutoLoginInProcess : public Notifier<bool> {
public:
    using Notifier<bool>::Notifier;

    static std::shared_ptr<IsAutoLoginInProcess> build(Ref& ref);

    void finish() { setState(false); }
};

inline const NotifierProvider<IsAutoLoginInProcess> isAutoLoginInProcessProvider("isAutoLoginInProcessProvider",
                                                                                 &IsAutoLoginInProcess::build);

} // namespace ql::device_management
