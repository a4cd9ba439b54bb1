#pragma once

#include "kernel/providers/provider.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

namespace ql::settings {

/// The account page's loading flag: true while a sign-out request runs. Disposed with the page.
extern const StateProvider<bool> isLoadingProvider;

/// How a sign-out from the account page ended.
enum class SignOutOutcome {
    refusedSos,        // an SOS runs: only its toast
    refusedEscortline, // a journey runs: only its toast
    signedOut,         // the request ended (or failed; the failure is thrown after the clean-up)
};

/// Signs the account out from the account page:
/// 1. an SOS running: toast `panicRunningTip`, nothing else; 2. a journey running: toast
/// `escortlineRunningTip`; 3. `setLoading(true)`, `UserRepository.signOut`, `setLoading(false)` whatever
/// its outcome (an unauthorised reply counts as done); 4. when nobody is signed in afterwards, the clean-up
/// every road that ends a session shares (`router::leaveEndedSession`). Step 4 also runs after a failed request that left
/// nobody signed in (the session cleans up whatever the server answered, so the next member must not see
/// this one's inbox); the failure is then passed on.
QCoro::Task<SignOutOutcome> signOutFromAccountPage(Ref ref, QString individualAccountId, std::function<void(bool)> setLoading);

} // namespace ql::settings
