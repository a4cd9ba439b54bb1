#include "app/app_shell.h"

#include "app/app_lifecycle.h"
#include "app/shell_rules.h"
#include "core/analytics/analytics.h"
#include "core/error_handling/exception_handler.h"
#include "core/http_client/session_providers.h"
#include "core/lifecycle/lifecycle_event_handler.h"
#include "core/location/location_services.h"
#include "core/providers/app_providers.h"
#include "core/services/firebase_messaging_service.h"
#include "core/services/local_notification_service.h"
#include "core/services/notification_tap_handler.h"
#include "kernel/async/spawn.h"
#include "kernel/clock.h"
#include "kernel/private_files.h"
#include "kernel/providers/screen_ref.h"
#include "kernel/qml_setup.h"
#include "platform/color_scheme/color_scheme_provider.h"
#include "platform/color_scheme/color_scheme_source.h"
#include "platform/window_manager/window_manager.h"
#include "ql_localization/language.h"
#include "ql_localization/language_store.h"
#include "ql_localization/localization.h"
#include "ql_logging/desktop_log_filter.h"
#include "ql_rest_api/http/ql_interceptor.h"
#include "ql_secure_messaging/l10n/chat_localization.h"
#include "ql_secure_messaging/ql_secure_messaging.h"
#include "ql_secure_messaging/routing/ql_secure_messaging_routes.h"
#include "ql_secure_messaging/theme/ql_chat_theme.h"
#include "ql_secure_messaging/theme/ql_chat_theme_object.h"
#include "ql_ui_toolkit/message_bar.h"
#include "ql_ui_toolkit/theme_mode_storage.h"
#include "ql_ui_toolkit/theme_providers.h"
#include "ql_ui_toolkit/toast.h"
#include "router/app_router.h"
#include "router/router_providers.h"
#include "router/screen_analytics_observer.h"
#include "startup/app_startup.h"
#include "startup/desktop_overrides.h"
#include "startup/error_handlers.h"
#include "startup/open_message_handler.h"
#include "startup/session_wiring.h"
#include "startup/startup_screen_state.h"
#include "startup/startup_steps.h"
#include "ui/desktop/desktop_manager.h"
#include "ui/mobile/alert/message_polling.h"
#include "ui/mobile/home/home_navigation.h"
#include "ui/mobile/home/home_notifier.h"
#include "ui/mobile/safety/safety_dialogs.h"
#include "ui/mobile/splash_page/splash_page_state.h"

#include <QColor>

