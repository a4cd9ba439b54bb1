/*
 * Holds a choice of environment and writes it to the session when confirmed. setSelected changes
 * only the local choice; confirm spawns applyEnvironment, which does the storing and then emits
 * confirmed.
 */
#include "ui/mobile/login/env_switch_state.h"

#include "core/http_client/session_providers.h"
#include "kernel/async/spawn.h"
#include "kernel/providers/provider_container.h"
#include "kernel/qml_setup.h"
#include "ql_rest_api/ql_dovrenna_api_config.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace ql::login {

namespace {

// Takes its own copy of the selection, so the writes go on if the page closes; the QPointer is
// then null and only the signal is dropped.
QCoro::Task<void> applyEnvironment(ProviderContainer* container, QString environment, QPointer<EnvSwitchState> state)
{
    // Waits for the session, where the constructor only looks at it, so a confirm made before it
    // is ready still applies.
    const auto session = co_await container->future(session::sessionManagerProvider);
    const auto config = container->notifier(rest::qLDovrennaApiConfigProvider);
    co_await session->setEnv(environment);
    co_await session->setDeviceRegion(rest::QLRegion::us);
    // Comes after both stored values, so an exception from either write leaves the API's region
    // unchanged.
    config->setRegion(rest::QLRegion::us);
    if (state)
        emit state->confirmed();
}

} // namespace

QStringList switchableEnvironments()
{
    return {u"Environment.dev3"_s, u"Environment.qa1"_s, u"Environment.prod"_s};
}

QString envSwitchExplanation(AppFlavor flavor)
{
    const QString environments = flavor == AppFlavor::dev ? u"Environment.dev3"_s : u"Environment.prod, Environment.qa1"_s;
    return u"You are currently on the "_s + name(flavor) + u" build. Push Notifications will only work with "_s + environments;
}

EnvSwitchState::EnvSwitchState(QObject* parent) : EnvSwitchState(qmlProviderContainer(), parent) {}

EnvSwitchState::EnvSwitchState(ProviderContainer* container, QObject* parent) : QObject(parent), m_container(container)
{
    if (!m_container)
        return;
    m_explanation = envSwitchExplanation(m_container->read(flavorProvider));
    const auto session = m_container->read(session::sessionManagerProvider);
    // Without a ready session the selection stays empty.
    if (session.hasValue() && session.value())
        m_selected = session.value()->getEnv();
}

void EnvSwitchState::setSelected(const QString& environment)
{
    if (environment == m_selected)
        return;
    m_selected = environment;
    emit selectedChanged();
}

void EnvSwitchState::confirm()
{
    if (!m_container)
        return;
    spawn(applyEnvironment(m_container, m_selected, this));
}

} // namespace ql::login
