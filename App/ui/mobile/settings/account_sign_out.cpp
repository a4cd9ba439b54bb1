/*
 * Runs a sign-out as one coroutine: refuse while a safety activity runs, send the request between
 * two calls of the loading callback, clean up if no session is left, then report the result. A
 * request failure is held back until the clean-up is over.
 */
#include "ui/mobile/settings/account_sign_out.h"

#include "core/http_client/session_providers.h"
#include "core/providers/app_providers.h"
#include "core/services/service_hooks.h"
#include "domain/repositories/user_repository.h"
#include "kernel/providers/provider_container.h"
#include "ql_localization/localization.h"
#include "ql_ui_toolkit/toast.h"
#include "router/router_providers.h"

using namespace Qt::StringLiterals;

namespace ql::settings {

const StateProvider<bool> isLoadingProvider(
    "isLoadingProvider", [](Ref&) { return false; }, Lifetime::AutoDispose);

QCoro::Task<SignOutOutcome> signOutFromAccountPage(Ref ref, QString individualAccountId, std::function<void(bool)> setLoading)
{
    const services::SafetyActivity safety = ref.read(services::safetyActivityProvider);
    // Checked before the journey, so with both running only the SOS toast shows.
    if (safety.sosRunning()) {
        ref.read(toastProvider)->show(Localization::current().panicRunningTip());
        co_return SignOutOutcome::refusedSos;
    }
    if (safety.escortlineRunning()) {
        ref.read(toastProvider)->show(Localization::current().escortlineRunningTip());
        co_return SignOutOutcome::refusedEscortline;
    }

    setLoading(true);
    // C++ allows no co_await inside a catch block, so the exception is stored and the awaited
    // clean-up runs after it.
    std::exception_ptr failure;
    try {
        co_await ref.read(data::userRepositoryProvider)->signOut(individualAccountId);
    } catch (...) {
        failure = std::current_exception();
    }
    setLoading(false);

    // The same clean-up as every other road that ends a session.
    if (!ref.read(session::sessionManagerChangeNotifierProvider)->isLoggedIn())
        co_await router::leaveEndedSession(ref);
    if (failure)
        std::rethrow_exception(failure);
    co_return SignOutOutcome::signedOut;
}

} // namespace ql::settings
