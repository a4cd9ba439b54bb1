/*
 * Backs a settings page that shows a version text and opens two legal pages. Construction starts
 * an asynchronous read of the package information, and its callback fills the version and emits
 * the change signal. Each open method pairs a localized title with a hosts key and goes through
 * one shared helper.
 */
#include "ui/mobile/settings/about_page_state.h"

#include "core/providers/app_providers.h"
#include "kernel/async/spawn.h"
#include "kernel/hosts_config.h"
#include "kernel/qml_setup.h"
#include "ql_localization/localization.h"
#include "ql_logging/log.h"
#include "ql_ui_toolkit/open_uri_handler.h"
#include "router/router_providers.h"
#include "ui/mobile/settings/settings_rows.h"

using namespace Qt::StringLiterals;

namespace ql::settings {

namespace {
const QString kAboutTag = u"AboutPage"_s;
}

AboutPageState::AboutPageState(QObject* parent) : QObject(parent), m_container(qmlProviderContainer())
{
    load();
}

AboutPageState::AboutPageState(ProviderContainer& container, QObject* parent) : QObject(parent), m_container(&container)
{
    load();
}

void AboutPageState::load()
{
    // Without a container the version stays empty and the open methods return early.
    if (!m_container)
        return;
    spawn(this, m_container->future(packageInfoProvider), [this](PackageInfo info) {
        m_version = versionText(info);
        Q_EMIT changed();
    });
}

QString AboutPageState::legalPageAddress(const QString& member)
{
    return HostsConfig::instance().text({member});
}

void AboutPageState::openTerms()
{
    openLegalPage(Localization::current().termsTitle(), u"termsOfUse"_s);
}

void AboutPageState::openPrivacy()
{
    openLegalPage(Localization::current().privacyTitle(), u"privacyPolicy"_s);
}

void AboutPageState::openLegalPage(const QString& title, const QString& member)
{
    if (!m_container)
        return;
    try {
        const QString address = legalPageAddress(member);
        // A missing address is logged and ends the tap here, so the opener is not called with an
        // empty one.
        if (address.isEmpty()) {
            Log::w(kAboutTag, u"The hosts file names no address for "_s + member);
            return;
        }
        m_container->read(router::openUriProvider)->open(title, address);
    } catch (...) {
        // The failure is logged here rather than thrown on into the QML caller.
        Log::e(kAboutTag, u"Cannot open "_s + member, std::current_exception());
    }
}

} // namespace ql::settings
