#include "app/app_shell.h"

#include "core/http_client/session_providers.h"
#include "core/services/firebase_messaging_service.h"
#include "kernel/async/spawn.h"
#include "kernel/clock.h"
#include "kernel/providers/provider_container.h"
#include "platform/color_scheme/portal_color_scheme_source.h"
#include "ql_local_storage/key_value_storage.h"
#include "ql_localization/language.h"
#include "ql_localization/language_store.h"
#include "ql_localization/localization.h"
#include "ql_rest_api/http/ql_interceptor.h"
#include "ql_secure_messaging/l10n/chat_localization.h"
#include "ql_ui_toolkit/theme_mode_storage.h"
#include "ql_ui_toolkit/theme_providers.h"
#include "router/app_router.h"
#include "router/route_table.h"
#include "startup/app_startup.h"
#include "startup/session_steps.h"
#include "startup/startup_screen_state.h"

#include <QLocale>
#include <QQmlEngine>

namespace ql::app {

using namespace Qt::StringLiterals;

namespace {

std::shared_ptr<const StartupConfig> startupConfig()
{
    auto config = std::make_shared<StartupConfig>();
    config->attempt = [](Ref ref) { return startupAttempt(std::move(ref), sessionSteps()); };
    config->discardOnDispose = {&session::sessionManagerProvider, &firebaseMessagingServiceProvider};
    return config;
}

QCoro::Task<void> removeSwitch(ProviderContainer* container, QString key)
{
    co_await container->read(session::keyValueStorageProvider)->remove(key);
}

} // namespace

struct AppShell::Parts {
    ProviderContainer container{{startupConfigProvider.overrideWithValue(startupConfig())}};
    MemoryLanguageStore languageStore;
    Language language{languageStore};
    Localization localization{language, QLocale::system().uiLanguages()};
    ChatLocalization chatLocalization{localization};
    ui::MemoryThemeStore themeStore;
    platform::PortalColorSchemeSource colorScheme;
    ui::ThemeModeStorage themeStorage{themeStore};
    ui::ThemeModeProvider themeModes{themeStorage};
    ui::ThemeProvider theme{themeStorage, themeModes, colorScheme};
    router::AppRouter router{router::appRoutes()};
    std::unique_ptr<StartupScreenState> startup;
};

AppShell::AppShell(QQmlEngine& engine) : QObject(&engine), m(std::make_unique<Parts>())
{
    Localization::setInstance(&m->localization);
    // The chat texts right after the app's own.
    ChatLocalization::setInstance(&m->chatLocalization);
    ui::ThemeProvider::setInstance(&m->theme);
    router::AppRouter::setInstance(&m->router);
    m->startup = std::make_unique<StartupScreenState>(m->container, Clock::system());
    StartupScreenState::setInstance(m->startup.get());
    connect(m->startup.get(), &StartupScreenState::startupSucceeded, this, &AppShell::onStartupSucceeded);
}

AppShell::~AppShell() = default;

void AppShell::onStartupSucceeded()
{
    ProviderContainer* container = &m->container;
    auto& loggedOut = container->read(rest::qlInterceptorProvider)->loggedOutNotifier();
    router::LoggedOutSteps steps;
    steps.logoutIncidentZone = [container] { return removeSwitch(container, u"privateIncidentZoneEnabled"_s); };
    steps.logoutAutoCheckIn = [container] { return removeSwitch(container, u"safety_auto_checkin_enabled"_s); };
    m->router.setRedirect(router::loggedOutRedirect([&loggedOut] { return loggedOut.value(); },
                                                    [&loggedOut] { loggedOut.setValue(false); }, steps));
    connect(&loggedOut, &rest::QLLoggedOutNotifier::valueChanged, this, [this] { spawn(m->router.refresh()); });
    // The splash route: home with a current account, else organisation-code entry.
    const auto session = container->read(session::sessionManagerChangeNotifierProvider);
    const bool hasAccount = session && session->currentAccount().has_value();
    spawn(m->router.go(hasAccount ? u"/home"_s : u"/companyCode"_s));
}

} // namespace ql::app
