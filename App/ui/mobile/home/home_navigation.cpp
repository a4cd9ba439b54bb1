/*
 * Carries a chosen navigation entry through to the router and the tab state, and mirrors the
 * resulting state to QML. A choice runs as a coroutine that writes providers, never the mirror's
 * own fields. Those writes come back through the subscriptions, where one update recomputes four
 * values and signals once if any differs. The layout questions are passed on to the free functions
 * of the navigation rules.
 */
#include "ui/mobile/home/home_navigation.h"

#include "core/http_client/session_providers.h"
#include "kernel/async/spawn.h"
#include "kernel/providers/screen_ref.h"
#include "kernel/qml_setup.h"
#include "router/navigation_state.h"
#include "router/router_providers.h"
#include "ui/mobile/home/home_state.h"
#include "ui/mobile/home/navigation_rules.h"
#include "ui/mobile/safety/safety_navigation.h"

using namespace Qt::StringLiterals;

namespace ql::home {

QCoro::Task<void> handleNavigation(Ref ref, int index)
{
    // Both are cleared before the SOS branch, so choosing SOS also drops the selected message
    // while the tab stays as it was.
    ref.notifier(navigation::alertReturnProvider)->setState(std::nullopt);
    ref.notifier(navigation::messageIdProvider)->setState(std::nullopt);
    if (index == kSosIndex) {
        co_await safety::clickSystemSOS(ref);
        co_return;
    }
    const auto router = ref.read(router::appRouterProvider);
    if (router->location() != u"/home"_s)
        co_await router->go(u"/home"_s);
    const auto tab = ref.notifier(navigation::homeTabProvider);
    // Compared before the tab is written: with tab 1 held and 1 chosen the flag flips, say from
    // false to true, while going from 0 to 1 leaves it alone. The flag's value means nothing, only
    // its change does.
    if (tab->state() == 1 && index == 1) {
        const auto scrollToTop = ref.notifier(navigation::scrollToTopProvider);
        scrollToTop->setState(!scrollToTop->state());
    }
    tab->setState(index);
}

HomeNavigation::HomeNavigation(ProviderContainer& container, QObject* parent) : QObject(parent), m_container(container)
{
    auto changedAny = [this](const auto&, const auto&) { update(); };
    m_subscriptions.push_back(container.listen(navigation::homeTabProvider, changedAny));
    m_subscriptions.push_back(container.listen(sessionOrgSettingsProvider, changedAny));
    m_subscriptions.push_back(container.listen(session::sessionManagerChangeNotifierProvider, changedAny));
    m_subscriptions.push_back(container.listen(navigation::messageIdProvider, changedAny));
    m_subscriptions.push_back(container.listen(router::currentRouteProvider, changedAny));
    // Fills the fields from the providers' present values, so the getters do not depend on a later
    // change.
    update();
}

HomeNavigation::~HomeNavigation()
{
    // Only the registered instance empties the slot; one that has since taken its place stays
    // registered.
    if (QmlSingletonInstance<HomeNavigation>::get() == this)
        QmlSingletonInstance<HomeNavigation>::set(nullptr);
}

void HomeNavigation::update()
{
    const auto session = m_container.read(session::sessionManagerChangeNotifierProvider);
    const int tab = m_container.read(navigation::homeTabProvider);
    const bool sos = isSosAllowed(m_container.read(sessionOrgSettingsProvider));
    const bool side = showsSideNavigation(m_container.read(router::currentRouteProvider), session->currentAccount().has_value());
    const bool selected = m_container.read(navigation::messageIdProvider).has_value();
    if (tab == m_selectedTab && sos == m_sosAllowed && side == m_sideNavigationAllowed && selected == m_messageSelected)
        return;
    // All four are stored before the single signal, so a handler that reads several properties
    // sees one consistent set.
    m_selectedTab = tab;
    m_sosAllowed = sos;
    m_sideNavigationAllowed = side;
    m_messageSelected = selected;
    Q_EMIT changed();
}

int HomeNavigation::sideNavigationForm(qreal maxWidth) const
{
    return static_cast<int>(home::sideNavigationForm(maxWidth));
}

bool HomeNavigation::showsBottomBar(qreal windowWidth, bool messageSelected) const
{
    return home::showsBottomBar(windowWidth, messageSelected);
}

void HomeNavigation::select(int index)
{
    // QML does not wait for the navigation: the task is spawned and outlasts this call when it has
    // to suspend.
    spawn(handleNavigation(m_container.read(screenRefProvider), index));
}

void HomeNavigation::setInstance(HomeNavigation* instance)
{
    QmlSingletonInstance<HomeNavigation>::set(instance);
}

HomeNavigation* HomeNavigation::instance()
{
    return QmlSingletonInstance<HomeNavigation>::get();
}

HomeNavigation* HomeNavigation::create(QQmlEngine*, QJSEngine*)
{
    return QmlSingletonInstance<HomeNavigation>::forQml();
}

} // namespace ql::home
