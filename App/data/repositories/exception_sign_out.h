#pragma once

#include "core/error_handling/exception_handler.h"

#include <functional>

namespace ql::data {

/// The exception handler's sign-out over the session and the user repository of `ref` (the app shell's
/// container); routes go through `navigate`. The app shell installs it in `exceptionSignOutProvider`.
class SessionExceptionSignOut final : public ExceptionSignOut {
public:
    SessionExceptionSignOut(Ref ref, std::function<void(QString)> navigate)
        : m_ref(std::move(ref)), m_navigate(std::move(navigate))
    {
    }

    std::optional<QString> currentSignedInAccountId() const override;
    QCoro::Task<void> signOut(QString individualAccountId) override;
    bool isLoggedIn() const override;
    void go(QString route) override;

private:
    Ref m_ref;
    std::function<void(QString)> m_navigate;
};

} // namespace ql::data
