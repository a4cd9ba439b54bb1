#pragma once

#include "core/http_client/session_providers.h"
#include "kernel/providers/provider.h"

#include <QString>

#include <optional>
#include <utility>

namespace ql::session {

/// The id of the member signed in through `ref`'s session; none while nobody is, or no session is loaded.
std::optional<QString> signedInAccount(const Ref& ref);

/// State that belongs to the signed-in member: it starts empty and empties whenever the signed-in account
/// changes (a sign-out, another member signing in).
template<typename State>
class MemberKeptNotifier : public Notifier<State> {
protected:
    explicit MemberKeptNotifier(Ref ref) : Notifier<State>(State {}), m_ref(std::move(ref))
    {
        m_account = signedInAccount(m_ref);
        try {
            m_ref.listen(sessionManagerChangeNotifierProvider, [this](const auto&, const auto&) { followAccount(); });
        } catch (...) {
            // No session: nothing to follow.
        }
    }

private:
    void followAccount()
    {
        std::optional<QString> account = signedInAccount(m_ref);
        if (account == m_account)
            return;
        m_account = std::move(account);
        if (!this->state().isEmpty())
            this->setState(State {});
    }

    Ref m_ref;
    std::optional<QString> m_account;
};

} // namespace ql::session
