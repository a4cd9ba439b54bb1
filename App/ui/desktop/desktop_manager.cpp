#include "ui/desktop/desktop_manager.h"

#include "kernel/async/spawn.h"
#include "kernel/providers/provider_container.h"
#include "platform/window_manager/window_manager.h"

using namespace Qt::StringLiterals;

namespace ql::desktop {

QString toString(TrayNavigationType type)
{
    switch (type) {
    case TrayNavigationType::home:
        return u"TrayNavigationType.home"_s;
    case TrayNavigationType::about:
        return u"TrayNavigationType.about"_s;
    case TrayNavigationType::support:
        return u"TrayNavigationType.support"_s;
    }
    return {};
}

DesktopManager::DesktopManager(Ref ref)
    : m_ref(std::move(ref)), m_window(m_ref.read(platform::windowManagerProvider))
{
    spawn(configure());
}

DesktopManager::~DesktopManager()
{
    *m_alive = false;
}

QCoro::Task<void> DesktopManager::configure()
{
    if (m_configurationDone)
        co_return;
    co_await m_configuration.run([this] { return runConfiguration(); });
}

QCoro::Task<void> DesktopManager::runConfiguration()
{
    auto alive = m_alive;
    const std::shared_ptr<platform::WindowManager> window = m_window;
    co_await window->waitUntilReady();
    if (!*alive)
        co_return;
    window->hide();
    m_configured = true;
    // Closing only hides: the app lives on in the tray.
    window->setPreventClose([window] { window->hide(); });
    m_configurationDone = true;
    if (auto request = std::exchange(m_deferred, std::nullopt))
        showNow(*request);
}

void DesktopManager::show(bool fromTray, TrayNavigationType type)
{
    const Request request{fromTray, type};
    if (!m_configured) {
        m_deferred = request;
        return;
    }
    showNow(request);
}

void DesktopManager::showNow(Request request)
{
    m_window->show();
    m_window->focus();
    if (m_navigate)
        m_navigate(request.fromTray, request.type);
}

const Provider<std::shared_ptr<DesktopManager>> desktopManagerProvider(
    "desktopManagerProvider", [](Ref& ref) { return std::make_shared<DesktopManager>(ref); });

} // namespace ql::desktop
