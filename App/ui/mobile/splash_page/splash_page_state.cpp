/*
 * Decides which page follows the splash page and carries that out through a set of replaceable
 * functions, the steps. SplashPageState starts a decision after the first frame and again when the
 * app moves between background and foreground with the splash page on top; decideStart() then runs
 * as a coroutine on its own copy of the steps. The live steps read the providers at the moment
 * they are called, so an answer can differ between two calls within one decision.
 */
#include "ui/mobile/splash_page/splash_page_state.h"

#include "core/device_management/device_management_providers.h"
#include "core/http_client/session_providers.h"
#include "core/location/location_services.h"
#include "kernel/async/spawn.h"
#include "kernel/providers/provider_container.h"
#include "kernel/qml_setup.h"
#include "platform/app_links/app_links.h"
#include "ql_analytics/ql_analytics.h"
#include "ql_logging/log.h"
#include "router/app_router.h"
#include "router/route_table.h"
#include "router/router_providers.h"

using namespace Qt::StringLiterals;

namespace ql::splash {

namespace {

const QString kTag = u"SplashPage"_s;
const QString kHome = u"/home"_s;
const QString kCompanyCode = u"/companyCode"_s;
const QString kDeviceRegistration = u"/device_registration"_s;

// The coroutines that use a Ref are free functions taking it by value, which puts a copy in the
// coroutine frame. Written as capturing lambdas, they would read captures from the lambda object,
// which may be gone after a suspension.
QCoro::Task<void> restartTracking(Ref ref)
{
    const auto manager = ref.read(location::backgroundLocationManagerProvider);
    co_await manager->configure(true);
}

QCoro::Task<std::optional<platform::AppLink>> readInitialLink(Ref ref)
{
    const std::shared_ptr<platform::AppLinks> links = ref.read(platform::appLinksProvider);
    co_return co_await links->getInitialLink();
}

QCoro::Task<void> goTo(Ref ref, QString location, QVariant extra)
{
    const auto router = ref.read(router::appRouterProvider);
    co_await router->go(std::move(location), std::move(extra));
}

QCoro::Task<void> pushTo(Ref ref, QString location, QVariant extra)
{
    const auto router = ref.read(router::appRouterProvider);
    co_await router->push(std::move(location), std::move(extra));
}

// Without a container the steps are all empty functions; decide() recognises this by the empty
// isLoggedIn and starts nothing.
SplashSteps stepsOfContainer()
{
    ProviderContainer* container = qmlProviderContainer();
    return container ? container->read(splashStepsProvider) : SplashSteps {};
}

} // namespace

bool isInForeground(std::optional<AppLifecycleState> lastState)
{
    return !lastState || *lastState == AppLifecycleState::resumed;
}

// The steps are copied into the frame, so the decision does not depend on the page's member while
// it waits. Apart from afterInitialUrlSet, the steps called here are not tested first, and calling
// an empty std::function throws.
QCoro::Task<void> decideStart(SplashSteps steps, bool inForeground)
{
    // In the background neither the start link nor the managed code is read, and the post-routing
    // step is not run.
    if (!inForeground) {
        if (steps.isLoggedIn()) {
            co_await steps.restartBackgroundLocation();
            co_await steps.go(kHome, QVariant());
        } else {
            Log::w(kTag, u"*** Should not happen to be logged out in background splash page"_s);
        }
        co_return;
    }
    const bool loggedIn = steps.isLoggedIn();
    Log::d(kTag, u"sessionManger.isLoggedin() = "_s + (loggedIn ? u"true"_s : u"false"_s));
    if (loggedIn) {
        co_await steps.go(kHome, QVariant());
        // A restored session starts in the tray; with no tray to return to, its window shows.
        if (steps.afterInitialUrlSet)
            steps.afterInitialUrlSet();
        co_return;
    }
    std::optional<platform::AppLink> link;
    // A link that cannot be read counts as no link, so a signed-out start still reaches a page
    // instead of ending on the splash page.
    try {
        link = co_await steps.initialLink();
        // Secret query values are masked in the link's text form.
        Log::d(kTag, u"_handleInitialUri got uri: "_s + (link ? link->toString() : u"null"_s));
    } catch (...) {
        Log::e(kTag, u"error with getInitialUri()"_s, std::current_exception());
        link.reset();
    }
    // Plain locals for the awaited calls: GCC miscompiles temporaries of conditionals inside co_await.
    const QString managedCode = steps.managedOrgCode().trimmed();
    QString location = kCompanyCode;
    QVariant extra;
    bool push = false;
    // The first match wins. A managed code together with a registration link leads to code entry
    // with the managed code, and the link is not used. A code of spaces alone was trimmed to empty
    // and counts as none.
    if (!managedCode.isEmpty()) {
        steps.logEvent(u"OrgCodeSplashScreen"_s);
        extra = router::companyCodeExtra(managedCode);
    } else if (link && router::isDeviceRegistrationLink(*link)) {
        // Pushed, not gone to, so the splash page stays beneath the registration page.
        location = kDeviceRegistration;
        extra = link->url();
        push = true;
    } else if (steps.isLoggedIn()) {
        // The session is asked a second time because a sign-in may have completed while the link
        // was awaited. This comes before the plain link, whose text is then dropped.
        location = kHome;
    } else if (link) {
        // A link of any other kind goes to code entry as text; with no link, extra stays an
        // invalid QVariant.
        extra = link->text();
    }
    if (push)
        co_await steps.push(location, extra);
    else
        co_await steps.go(location, extra);
    if (steps.afterInitialUrlSet)
        steps.afterInitialUrlSet();
}

SplashSteps liveSplashSteps(Ref ref)
{
    SplashSteps steps;
    // A session that holds no value yet, or a null one, counts as signed out.
    steps.isLoggedIn = [ref] {
        const auto session = ref.read(session::sessionManagerProvider);
        return session.hasValue() && session.value() && session.value()->isLoggedIn();
    };
    steps.restartBackgroundLocation = [ref] { return restartTracking(ref); };
    steps.initialLink = [ref] { return readInitialLink(ref); };
    steps.managedOrgCode = [ref] { return ref.read(device_management::deviceManagementOrgCodeProvider); };
    // Spawned and not awaited, so routing does not wait for the event to be logged.
    steps.logEvent = [](QString name) { spawn(QLAnalytics::logEvent(std::move(name))); };
    steps.go = [ref](QString location, QVariant extra) { return goTo(ref, std::move(location), std::move(extra)); };
    steps.push = [ref](QString location, QVariant extra) { return pushTo(ref, std::move(location), std::move(extra)); };
    steps.location = [ref] { return ref.read(router::appRouterProvider)->location(); };
    return steps;
}

const Provider<SplashSteps> splashStepsProvider("splashStepsProvider", [](Ref& ref) { return liveSplashSteps(ref); });

SplashPageState::SplashPageState(QObject* parent) : SplashPageState(stepsOfContainer(), parent) {}

SplashPageState::SplashPageState(SplashSteps steps, QObject* parent) : QObject(parent), m_steps(std::move(steps))
{
    connect(&LifecycleStateChanges::instance(), &LifecycleStateChanges::changed, this, &SplashPageState::lifecycleChanged);
}

// Only the first call decides. Until then lifecycleChanged() ignores changes, since this call
// reads the current state itself.
void SplashPageState::built()
{
    if (m_built)
        return;
    m_built = true;
    decide(isInForeground(lastLifecycleState()));
}

// Compares the foreground answer, not the state, so a move between two states other than resumed
// starts nothing. For a signed-out start in the background, built() stores false; when resumed
// arrives the answer is true, and a second decision runs with the foreground rules.
void SplashPageState::lifecycleChanged()
{
    const bool foreground = isInForeground(lastLifecycleState());
    if (!m_built || foreground == m_lastForeground)
        return;
    // Only while the splash page is on top: a registration screen pushed over it keeps its place.
    if (m_steps.location && m_steps.location() != u"/"_s) {
        // The answer is stored even though nothing is decided, so that the next change is compared
        // with the latest state and not with the one at the last decision.
        m_lastForeground = foreground;
        return;
    }
    decide(foreground);
}

void SplashPageState::decide(bool inForeground)
{
    // Stored before the early return, so the comparison in lifecycleChanged() also holds when the
    // page has no steps.
    m_lastForeground = inForeground;
    if (!m_steps.isLoggedIn)
        return; // no app around the page (a page shown on its own)
    ++m_decisions;
    spawn(decideStart(m_steps, inForeground));
}

} // namespace ql::splash
