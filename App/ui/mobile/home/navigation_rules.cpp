#include "ui/mobile/home/navigation_rules.h"

#include "domain/entities/safety_switches.h"

using namespace Qt::StringLiterals;

namespace ql::home {

SideNavigationForm sideNavigationForm(qreal maxWidth)
{
    if (maxWidth < kRailMinWidth)
        return SideNavigationForm::None;
    return maxWidth < kDrawerMinWidth ? SideNavigationForm::Rail : SideNavigationForm::Drawer;
}

bool showsSideNavigation(const QString& location, bool hasCurrentAccount)
{
    if (!hasCurrentAccount)
        return false;
    // The exact routes are compared by path; a query does not make them other pages.
    const QString path = location.section(u'?', 0, 0);
    if (path == u"/"_s || path == u"/companyCode"_s || path == u"/device_registration"_s)
        return false;
    for (const QString& prefix : {u"/emergency"_s, u"/quilloraneLogin"_s, u"/ssoLogin"_s})
        if (location.startsWith(prefix))
            return false;
    return true;
}

bool showsBottomBar(qreal windowWidth, bool messageSelected)
{
    return !messageSelected && windowWidth < kRailMinWidth;
}

bool isSosAllowed(const std::optional<rest::QLOrganizationSettingsDto>& settings)
{
    const rest::QLAccountSafetySettings* account = safety::firstAccountSafetySettings(settings);
    return account && settings->organizationSafetySetting->enableSafetyFeature && account->useSos;
}

} // namespace ql::home
