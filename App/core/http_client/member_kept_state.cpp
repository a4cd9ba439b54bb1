/*
 * Reads the signed-in member's id from the session and turns each failure to read it into
 * "nobody", so that MemberKeptNotifier can call it at any time.
 */
#include "core/http_client/member_kept_state.h"

#include "core/http_client/session_manager.h"
#include "kernel/providers/provider_container.h"

namespace ql::session {

std::optional<QString> signedInAccount(const Ref& ref)
{
    try {
        const auto account = ref.read(sessionManagerChangeNotifierProvider)->currentAccount();
        return account ? account->id() : std::nullopt;
    } catch (...) {
        return std::nullopt; // no session loaded: nobody is signed in
    }
}

} // namespace ql::session
