#pragma once

// The home page's reactions to the SOS countdown and to the Escortline journey countdown. Each lives
// while the home page does (so while "/home" is on the route stack, whatever page is shown over it).

#include "kernel/providers/provider_container.h"

#include <memory>
#include <optional>

namespace ql::home {

/// At 119 (six seconds into an SOS with video) closes the SOS page and, half a second later, opens the
/// SOS button's custom content; at 0 closes the SOS page and stops the SOS half a second later; at -5
/// (the video stream logged out) ends the panic on the server. Logs under "sosListen".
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
};

/// At 45 seconds left asks the member to check in (a notification while the application is paused,
/// otherwise the running-journey page); at 0 with a journey the time ran out: the running-journey page
/// is closed, the SOS raised for the journey (at once when the application is not in the foreground or
/// the journey is silent, else through the SOS page) and the journey stopped. Logs under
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
