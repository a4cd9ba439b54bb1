/*
 * Supplies the push and session steps of start-up as two coroutines. The session step first
 * obtains the session manager, then applies what depends on it, in a fixed order. An exception
 * from an awaited call leaves the step at once, so the later settings are not applied in that
 * attempt.
 */
#include "startup/session_steps.h"

#include "core/device_management/device_management_providers.h"
#include "core/http_client/session_providers.h"
#include "core/services/firebase_messaging_service.h"
#include "kernel/errors.h"
#include "ql_logging/log.h"
#include "ql_logging/log_environment.h"
#include "ql_rest_api/ql_dovrenna_api_config.h"

namespace ql::app {

using namespace Qt::StringLiterals;

namespace {

QCoro::Task<void> prepareNotifications(Ref ref)
{
    // Local notifications have no separate set-up on this desktop; push is awaited so its failure shows.
    co_await ref.future(firebaseMessagingServiceProvider);
}

QCoro::Task<std::shared_ptr<session::SessionManager>> loadSession(Ref ref)
{
    // Carries the original exception out of the catch block, so the caller gets it unchanged after
    // it has been logged and the failed session dropped.
    std::exception_ptr failure;
    try {
        co_return co_await ref.future(session::sessionManagerProvider);
    } catch (...) {
        failure = std::current_exception();
    }
    Log::w(u"Startup"_s, u"Error initializing session manager: "_s + QString::fromStdString(describe(failure)));
    // The next attempt builds the session anew.
    ref.invalidate(session::sessionManagerProvider);
    std::rethrow_exception(failure);
}

QCoro::Task<void> setUpSession(Ref ref)
{
    const std::shared_ptr<session::SessionManager> session = co_await loadSession(ref);
    // This only turns verbose logging on; when it is not forced, the session's own setting is left
    // as it is.
    if (ref.read(device_management::deviceManagementProvider)->forceDebugLogging())
        co_await session->setVerboseLoggingEnabled(true);
    // setupSession: the run's environment text, then the managed safety fallbacks.
    setCurrentEnvironment(session->getEnv());
    co_await session->setMdmSafetySettings();
    // Reads back the text stored by `setCurrentEnvironment`, so that call has to come first.
    ref.notifier(qLDovrennaApiConfigProvider)->setEnvironment(environmentFromText(currentEnvironment()));
    Log::d(u"Startup"_s, u"isLoggedIn="_s + (session->isLoggedIn() ? u"true"_s : u"false"_s));
}

} // namespace

QLEnvironment environmentFromText(const QString& text)
{
    // Takes all that follows the first dot: "Environment.prod" gives "prod". A plain "prod" has no
    // second section and gives an empty name, which matches no label and ends as qa1.
    const QString name = text.section(u'.', 1);
    for (const auto& [value, label] : {std::pair{QLEnvironment::dev3, u"dev3"_s}, std::pair{QLEnvironment::qa1, u"qa1"_s},
                                       std::pair{QLEnvironment::stage, u"stage"_s}, std::pair{QLEnvironment::prod, u"prod"_s}})
        if (name == label)
            return value;
    return QLEnvironment::qa1;
}

SessionSteps sessionSteps()
{
    return {prepareNotifications, setUpSession};
}

} // namespace ql::app
