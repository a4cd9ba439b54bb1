/*
 * Runs the sign-up behind a registration link and moves the app on when it ends. setUri subscribes
 * to the link's provider, whose states arrive in shown; each is stored, signalled and passed to a
 * spawned react coroutine. react is static and holds its own copies, so it can outlast the page.
 */
#include "ui/mobile/login/device_registration_state.h"

#include "core/error_handling/exception_handler.h"
#include "core/http_client/session_manager.h"
#include "core/http_client/session_providers.h"
#include "kernel/async/spawn.h"
#include "kernel/clock.h"
#include "kernel/clock_provider.h"
#include "kernel/qml_setup.h"
#include "router/app_router.h"
#include "router/router_providers.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace ql::login {

DeviceRegistrationState::DeviceRegistrationState(QObject* parent) : DeviceRegistrationState(requireQmlProviderContainer(), parent)
{
}

DeviceRegistrationState::DeviceRegistrationState(ProviderContainer& container, QObject* parent)
    : QObject(parent), m_container(&container)
{
}

DeviceRegistrationState::~DeviceRegistrationState()
{
    *m_alive = false;
}

void DeviceRegistrationState::setUri(const QUrl& uri)
{
    // The first link that parses is kept, and later ones are ignored. One that does not parse
    // leaves m_signup inactive, so another can still follow.
    if (m_signup.active() || uri.isEmpty())
        return;
    m_uri = uri;
    Q_EMIT uriChanged();
    const std::optional<platform::AppLink> link = platform::AppLink::parse(uri.toString(QUrl::FullyEncoded));
    if (!link)
        return;
    // Watching the link's member starts its sign-up; it is disposed when this page goes.
    m_signup = m_container->listen(
        autoSignupProvider(*link), [this](const auto&, const AuthorizationState& next) { shown(next); }, true);
}

void DeviceRegistrationState::shown(const AuthorizationState& state)
{
    m_state = state;
    Q_EMIT stateChanged();
    spawn(react(m_alive, m_container, state));
}

QCoro::Task<void> DeviceRegistrationState::react(std::shared_ptr<bool> alive, ProviderContainer* container,
                                                 AuthorizationState state)
{
    Clock* clock = container->read(clockProvider);
    co_await clock->sleep(100ms);
    // Only a success or a failure navigates. The page may have gone during the sleep, and then the
    // route is no longer its to change.
    if (!*alive || state.isLoading() || state.isIdle())
        co_return;
    const auto router = container->read(router::appRouterProvider);
    if (state.isSuccess()) {
        co_await router->go(u"/home"_s);
        co_return;
    }
    co_await container->read(exceptionHandlerProvider)->tell(state.failure().error, u"Login"_s);
    // The page can also go while the error is being told; without this second test the pop could
    // remove some other screen.
    if (!*alive)
        co_return;
    const auto session = container->read(session::sessionManagerChangeNotifierProvider);
    if (session->isLoggedIn())
        co_await router->pop();
    else
        co_await router->go(u"/companyCode"_s);
}

} // namespace ql::login
