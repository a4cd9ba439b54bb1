#pragma once

#include "kernel/providers/provider.h"
#include "ql_rest_api/models/responses/ql_safety_settings.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace ql::safety {

/// The running Escortline journey as its remaining seconds (-2 when none), with the running flag, the
/// journey id, its PIN and check-in interval, its button and the silent-SOS flag.
class EscortlineActiveNotifier : public Notifier<int> {
public:
    static constexpr int kIdle = -2;

    EscortlineActiveNotifier() : Notifier<int>(kIdle) {}

    /// Restores a journey that ran before the application stopped. Journeys arrive with the Escortline
    /// feature; until then there is none to restore.
    virtual QCoro::Task<void> initFromLocalInfo(Ref ref);
    /// Clears the running flag, the journey id and the button; the count goes back to idle.
    virtual void stopEscortline(Ref ref);

    bool isRunning() const { return m_running; }
    std::optional<qint64> escortlineId() const { return m_escortlineId; }
    const QString& pin() const { return m_pin; }
    qint64 interval() const { return m_interval; }
    const std::optional<rest::QLCustomButton>& button() const { return m_button; }
    bool silentSOS() const { return m_silentSOS; }

protected:
    void setCount(int count) { setState(count); }

    bool m_running = false;
    std::optional<qint64> m_escortlineId;
    QString m_pin;
    qint64 m_interval = 0;
    std::optional<rest::QLCustomButton> m_button;
    bool m_silentSOS = false;
};

extern const NotifierProvider<EscortlineActiveNotifier> escortlineActiveProvider;

} // namespace ql::safety
