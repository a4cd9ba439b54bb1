/*
 * Runs the app's sign-in requests and turns their outcome into an AuthorizationState. Password
 * sign-in publishes its states itself, while registration links and single sign-on wrap a
 * repository call in a closure and hand it to the inherited makeRequest. Password and single
 * sign-on both end the automatic sign-in after the request, but only the password path rewrites an
 * automatic attempt's failure as an AutomaticLoginException. The coroutines also return their
 * final state, so a caller can act on it without watching the provider.
 */
#include "ui/mobile/login/login_provider.h"

#include "core/device_management/device_management_providers.h"
#include "core/error_handling/exception_handler.h"
#include "domain/repositories/user_repository.h"
#include "kernel/async/spawn.h"
#include "kernel/errors.h"
#include "kernel/providers/provider_container.h"
#include "ql_rest_api/http/ql_http_types.h"
#include "ui/mobile/login/login_rules.h"

#include <cstdio>

using namespace Qt::StringLiterals;

namespace ql::login {

AutomaticLoginException::AutomaticLoginException(QString message, qint64 code, bool noReply)
    : rest::QLAppException(std::move(message), code), m_noReply(noReply)
{
}

AutomaticLoginException AutomaticLoginException::fromHttpException(const rest::HttpFailure& failure)
{
    const auto converted = ExceptionHandler::convertHttpClientErrorToAppException(failure);
    const bool noReply = !failure.response().has_value();
    return AutomaticLoginException(converted->message().value_or(u"Unknown Error"_s), converted->code(), noReply);
}

AutomaticLoginException AutomaticLoginException::fromObject(const std::exception_ptr& failure)
{
    // Rethrowing is how the type inside an exception_ptr is found, so the pointer must not be
    // null. Anything but an HttpFailure gets code -1 and leaves noReply at its default of false.
    try {
        std::rethrow_exception(failure);
    } catch (const rest::HttpFailure& http) {
        return fromHttpException(http);
    } catch (...) {
        return AutomaticLoginException(QString::fromStdString(describe(failure)), -1);
    }
}

QCoro::Task<AuthorizationState> LoginProvider::login(QString username, QString password, QString organizationId)
{
    // This copy lives in the coroutine frame and serves the provider lookups after the request has
    // suspended. The mounted() checks still use the notifier itself, so the caller has to keep it
    // alive until the task ends.
    const Ref ref = m_ref;
    if (mounted())
        setState(AuthorizationState::loading());
    std::optional<AuthorizationState> state;
    try {
        const auto repository = ref.read(data::userRepositoryProvider);
        state = AuthorizationState::success(co_await repository->login(username, password, organizationId));
    } catch (...) {
        // Catching here turns a failed request into a state, so the steps below run for both
        // outcomes and the optional is filled whenever it is dereferenced.
        state = AuthorizationState::error(std::current_exception());
    }
    const auto autoLogin = ref.notifier(device_management::isAutoLoginInProcessProvider);
    // The flag is read before the attempt ends it: only the run's first attempt is the automatic one.
    if (state->isError() && autoLogin->state())
        state = AuthorizationState::error(std::make_exception_ptr(AutomaticLoginException::fromObject(state->failure().error)));
    autoLogin->finish();
    if (mounted())
        setState(*state);
    co_return *state;
}

QCoro::Task<AuthorizationState> LoginProvider::parseParametersAndLogin(platform::AppLink link)
{
    std::fputs((autoSignupQueryLine(link) + u'\n').toUtf8().constData(), stdout);
    std::fflush(stdout);
    if (!isValidDeviceRegistrationUri(link)) {
        if (mounted())
            setState(AuthorizationState::idle());
        co_return AuthorizationState::idle();
    }
    const Ref ref = m_ref;
    const rest::QLRegion region = isEuRegistration(link) ? rest::QLRegion::eu : rest::QLRegion::us;
    // The lambda is itself a coroutine: its captures sit in the closure, not in the coroutine
    // frame, so the std::function has to outlive the task it returns.
    std::function<QCoro::Task<rest::QLAuthorizationDto>()> request = [ref, link,
                                                                      region]() -> QCoro::Task<rest::QLAuthorizationDto> {
        const auto repository = ref.read(data::userRepositoryProvider);
        co_return co_await repository->autoSignup(link.queryText(u"orgId"_s), link.queryText(u"contactId"_s),
                                                  link.queryText(u"time"_s), link.queryText(u"key"_s), region);
    };
    co_return co_await makeRequest(std::move(request));
}

bool LoginProvider::isCompanyCodeDeepLink(const platform::AppLink& link)
{
    // The login:: prefix selects the namespace function; the bare name would find this member and
    // recurse without end.
    return login::isCompanyCodeDeepLink(link);
}

bool LoginProvider::isValidDeviceRegistrationUri(const platform::AppLink& link)
{
    return login::isValidDeviceRegistrationUri(link);
}

QCoro::Task<AuthorizationState> SSOLoginProvider::ssoLogin(QString ssoCredential)
{
    const Ref ref = m_ref;
    std::function<QCoro::Task<rest::QLAuthorizationDto>()> request = [ref,
                                                                      ssoCredential]() -> QCoro::Task<rest::QLAuthorizationDto> {
        const auto repository = ref.read(data::userRepositoryProvider);
        co_return co_await repository->ssoLogin(ssoCredential);
    };
    const AuthorizationState state = co_await makeRequest(std::move(request));
    // Runs for success and failure states alike, and only after the request, so this path does not
    // clear the flag while the request is still going.
    ref.notifier(device_management::isAutoLoginInProcessProvider)->finish();
    co_return state;
}

const NotifierProvider<LoginProvider> loginProvider("loginProvider",
                                                    [](Ref& ref) { return std::make_shared<LoginProvider>(ref); });

const NotifierProvider<SSOLoginProvider> ssoLoginProvider("ssoLoginProvider",
                                                          [](Ref& ref) { return std::make_shared<SSOLoginProvider>(ref); });

namespace {

QCoro::Task<void> runSignup(std::shared_ptr<LoginProvider> notifier, platform::AppLink link)
{
    // The task holds the notifier until the attempt ends; its state is published while it is mounted.
    co_await notifier->parseParametersAndLogin(std::move(link));
}

} // namespace

const NotifierProviderFamily<LoginProvider, platform::AppLink> autoSignupProvider(
    "autoSignupProvider",
    [](Ref& ref, const platform::AppLink& link) {
        auto notifier = std::make_shared<LoginProvider>(ref);
        // QCoro tasks start at once, so the link check already runs here, before the notifier is
        // returned.
        spawn(runSignup(notifier, link));
        return notifier;
    },
    Lifetime::AutoDispose);

} // namespace ql::login
