#pragma once

#include "kernel/providers/provider.h"

#include <qcoro/qcorotask.h>

#include <memory>

namespace ql::app {

/// Opens the system's settings pages for the app.
class AppSettingsManager {
public:
    static constexpr const char* kOpenSettingsUnsupported =
        "The system settings page of the application cannot be opened on this desktop";

    explicit AppSettingsManager(Ref ref) : m_ref(std::move(ref)) {}

    /// Makes the location-settings error state be computed anew (nothing else on desktops).
    QCoro::Task<void> openLocationSettings();
    /// Fails with `UnsupportedError` (`kOpenSettingsUnsupported`): this desktop has no settings page
    /// of its own for an application.
    QCoro::Task<void> openSettings();

private:
    Ref m_ref;
};

extern const Provider<std::shared_ptr<AppSettingsManager>> appSettingsManagerProvider;

} // namespace ql::app
