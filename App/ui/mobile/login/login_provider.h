#pragma once

#include "core/request_state.h"
#include "kernel/providers/provider.h"
#include "platform/app_links/app_link.h"
#include "ql_rest_api/models/responses/ql_authorization_dto.h"
#include "ql_rest_api/ql_app_exception.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>

namespace ql::rest {
class HttpFailure;
}

namespace ql::login {

using AuthorizationState = RequestState<rest::QLAuthorizationDto>;

/// The failure of the automatic sign-in from managed values: a message and a code (-1 when the failure
/// carried none). It is never handed to the exception handler.
class AutomaticLoginException final : public rest::QLAppException {
public:
    AutomaticLoginException(QString message, qint64 code, bool noReply = false);

    /// From an HTTP-client failure: its converted code (-1 without one) and message ("Unknown Error"
    /// without one).
    static AutomaticLoginException fromHttpException(const rest::HttpFailure& failure);
    /// From any failure: an HTTP-client failure as above, anything else code -1 and its text.
    static AutomaticLoginException fromObject(const std::exception_ptr& failure);

    /// The failure got no reply from the server (a transport failure or a time-out).
    bool noReply() const { return m_noReply; }
    [[noreturn]] void raise() const override { throw *this; }

private:
    bool m_noReply = false;
};

/// One sign-in request's state: the password sign-in (`loginProvider`) and the sign-up by registration
/// link (`autoSignupProvider`). Also the link kinds every screen tests.
class LoginProvider : public RequestStateNotifier<rest::QLAuthorizationDto> {
public:
    explicit LoginProvider(Ref ref) : m_ref(std::move(ref)) {}

    /// Signs in through the user repository. A failure of the first attempt of a run that started an
    /// automatic sign-in becomes an AutomaticLoginException. Ends the automatic sign-in either way.
    QCoro::Task<AuthorizationState> login(QString username, QString password, QString organizationId);

    /// Signs up with a registration link's values; stays idle for an incomplete link. Writes the
    /// link's values (never its key) to standard output.
    QCoro::Task<AuthorizationState> parseParametersAndLogin(platform::AppLink link);

    static bool isCompanyCodeDeepLink(const platform::AppLink& link);
    static bool isValidDeviceRegistrationUri(const platform::AppLink& link);

private:
    Ref m_ref;
};

/// The single-sign-on request's state.
class SSOLoginProvider : public RequestStateNotifier<rest::QLAuthorizationDto> {
public:
    explicit SSOLoginProvider(Ref ref) : m_ref(std::move(ref)) {}

    /// Signs in with the already encoded credential; ends the automatic sign-in; failures stay as they are.
    QCoro::Task<AuthorizationState> ssoLogin(QString ssoCredential);

private:
    Ref m_ref;
};

extern const NotifierProvider<LoginProvider> loginProvider;
extern const NotifierProvider<SSOLoginProvider> ssoLoginProvider;
/// One sign-up per registration link, started when the member is first read and disposed when unwatched.
extern const NotifierProviderFamily<LoginProvider, platform::AppLink> autoSignupProvider;

} // namespace ql::login
