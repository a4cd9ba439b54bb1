#pragma once

#include "data/models/safety/safety_responses.h"
#include "kernel/providers/async_value.h"
#include "kernel/providers/provider.h"
#include "ql_rest_api/models/responses/ql_safety_settings.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace ql::safety {

/// The SOS state as one count: -2 idle, the remaining seconds while an SOS runs, -5 when the video
/// stream logged out. The notifier also holds the running flag, the SOS's button, the journey it
/// belongs to, and the panic and archive ids of the server's replies.
class SosActive : public Notifier<int> {
public:
    static constexpr int kIdle = -2;
    static constexpr int kVideoLoggedOut = -5;

    SosActive() : Notifier<int>(kIdle) {}

    /// Marks the SOS running with its journey and button. Creating the panic and the countdown arrive
    /// with the SOS feature.
    virtual QCoro::Task<void> startSOS(std::optional<qint64> escortlineId, std::optional<rest::QLCustomButton> button);
    /// Clears the running flag, the journey id and the button; the count goes back to idle.
    virtual void stopSOS();

    bool running() const { return m_running; }
    const std::optional<rest::QLCustomButton>& button() const { return m_button; }
    std::optional<qint64> escortlineId() const { return m_escortlineId; }
    std::optional<qint64> panicId() const { return m_panicId; }
    std::optional<QString> archiveId() const { return m_archiveId; }

protected:
    void setCount(int count) { setState(count); }

    bool m_running = false;
    std::optional<rest::QLCustomButton> m_button;
    std::optional<qint64> m_escortlineId;
    std::optional<qint64> m_panicId;
    std::optional<QString> m_archiveId;
};

extern const NotifierProvider<SosActive> sosActiveProvider;

/// The outcome of the last panic-state change: none before the first, then the server's reply or the
/// failure.
using ChangePanicState = std::optional<AsyncValue<data::safety::ChangePanicStateResponseModel>>;

/// Changes a panic's state on the server (PUT "/contacts/panics/<panicId>").
class ChangePanicStateNotifier : public Notifier<ChangePanicState> {
public:
    explicit ChangePanicStateNotifier(Ref ref) : Notifier<ChangePanicState>(std::nullopt), m_ref(std::move(ref)) {}

    /// Sends {archiveId, sessionId, operation}; the reply or the failure becomes the state. Without a
    /// panic id nothing can be sent: the state is the failure.
    virtual QCoro::Task<void> changePanic(std::optional<qint64> panicId, QString operation,
                                          std::optional<QString> sessionId, std::optional<QString> archiveId);

private:
    Ref m_ref;
};

extern const NotifierProvider<ChangePanicStateNotifier> changePanicStateProvider;

} // namespace ql::safety
