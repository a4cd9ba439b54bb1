/*
 * Logs and records each app state it is told of and, on a resume, runs the steps it was given. The
 * steps come from a provider read when the handler is built, so overrides must be in place by
 * then.
 */
#include "core/lifecycle/lifecycle_event_handler.h"

#include "core/http_client/session_providers.h"
#include "kernel/async/spawn.h"
#include "kernel/providers/provider_container.h"
#include "ql_logging/log.h"

using namespace Qt::StringLiterals;

namespace ql {

LifecycleEventHandler::LifecycleEventHandler(ResumeSteps steps) : m_steps(std::move(steps)) {}

QCoro::Task<void> LifecycleEventHandler::didChangeAppLifecycleState(AppLifecycleState state)
{
    setLastLifecycleState(state);
    Log::d(u"BGL"_s, u"appstate="_s + lifecycleStateText(state));
    if (state == AppLifecycleState::resumed)
        co_await refreshOnResume();
}

QCoro::Task<void> LifecycleEventHandler::refreshOnResume()
{
    try {
        // Asked inside the try, so a session that is not loaded yet ends in the log entry instead
        // of failing the observer. An empty isLoggedIn counts as signed out.
        if (m_steps.isLoggedIn && m_steps.isLoggedIn()) {
            if (m_steps.updateHomeProperties)
                spawn(m_steps.updateHomeProperties());
            if (m_steps.onAppResume)
                co_await m_steps.onAppResume();
        }
        if (m_steps.checkLocalNotificationAppLaunchDetails)
            co_await m_steps.checkLocalNotificationAppLaunchDetails();
    } catch (...) {
        Log::e(u"RefreshError"_s, u"Error when trying to refresh app on resume:"_s, std::current_exception());
    }
}

// The lambda keeps a copy of ref and reads the session at each call, so the answer follows later
// sign-ins and sign-outs.
const Provider<ResumeSteps> resumeStepsProvider("resumeStepsProvider", [](Ref& ref) {
    ResumeSteps steps;
    steps.isLoggedIn = [ref] { return ref.read(session::sessionManagerChangeNotifierProvider)->isLoggedIn(); };
    return steps;
});

const Provider<std::shared_ptr<LifecycleEventHandler>>
    lifecycleEventHandlerProvider("lifecycleEventHandlerProvider", [](Ref& ref) {
        return std::make_shared<LifecycleEventHandler>(ref.read(resumeStepsProvider));
    });

} // namespace ql