namespace ql::app {

namespace {

/// The chat facade as a lifecycle observer: resubscribes on resume, unsubscribes on pause.
class ChatLifecycleObserver final : public AppLifecycleObserver {
public:
    explicit ChatLifecycleObserver(std::shared_ptr<sm::QLSecureMessaging> facade) : m_facade(std::move(facade)) {}
    QCoro::Task<void> didChangeAppLifecycleState(AppLifecycleState state) override
    {
        const std::shared_ptr<sm::QLSecureMessaging> facade = m_facade;
        co_await facade->didChangeAppLifecycleState(state);
    }

private:
    std::shared_ptr<sm::QLSecureMessaging> m_facade;
};

/// The app's own lifecycle handler as one of the observers.
class HandlerLifecycleObserver final : public AppLifecycleObserver {
public:
    explicit HandlerLifecycleObserver(std::shared_ptr<LifecycleEventHandler> handler) : m_handler(std::move(handler)) {}
    QCoro::Task<void> didChangeAppLifecycleState(AppLifecycleState state) override
    {
        const std::shared_ptr<LifecycleEventHandler> handler = m_handler;
        co_await handler->didChangeAppLifecycleState(state);
    }

private:
    std::shared_ptr<LifecycleEventHandler> m_handler;
};

QCoro::Task<void> updateHomeProperties(Ref ref)
{
    const auto notifier = ref.notifier(home::homeNotifierProvider);
    co_await notifier->updateProperties();
}

QCoro::Task<void> trackerResume(Ref ref)
{
    const auto tracker = ref.read(location::locationTrackerProvider);
    co_await tracker->onAppResume();
}

QCoro::Task<void> checkLaunchDetails(Ref ref)
{
    const auto handler = ref.read(sm::qlSecureMessagingPushNotificationHandler);
    co_await handler->checkLocalNotificationAppLaunchDetails();
}

std::vector<Override> containerOverrides(AppShell::Options& options)
{
    DesktopUrlSchemeRegistrar registrar;
    std::vector<Override> overrides = configureDesktopPlatformOverrides(options.flavor, registrar);
    // Analytics' crash-report keys go to the day file's crash-report service, as the loggers' reports do.
    overrides.push_back(
        crashReportServiceProvider.overrideWith([](Ref& ref) { return ref.read(dayFileCrashReportServiceProvider); }));
    // The screen-view observer first among the router's observers.
    overrides.push_back(router::screenObserversProvider.overrideWith([](Ref& ref) {
        return std::vector<std::shared_ptr<router::RouterObserver>> {ref.read(router::qlScreenAnalyticsObserverProvider)};
    }));
    overrides.push_back(resumeStepsProvider.overrideWith([](Ref& ref) {
        ResumeSteps steps;
        steps.isLoggedIn = [ref] {
            const auto session = ref.read(session::sessionManagerProvider);
            return session.hasValue() && session.value() && session.value()->isLoggedIn();
        };
        steps.updateHomeProperties = [ref] { return updateHomeProperties(ref); };
        steps.onAppResume = [ref] { return trackerResume(ref); };
        steps.checkLocalNotificationAppLaunchDetails = [ref] { return checkLaunchDetails(ref); };
        return steps;
    }));
    // The splash page's decision ends with the window rule of the start.
    overrides.push_back(splash::splashStepsProvider.overrideWith([](Ref& ref) {
        splash::SplashSteps steps = splash::liveSplashSteps(ref);
        steps.afterInitialUrlSet = [ref] { afterInitialUrlSet(ref); };
        return steps;
    }));
    if (options.window)
        overrides.push_back(platform::windowManagerProvider.overrideWithValue(options.window));
    // Later overrides (tests') replace earlier ones of the same provider.
    for (Override& extra : options.overrides)
        overrides.push_back(std::move(extra));
    return overrides;
}

} // namespace

struct AppShell::Parts {
    explicit Parts(AppShell::Options& options)
        : startLanguage(startLanguageStore)
        , localization(startLanguage, options.systemLocales)
        , startThemeStorage(startThemeStore)
        , themeModes(startThemeStorage)
    {
    }

    // The start-up screen: the system's language and the dark theme; the shell hands both over to the
    // session's storage.
    MemoryLanguageStore startLanguageStore;
    Language startLanguage;
    Localization localization;
    ui::MemoryThemeStore startThemeStore;
    ui::ThemeModeStorage startThemeStorage;
    ui::ThemeModeProvider themeModes;
    std::shared_ptr<platform::ColorSchemeSource> colorScheme;
    std::unique_ptr<ui::ThemeProvider> theme;
    std::unique_ptr<StartupScreenState> startup;
    std::shared_ptr<platform::WindowManager> window;

