#pragma once

// The SOS video session: one manager for the run, a new bridge to the native side for every session.

#include "kernel/providers/provider.h"
#include "platform_plugins/opentok_bridge.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace ql::safety {

class SosVideoStreamManager {
public:
    using ErrorCallback = std::function<QCoro::Task<void>(std::optional<QString>)>;
    using LoggedInCallback = std::function<QCoro::Task<void>()>;
    using LoggedOutCallback = std::function<void()>;

    /// Uses `messenger`, or the default messenger at each call when none is given.
    explicit SosVideoStreamManager(channels::BinaryMessenger* messenger = nullptr) : m_messenger(messenger) {}
    ~SosVideoStreamManager();
    SosVideoStreamManager(const SosVideoStreamManager&) = delete;
    SosVideoStreamManager& operator=(const SosVideoStreamManager&) = delete;

    /// Starts a session: the state reports of the native side go to this session's callbacks from now on
    /// (also those that arrive before the start is answered). Fails when the native side refuses the
    /// start or does not answer ("channel-error"); logged under "sos_otf". A failing callback reaches
    /// the handler of uncaught errors.
    QCoro::Task<void> initSession(QString appKey, ErrorCallback onError, LoggedInCallback onLoggedIn,
                                  LoggedOutCallback onLoggedOut, QString sessionId, QString token);
    /// Ends the latest session; a failure of the native side is logged and swallowed. Fails with
    /// StateError "cannot end a null session" when no session was ever started.
    QCoro::Task<void> endSession();

    /// Set by a `loggedOut` report, cleared by `loggedIn` and by the start of a session.
    bool loggedOut() const { return m_loggedOut; }

private:
    struct Bridge {
        platform_plugins::OpenTokConfig config;
        ErrorCallback onError;
        LoggedInCallback onLoggedIn;
        LoggedOutCallback onLoggedOut;
    };
    void onStateUpdate(const std::shared_ptr<Bridge>& bridge, const platform_plugins::ConnectionStateCallback& report);
    channels::BinaryMessenger* messenger() const;

    channels::BinaryMessenger* m_messenger;
    std::shared_ptr<Bridge> m_current;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    bool m_loggedOut = false;
};

/// The run's one manager, created on first read.
extern const Provider<std::shared_ptr<SosVideoStreamManager>> sosVideoStreamManagerProvider;

} // namespace ql::safety
