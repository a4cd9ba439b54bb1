#pragma once

#include "kernel/json/number.h"
#include "kernel/providers/provider.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace ql::app {

class WaitingThreatsInTurn;

/// How an alert is to be opened.
struct OpenOptions {
    /// Opened as a high-priority alert: its page plays the priority tone.
    bool highPriority = false;
    /// An imminent threat: opened in the full-screen emergency window.
    bool imminentThreat = false;
    std::optional<json::Number> incidentId;
};

/// The alert opener the services' `openAlert` hook (core/services/service_hooks.h) opens through; features
/// never call it directly. The program's is `DesktopOpenMessageHandler`, the provider's default.
class OpenMessageHandler {
public:
    virtual ~OpenMessageHandler() = default;
    virtual QCoro::Task<void> open(QString messageId, OpenOptions options = {}) = 0;
};

/// The app's one alert opener: leaves an emergency window first; opens an imminent threat in the full-screen
/// emergency window; for any other alert brings the window forward, goes to "/home" once (the home page at
/// the bottom of the stack stays, the pages above it go and are remembered for the way back), shows the
/// communications tab with the alert selected and refreshes the inbox without waiting.
/// Waiting imminent threats open in their turn beside it (`WaitingThreatsInTurn`).
class DesktopOpenMessageHandler final : public OpenMessageHandler {
public:
    explicit DesktopOpenMessageHandler(Ref ref);
    ~DesktopOpenMessageHandler() override;

    QCoro::Task<void> open(QString messageId, OpenOptions options = {}) override;

private:
    Ref m_ref;
    std::unique_ptr<WaitingThreatsInTurn> m_waitingThreats;
};

/// The window step of every tap (an alert, the digest, the running journey): the window shown and raised,
/// also from the tray or when minimised.
QCoro::Task<void> bringWindowForward(Ref ref);

/// The way of a tap to "/home" (an alert, the digest): out of an emergency window first (it is not left
/// full screen and on top), the window forward, then one step to "/home".
QCoro::Task<void> showHome(Ref ref);

/// The run's alert opener: `DesktopOpenMessageHandler`.
extern const Provider<std::shared_ptr<OpenMessageHandler>> openMessageProvider;

} // namespace ql::app
