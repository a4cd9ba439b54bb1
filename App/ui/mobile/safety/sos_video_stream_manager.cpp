/*
 * Runs SOS video sessions over a platform channel and hands the native side's state reports to the
 * callbacks given for the session. initSession builds a bridge, registers the report handler and
 * then asks the native side to start; reports come back through onStateUpdate. endSession needs a
 * bridge left by an earlier initSession. The logged-out flag is shared between reports and decides
 * whether an error is passed on.
 */
#include "ui/mobile/safety/sos_video_stream_manager.h"

#include "kernel/async/spawn.h"
#include "kernel/errors.h"
#include "platform_plugins/channel_calls.h"
#include "ql_logging/log.h"

using namespace Qt::StringLiterals;

namespace ql::safety {

namespace {
const QString kSosVideoTag = u"sos_otf"_s;
}

SosVideoStreamManager::~SosVideoStreamManager()
{
    *m_alive = false;
    if (m_current)
        platform_plugins::OpenTokPlatformApi::setup({}, messenger());
}

channels::BinaryMessenger* SosVideoStreamManager::messenger() const
{
    return m_messenger ? m_messenger : platform_plugins::defaultMessenger();
}

QCoro::Task<void> SosVideoStreamManager::initSession(QString appKey, ErrorCallback onError, LoggedInCallback onLoggedIn,
                                                     LoggedOutCallback onLoggedOut, QString sessionId, QString token)
{
    auto bridge = std::make_shared<Bridge>(Bridge {platform_plugins::OpenTokConfig {appKey, sessionId, token}, std::move(onError),
                                                   std::move(onLoggedIn), std::move(onLoggedOut)});
    m_current = bridge;
    // A flag left by the previous session would make this session ignore its own errors.
    m_loggedOut = false;
    std::weak_ptr<Bridge> weak = bridge;
    // Registered before the start is sent, so that an early report finds its handler. The bridge
    // is held weakly, so the handler does not keep a session's callbacks alive.
    platform_plugins::OpenTokPlatformApi::setup(
        [this, weak, alive = m_alive](const platform_plugins::ConnectionStateCallback& report) {
            const auto held = weak.lock();
            if (*alive && held)
                onStateUpdate(held, report);
        },
        messenger());
    try {
        co_await platform_plugins::OpenTokHostApi(messenger()).initSession(bridge->config);
    } catch (...) {
        Log::e(kSosVideoTag, u"otf init session error"_s, std::current_exception());
        throw;
    }
}

void SosVideoStreamManager::onStateUpdate(const std::shared_ptr<Bridge>& bridge,
                                          const platform_plugins::ConnectionStateCallback& report)
{
    using platform_plugins::ConnectionState;
    Log::d(kSosVideoTag, u"Opentok State: "_s + platform_plugins::connectionStateName(report.state) + u"; errorDescription="_s
                             + report.errorDescription.value_or(u"null"_s));
    switch (report.state) {
    case ConnectionState::loggedOut:
        Log::d(kSosVideoTag, u"---Logged Out;callback for api call"_s);
        // Set before the callback runs: a callback that starts a new session clears the flag
        // again, and that value must stay.
        m_loggedOut = true;
        if (bridge->onLoggedOut)
            bridge->onLoggedOut();
        break;
    case ConnectionState::loggedIn:
        m_loggedOut = false;
        if (bridge->onLoggedIn)
            spawn(bridge->onLoggedIn());
        break;
    case ConnectionState::error:
        // Errors after a logout are dropped until a login or a new session clears the flag.
        if (!m_loggedOut && bridge->onError)
            spawn(bridge->onError(report.errorDescription));
        break;
    case ConnectionState::wait:
    case ConnectionState::onCall:
        break;
    }
}

QCoro::Task<void> SosVideoStreamManager::endSession()
{
    Log::d(kSosVideoTag, u"end session"_s);
    // m_current stays set after an end, so a logged-out report that comes later still finds its
    // bridge.
    if (!m_current)
        throw StateError("cannot end a null session");
    try {
        co_await platform_plugins::OpenTokHostApi(messenger()).endSession();
    } catch (...) {
        Log::e(kSosVideoTag, u"Error ending opentok session"_s, std::current_exception());
    }
}

const Provider<std::shared_ptr<SosVideoStreamManager>> sosVideoStreamManagerProvider("sosVideoStreamManagerProvider", [](Ref&) {
    return std::make_shared<SosVideoStreamManager>();
});

} // namespace ql::safety