    std::shared_ptr<session::SessionManager> session;
    std::shared_ptr<session::LanguageNotifier> language;
    std::unique_ptr<ChatLocalization> chatLocalization;
    std::unique_ptr<sm::QLChatThemeObject> chatTheme;
    std::shared_ptr<router::AppRouter> router;
    std::unique_ptr<home::HomeNavigation> homeNavigation;
    std::unique_ptr<AppLifecycleObservers> lifecycle;
    std::shared_ptr<AppLifecycleObserver> chatObserver;
    std::shared_ptr<AppLifecycleObserver> handlerObserver;
    Subscription accountSubscription;
    std::unique_ptr<alerts::InboxPollingWhileSignedIn> polling;
    QMetaObject::Connection notificationTaps;
    QMetaObject::Connection chatTapsToFront;
    QMetaObject::Connection safetyDialogsOnSignOut;
    Subscription languageSubscription;
    Subscription sessionSubscription;
    bool effectRun = false;
};

AppShell::AppShell(Options options, QObject* parent) : QObject(parent), m(std::make_unique<Parts>(options))
{
    auto config = std::make_shared<StartupConfig>();
    if (options.attempt)
        config->attempt = options.attempt;
    else
        config->attempt = [](Ref ref) { return startupAttempt(std::move(ref)); };
    if (options.clock)
        config->clock = *options.clock;
    std::vector<Override> overrides {startupConfigProvider.overrideWithValue(config)};
    for (Override& next : containerOverrides(options))
        overrides.push_back(std::move(next));
    m_container = std::make_unique<ProviderContainer>(std::move(overrides));
    setQmlProviderContainer(m_container.get());
    // A discarded task's services are built anew by the next one.
    config->discard = [container = m_container.get(), alive = m_alive] {
        if (!*alive)
            return; // the container is going away
        container->invalidate(session::sessionManagerProvider);
        container->invalidate(firebaseMessagingServiceProvider);
        container->invalidate(localNotificationsServiceProvider);
    };

    spawn(m->startThemeStorage.setTheme(ui::ThemeMode::Dark));
    m->colorScheme = m_container->read(platform::colorSchemeSourceProvider);
    m->theme = std::make_unique<ui::ThemeProvider>(m->startThemeStorage, m->themeModes, *m->colorScheme);
    ui::ThemeProvider::setInstance(m->theme.get());
    Localization::setInstance(&m->localization);

    m->startup = std::make_unique<StartupScreenState>(*m_container, options.clock ? *options.clock : Clock::system());
    StartupScreenState::setInstance(m->startup.get());
    connect(m->startup.get(), &StartupScreenState::startupSucceeded, this, &AppShell::build);
    // The window stays hidden while the start-up runs; a start that stalls (its delay text and exit
    // are shown) or fails shows it with the start-up screen, once.
    m->window = options.window;
    connect(m->startup.get(), &StartupScreenState::changed, this, [this] {
        if (m_built || !m->window || !m->startup->actionsShown() || m->window->isVisible())
            return;
        spawn(m->window->show());
    });
    // A task that succeeded at once (nothing to wait for) is built on the next turn.
    if (m->startup->succeeded())
        QMetaObject::invokeMethod(this, &AppShell::build, Qt::QueuedConnection);
}

AppShell::~AppShell()
{
    cleanUp();
    *m_alive = false;
    if (qmlProviderContainer() == m_container.get())
        setQmlProviderContainer(nullptr);
    m.reset();
}

StartupScreenState& AppShell::startupState()
{
    return *m->startup;
}

void AppShell::build()
{
    if (m_built)
        return;
    ProviderContainer& container = *m_container;
    // From now on an uncaught failure of a request is also toasted (never signing out).
    setPlatformErrorForwarder([handle = m_container.get()](std::exception_ptr failure) {
        spawn(handle->read(exceptionHandlerProvider)->handle(failure, std::nullopt, false));
    });
    m->session = container.read(session::sessionManagerChangeNotifierProvider);

    m->router = container.read(router::appRouterProvider);
    router::AppRouter::setInstance(m->router.get());
    container.read(analyticsProvider);
    m->accountSubscription = followCurrentAccount(container);

    // Theme and language on the session's storage; the chat texts right after the app's own.
    m->theme->setStorage(themeModeStorage(*m->session));
    m->language = container.notifier(session::languageProvider);
    m->languageSubscription = container.listen(session::languageProvider, [](const auto&, const auto&) {});
    m->localization.setLanguage(m->language->language());
    m->chatLocalization = std::make_unique<ChatLocalization>(m->localization);
    ChatLocalization::setInstance(m->chatLocalization.get());
    // The chat screens' theme follows the app's theme mode (and the desktop's while that is system).
    ProviderContainer* chatThemeContainer = &container;
    m->theme->setChatThemeHook(
        [chatThemeContainer](std::optional<ui::ThemeMode> mode) { sm::updateChatThemeMode(*chatThemeContainer, mode); });
    m->chatTheme = std::make_unique<sm::QLChatThemeObject>(container);
    sm::QLChatThemeObject::setInstance(m->chatTheme.get());

    m->homeNavigation = std::make_unique<home::HomeNavigation>(container);
    home::HomeNavigation::setInstance(m->homeNavigation.get());

    runFrameBuilder();
    // The day file's level and the tray's callback follow the session.
    m->sessionSubscription =
        container.listen(session::sessionManagerChangeNotifierProvider, [this](const auto&, const auto&) { runFrameBuilder(); });
    connect(m->theme.get(), &ui::ThemeProvider::themeChanged, this, &AppShell::runFrameBuilder);

    runOnceOnlyEffect();
    spawn(m->router->start());
    m_built = true;
    Q_EMIT builtChanged();
}

void loadInitialLogConfig(ProviderContainer& container)
{
    const auto session = container.read(session::sessionManagerChangeNotifierProvider);
    container.read(desktopLogFilterProvider)->setLogLevel(session->getVerboseLoggingEnabled());
}

void AppShell::runFrameBuilder()
{
    ProviderContainer& container = *m_container;
    loadInitialLogConfig(container);
    const auto desktopManager = container.read(desktop::desktopManagerProvider);
    ui::QLMessageBar::instance().setDefaults(QColor::fromRgba(m->theme->theme()->data().primaryColor));
    ProviderContainer* handle = &container;
    desktopManager->setNavigationCallback([handle](bool fromTray, desktop::TrayNavigationType type) {
        spawn(handleTrayNavigation(handle->read(router::appRouterProvider), hasCurrentAccount(*handle), fromTray, type));
    });
}

void AppShell::runOnceOnlyEffect()
{
    if (m->effectRun)
        return;
    m->effectRun = true;
    ProviderContainer& container = *m_container;
    if (!isWidgetTest())
        spawn(container.read(analyticsProvider)->initialize());
    m->polling = std::make_unique<alerts::InboxPollingWhileSignedIn>(container);
    // The alert opener from the start: beside it, imminent threats that wait open in their turn, also
    // when nothing was opened yet.
    container.read(openMessageProvider);
    // One tap handler for the whole run: pages that come and go never add or drop one.
    m->notificationTaps = listenToNotificationTaps(container.read(screenRefProvider));
    // A tapped chat notification opens its conversation: the window comes forward, also from the tray.
    ProviderContainer* handle = &container;
    m->chatTapsToFront = selectNotificationStream().subscribe([handle](const QString& payload) {
        if (sm::QLSecureMessagingPushNotificationHandler::isChatNotificationPayload(payload))
            spawn(handle->read(desktop::desktopManagerProvider)->bringToFront());
    });
    // A dialog of the safety pages never stays over organisation-code entry after a sign-out.
    m->safetyDialogsOnSignOut = safety::dismissSafetyDialogsOnSignOut(*container.read(rest::qlInterceptorProvider));
    // Refreshed tokens that found the disk full keep the member signed in: the full folder is named.
    container.read(rest::qlInterceptorProvider)->setAuthorizationNotSavedHandler([](const std::exception_ptr& failure) {
        if (const std::optional<QString> folder = storageFullFolderOf(failure))
            ui::Toast::instance().show(storageFullText(*folder), ui::ToastType::Error);
    });
    m->lifecycle = std::make_unique<AppLifecycleObservers>();
    m->handlerObserver = std::make_shared<HandlerLifecycleObserver>(container.read(lifecycleEventHandlerProvider));
    m->lifecycle->add(m->handlerObserver);
    m->chatObserver = std::make_shared<ChatLifecycleObserver>(container.read(sm::qlSecureMessagingProvider));
    m->lifecycle->add(m->chatObserver);
}

void AppShell::cleanUp()
{
    if (!m->effectRun)
        return;
    m->polling.reset();
    QObject::disconnect(m->notificationTaps);
    QObject::disconnect(m->chatTapsToFront);
    QObject::disconnect(m->safetyDialogsOnSignOut);
    m_container->read(rest::qlInterceptorProvider)->setAuthorizationNotSavedHandler({});
    m->lifecycle->remove(m->handlerObserver);
    m->lifecycle->remove(m->chatObserver);
    m->effectRun = false;
}

void AppShell::setInstance(AppShell* instance)
{
    QmlSingletonInstance<AppShell>::set(instance);
}

AppShell* AppShell::create(QQmlEngine*, QJSEngine*)
{
    return QmlSingletonInstance<AppShell>::forQml();
}

} // namespace ql::app
