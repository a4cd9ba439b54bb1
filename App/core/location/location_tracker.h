#pragma once

#include "kernel/providers/provider.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>

namespace ql::location {

/// How the app tracks the device's position in the background.
class ILocationTracker {
public:
    virtual ~ILocationTracker() = default;

    /// Starts reporting the position; nothing when already polling.
    virtual QCoro::Task<void> startBackgroundLocation() = 0;
    virtual QCoro::Task<void> stopTracking() = 0;
    /// Reloads the report properties (`applyConfig` has no effect on a desktop).
    virtual QCoro::Task<void> updateConfig(bool applyConfig = true) = 0;
    /// Called on every return to the foreground while an account is signed in.
    virtual QCoro::Task<void> onAppResume() = 0;

    /// A debug entry under "BGL".
    void log(const QString& message) const;
    /// An error entry under "BGL" with the failure.
    void logError(const QString& message, std::exception_ptr failure) const;
};

/// The app's tracker; the desktop start-up replaces it with a `DesktopLocationTracker`. Never rebuilt.
extern const Provider<std::shared_ptr<ILocationTracker>> locationTrackerProvider;

} // namespace ql::location
