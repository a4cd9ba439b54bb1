/*
 * Tells the exception handler who is signed in, signs an account out and moves to another route,
 * reading the session or user repository from the container at each call.
 */
#include "data/repositories/exception_sign_out.h"

#include "core/http_client/session_providers.h"
#include "data/repositories/user_repository_impl.h"
#include "kernel/providers/provider_container.h"

namespace ql::data {

std::optional<QString> SessionExceptionSignOut::currentSignedInAccountId() const
{
    std::shared_ptr<session::SessionManager> session;
    try {
        session = m_ref.read(session::sessionManagerChangeNotifierProvider);
    } catch (const std::exception&) {
        return std::nullopt; // no session yet: nobody to sign out
    }
    const std::optional<rest::QLAccount>& account = session->currentAccount();
    // Empty both without an account and for an account that has no id.
    return account ? account->id() : std::nullopt;
}

QCoro::Task<void> SessionExceptionSignOut::signOut(QString individualAccountId)
{
    co_await m_ref.read(userRepositoryProvider)->signOut(individualAccountId);
}

bool SessionExceptionSignOut::isLoggedIn() const
{
    return m_ref.read(session::sessionManagerChangeNotifierProvider)->isLoggedIn();
}

void SessionExceptionSignOut::go(QString route)
{
    // Calling an empty std::function throws, so without a navigate callback the route is dropped.
    if (m_navigate)
        m_navigate(std::move(route));
}

} // namespace ql::data
