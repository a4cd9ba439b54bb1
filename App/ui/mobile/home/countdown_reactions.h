#pragma once

// The home page's reactions to the SOS countdown and to the Escortline journey countdown. Each lives
// while the home page does (so while "/home" is on the route stack, whatever page is shown over it).

#include "kernel/providers/provider_container.h"

#include <memory>
#include <optional>

namespace ql::home {

/// At 119 (six seconds into an SOS with video) closes the SOS page and, half a second later, opens the
/// SOS button's custom content; at 0 closes the SOS page and stops the SOS half a second later; at -5
/// (the video stream logged out) ends the panic on the server. The SOS page is closed only for an SOS the
/// member raised by hand, while the window is in front and once it has shown the SOS for a few seconds.
/// An SOS raised or failed out of the member's sight, or raised without their press, is told by a
/// notification; a failed one, and one raised without their press, also gets its page. Logs under
/// "sosListen".
class SosCountdownReaction {
public:
    explicit SosCountdownReaction(ProviderContainer& container);
    ~SosCountdownReaction();
    SosCountdownReaction(const SosCountdownReaction&) = delete;
    SosCountdownReaction& operator=(const SosCountdownReaction&) = delete;

    void onChange(std::optional<int> previous, int next);

private:
    ProviderContainer& m_container;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    Subscription m_subscription;
    /// When the running SOS's countdown started (milliseconds since the epoch, app clock).
    std::optional<qint64> m_shownSinceMs;
};

/// At 45 seconds left asks the member to check in (a notification while the application is paused,
/// otherwise the running-journey page); at 0 with a journey the time ran out: the running-journey page
/// is closed, the SOS raised for the journey (at once when the journey is silent, else through the SOS
/// page, also while the window is away; unattended unless the member raised it on the journey page) and
/// the journey stopped. Logs under
/// "escortlineActiveNotifier".
class EscortlineCountdownReaction {
public:
    explicit EscortlineCountdownReaction(ProviderContainer& container);
    ~EscortlineCountdownReaction();
    EscortlineCountdownReaction(const EscortlineCountdownReaction&) = delete;
    EscortlineCountdownReaction& operator=(const EscortlineCountdownReaction&) = delete;

    void onChange(std::optional<int> previous, int next);

private:
    ProviderContainer& m_container;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    Subscription m_subscription;
};

} // namespace ql::home
