/*
 * Holds what the support page shows and starts the work behind its controls. Initial values come
 * from the managed configuration and the session; later changes arrive through the settings
 * subscription or the page's own calls. Slow work is spawned, so the invokable methods return
 * without waiting for it. Without a container the object keeps its defaults, and the calls that
 * need one do nothing.
 */
#include "ui/mobile/support/support_page_state.h"

#include "core/device_management/device_management_providers.h"
#include "core/http_client/session_providers.h"
#include "kernel/async/spawn.h"
#include "kernel/qml_setup.h"
#include "ql_logging/log.h"
#include "ql_ui_toolkit/url_launcher.h"
#include "ui/mobile/support/support_actions.h"

#include <QUrl>

using namespace Qt::StringLiterals;

namespace ql::support {

namespace {

// Converts every failure into an empty string, so shareLogFiles gets an answer on both outcomes
// and can clear its progress flag.
QCoro::Task<QString> zipLogFiles(ProviderContainer* container)
{
    try {
        co_return co_await writeLogBundle(container);
    } catch (...) {
        Log::e(u"Failed to zip log files"_s, u"The log bundle was not written"_s, std::current_exception());
        co_return QString();
    }
}

} // namespace

SupportPageState::SupportPageState(QObject* parent) : SupportPageState(qmlProviderContainer(), parent) {}

SupportPageState::SupportPageState(ProviderContainer* container, QObject* parent) : QObject(parent), m_container(container)
{
    if (!m_container)
        return;
    const auto managed = m_container->read(device_management::deviceManagementProvider);
    // An absent managed value counts as false, which leaves the row visible.
    m_verboseRowVisible = !managed->getBooleanValue(u"forceDebugLogging"_s).value_or(false);
    const auto session = m_container->read(session::sessionManagerProvider);
    // The session may not be ready yet; the switch then starts as off.
    if (session.hasValue() && session.value())
        m_verboseLogging = session.value()->getVerboseLoggingEnabled();
    m_advanced = m_container->listen(
        session::getAdvancedSettingsProvider, [this](const auto&, const auto&) { readAdvancedSettings(); }, true);
}

void SupportPageState::readAdvancedSettings()
{
    const auto value = m_container->read(session::getAdvancedSettingsProvider);
    // Settings without a value, for instance while still loading, count as disabled.
    const bool enabled = value.hasValue() && value.value().enabled;
    if (enabled == m_advancedEnabled)
        return;
    m_advancedEnabled = enabled;
    emit advancedEnabledChanged();
}

void SupportPageState::setVerboseLogging(bool enabled)
{
    if (!m_container)
        return;
    if (enabled != m_verboseLogging) {
        m_verboseLogging = enabled;
        emit verboseLoggingChanged();
    }
    // Done even when the shown value is unchanged, because that value is not refreshed from the
    // session after construction and may differ from the stored flag.
    spawn(enableVerboseLogging(m_container, enabled));
}

void SupportPageState::toggleAdvancedSettings()
{
    if (m_container)
        spawn(support::toggleAdvancedSettings(m_container));
}

void SupportPageState::shareLogFiles()
{
    // A second request during a running bundle is dropped, not queued.
    if (!m_container || m_zipping)
        return;
    setZipping(true);
    spawn(this, zipLogFiles(m_container), [this](const QString& folder) {
        setZipping(false);
        if (!folder.isEmpty())
            emit logFilesZipped(folder);
    });
}

void SupportPageState::openFolder(const QString& folder)
{
    // From the local path, so that an absolute path keeps three slashes, not four.
    ui::UrlLauncher::instance().launch(QUrl::fromLocalFile(folder));
}

void SupportPageState::beginConnectionTest()
{
    // The count rises even when the call returns early. For begin, begin, end, end it goes 1, 2,
    // 1, 0, and only the first and last calls touch the logging.
    if (!m_container || m_openTests++ > 0)
        return;
    const auto session = m_container->read(session::sessionManagerProvider);
    // Taken from the session and not from m_verboseLogging, and false when no session is ready.
    m_rememberedVerbose = session.hasValue() && session.value() && session.value()->getVerboseLoggingEnabled();
    spawn(enableVerboseLogging(m_container, true));
}

void SupportPageState::endConnectionTest()
{
    // The zero check comes before the decrement, so an end without a begin cannot make the count
    // negative.
    if (!m_container || m_openTests == 0 || --m_openTests > 0)
        return;
    spawn(enableVerboseLogging(m_container, m_rememberedVerbose));
}

void SupportPageState::setZipping(bool zipping)
{
    if (zipping == m_zipping)
        return;
    m_zipping = zipping;
    emit zippingChanged();
}

} // namespace ql::support
