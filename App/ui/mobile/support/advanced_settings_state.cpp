/*
 * Feeds the advanced support page from two listened providers, the stored settings and the demo
 * alert, and passes the user's actions on to coroutines. The read methods copy provider values
 * into members and emit the shared signal. Switching fast polling changes the view first and the
 * stored setting afterwards, and the listener later brings the two together.
 */
#include "ui/mobile/support/advanced_settings_state.h"

#include "core/http_client/session_providers.h"
#include "kernel/async/spawn.h"
#include "kernel/qml_setup.h"
#include "kernel/random_source.h"
#include "ui/mobile/alert/message_polling.h"
#include "ui/mobile/support/demo_alerts.h"

namespace ql::support {

// The order matters: the setting is stored before the poller restarts, as a poller started earlier
// would take the old interval. The first field is true in both cases, so turning fast polling off
// leaves the advanced settings enabled. The container is a plain pointer and must outlive the
// coroutine.
QCoro::Task<void> setFastPolling(ProviderContainer* container, bool enabled)
{
    const auto session = co_await container->future(session::sessionManagerProvider);
    co_await session->setAdvancedSettings(session::AdvancedSettings {true, enabled});
    const auto poller = container->read(alerts::messagePollingProvider);
    poller->stopPolling();
    poller->startPolling();
}

AdvancedSettingsState::AdvancedSettingsState(QObject* parent) : AdvancedSettingsState(qmlProviderContainer(), parent) {}

AdvancedSettingsState::AdvancedSettingsState(ProviderContainer* container, QObject* parent)
    : QObject(parent), m_container(container)
{
    // The page then stays at "loading" with both switches false, and the actions do nothing.
    if (!m_container)
        return;
    m_settings = m_container->listen(
        session::getAdvancedSettingsProvider, [this](const auto&, const auto&) { readSettings(); }, true);
    // Invalidated before listening, so that a result from an earlier visit is not taken for the
    // new fetch.
    m_container->invalidate(getDemoMessageProvider);
    m_demo = m_container->listen(
        getDemoMessageProvider, [this](const auto&, const auto&) { readDemo(); }, true);
}

void AdvancedSettingsState::readDemo()
{
    const auto value = m_container->read(getDemoMessageProvider);
    if (!value.hasValue())
        return; // loading, or a failed fetch: the progress row stays
    // This fills the outer optional, which says that a fetch has succeeded. The inner one may
    // still be empty, meaning there is no alert.
    m_demoMessage = value.value();
    emit changed();
}

QString AdvancedSettingsState::demoState() const
{
    if (!m_demoMessage)
        return QStringLiteral("loading");
    return *m_demoMessage ? QStringLiteral("ready") : QStringLiteral("none");
}

void AdvancedSettingsState::demoNotification()
{
    // Both optional levels must be filled before the double dereference; the same test guards the
    // other two demo actions.
    if (m_container && m_demoMessage && *m_demoMessage)
        spawn(support::demoNotification(m_container, **m_demoMessage, &RandomSource::system()));
}

void AdvancedSettingsState::demoPriority()
{
    // An alert without an id is opened with an empty string. The last argument is the only
    // difference from demoIttl().
    if (m_container && m_demoMessage && *m_demoMessage)
        spawn(demoOpen(m_container, (**m_demoMessage)->id.value_or(QString()), false));
}

void AdvancedSettingsState::demoIttl()
{
    if (m_container && m_demoMessage && *m_demoMessage)
        spawn(demoOpen(m_container, (**m_demoMessage)->id.value_or(QString()), true));
}

void AdvancedSettingsState::readSettings()
{
    const auto value = m_container->read(session::getAdvancedSettingsProvider);
    const bool enabled = value.hasValue() && value.value().enabled;
    const bool fast = value.hasValue() && value.value().fastPollingEnabled;
    // Stops a second signal when the stored value catches up: after setFastPolling(true) the
    // member is already true, so the listener's report of true changes nothing.
    if (enabled == m_enabled && fast == m_fastPolling)
        return;
    m_enabled = enabled;
    m_fastPolling = fast;
    emit changed();
}

void AdvancedSettingsState::setFastPolling(bool enabled)
{
    if (!m_container)
        return;
    // The switch moves at once, without waiting for the store. An unchanged value emits nothing
    // but is still stored below, which also restarts the poller.
    if (enabled != m_fastPolling) {
        m_fastPolling = enabled;
        emit changed();
    }
    spawn(support::setFastPolling(m_container, enabled));
}

} // namespace ql::support
