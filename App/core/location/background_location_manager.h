#pragma once

#include "kernel/providers/provider.h"

#include <qcoro/qcorotask.h>

#include <memory>

namespace ql::location {

/// Starts the tracker when the device uses a background-location feature, else stops it.
///
/// `configure` is not re-entered: a call that arrives while another runs returns at once, but is
/// remembered and run once after it (with `restartTracking` if any remembered call asked for it), so no
/// switch change is lost. `restartTracking` stops a polling tracker before starting it, so the report
/// mode follows the switches. The configuring flag is released also when the tracker fails; that
/// failure reaches the caller.
class BackgroundLocationManager {
public:
    explicit BackgroundLocationManager(Ref ref) : m_ref(std::move(ref)) {}
    QCoro::Task<void> configure(bool restartTracking = false);

    bool isConfiguring() const { return m_configuring; }
    bool isStarted() const { return m_started; }

private:
    QCoro::Task<void> configureOnce(bool restartTracking);

    Ref m_ref;
    bool m_configuring = false;
    bool m_started = false;
    bool m_pending = false;
    bool m_pendingRestart = false;
};

extern const Provider<std::shared_ptr<BackgroundLocationManager>> backgroundLocationManagerProvider;

} // namespace ql::location
