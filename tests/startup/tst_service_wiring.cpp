// The services' hooks in the containers the app makes: without the app's wiring each fails with
// StateError; with the desktop overrides (the root and the background containers) they reach the
// features: the inbox tab, the running journey, the alert opener.

#include "core/http_client/session_services.h"
#include "core/services/service_hooks.h"
#include "kernel/errors.h"
#include "kernel/providers/provider_container.h"
#include "kernel/providers/screen_ref.h"
#include "kit/task_outcome.h"
#include "platform/tray/fake_tray_service.h"
#include "platform/window_manager/fake_window_manager.h"
#include "ql_secure_messaging/ql_secure_messaging.h"
#include "ql_secure_messaging/state/ql_content_state.h"
#include "router/navigation_state.h"
#include "router/route_table.h"
#include "router/router_providers.h"
#include "startup/desktop_overrides.h"
#include "startup/open_message_handler.h"
#include "startup/service_wiring.h"
#include "ui/desktop/desktop_manager.h"

#include <QTest>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;

namespace {

enum class WiringMade { None, Wiring, DesktopOverrides };

using Opened = std::shared_ptr<QStringList>;

class RecordingWiredOpener final : public ql::app::OpenMessageHandler {
public:
    explicit RecordingWiredOpener(Opened opened) : m_opened(std::move(opened)) {}
    QCoro::Task<void> open(QString messageId, ql::app::OpenOptions options) override
    {
        *m_opened << messageId + (options.highPriority ? u" high"_s : QString())
                         + (options.imminentThreat ? u" imminent"_s : QString());
        co_return;
    }

private:
    Opened m_opened;
};

} // namespace

class TestServiceWiring : public QObject {
    Q_OBJECT

    std::unique_ptr<ql::ProviderContainer> m_container;
    std::shared_ptr<ql::router::AppRouter> m_router;
    std::shared_ptr<ql::platform::FakeWindowManager> m_window;
    Opened m_opened;

    void make(WiringMade made)
    {
        m_router = std::make_shared<ql::router::AppRouter>(ql::router::appRoutes());
        m_opened = std::make_shared<QStringList>();
        std::vector<ql::Override> overrides;
        if (made == WiringMade::Wiring) {
            overrides = ql::app::serviceWiringOverrides();
        } else if (made == WiringMade::DesktopOverrides) {
            ql::app::DesktopUrlSchemeRegistrar registrar;
            overrides = ql::app::configureDesktopPlatformOverrides(ql::AppFlavor::prod, registrar);
        }
        // The test's opener in place of the program's.
        const Opened opened = m_opened;
        overrides.push_back(
            ql::app::openMessageProvider.overrideWith([opened](ql::Ref&) -> std::shared_ptr<ql::app::OpenMessageHandler> {
                return std::make_shared<RecordingWiredOpener>(opened);
            }));
        overrides.push_back(ql::router::appRouterProvider.overrideWithValue(m_router));
        // A window and a tray of the test's own: the inbox tab brings the window forward.
        m_window = std::make_shared<ql::platform::FakeWindowManager>();
        m_window->becomeReady();
        overrides.push_back(ql::platform::windowManagerProvider.overrideWithValue(m_window));
        overrides.push_back(
            ql::platform::trayServiceProvider.overrideWithValue(std::make_shared<ql::platform::FakeTrayService>()));
        // The wiring answers "an SOS or a journey runs" itself.
        if (made == WiringMade::None)
            overrides.push_back(
                ql::services::safetyActivityProvider.overrideWithValue({[] { return false; }, [] { return false; }}));
        m_container = std::make_unique<ql::ProviderContainer>(std::move(overrides));
    }

    static bool failsUnwired(const std::function<void()>& call)
    {
        try {
            call();
        } catch (const ql::StateError&) {
            return true;
        }
        return false;
    }

private slots:
    void cleanup() { m_container.reset(); }

    void hooksReachTheFeaturesOnlyWhenWired_data()
    {
        QTest::addColumn<WiringMade>("made");
        QTest::newRow("no wiring") << WiringMade::None;
        QTest::newRow("the wiring") << WiringMade::Wiring;
        QTest::newRow("the desktop overrides") << WiringMade::DesktopOverrides;
    }

    void hooksReachTheFeaturesOnlyWhenWired()
    {
        QFETCH(WiringMade, made);
        make(made);
        const bool wired = made != WiringMade::None;
        ql::Ref ref = m_container->read(ql::screenRefProvider);

        const auto showInbox = m_container->read(ql::services::showInboxTabProvider);
        QCOMPARE(failsUnwired([&] { ql::test::run(showInbox(ref)); }), !wired);
        QCOMPARE(m_container->read(ql::navigation::homeTabProvider), wired ? 1 : 0);
        QCOMPARE(m_router->location(), wired ? u"/home"_s : QString());
        QCOMPARE(m_window->calls.contains(u"show"_s), wired);

        const auto openAlert = m_container->read(ql::services::openAlertProvider);
        QCOMPARE(failsUnwired([&] {
                     ql::test::run(openAlert(ref, u"m1"_s, ql::services::AlertOpening {true, true, std::nullopt}));
                 }),
                 !wired);
        QCOMPARE(*m_opened, wired ? QStringList {u"m1 high imminent"_s} : QStringList {});

        // No journey runs: the wired opener does nothing.
        QCOMPARE(failsUnwired([&] { ql::test::run(ql::safety::openRunningEscortline(ref, false)); }), !wired);
        QCOMPARE(m_router->location(), wired ? u"/home"_s : QString());

        // The window's steps features reach only through hooks: shown (a sign-in link), and out of the
        // emergency full screen (the emergency page's Back).
        // (The window here is not configured, so a show waits: tst_company_code_page sees the window come forward.)
        m_window->calls.clear();
        const auto showWindow = m_container->read(ql::services::showWindowProvider);
        QCOMPARE(failsUnwired([&] { showWindow(ref); }), !wired);
        const auto resetWindow = m_container->read(ql::services::resetWindowSizeProvider);
        QCOMPARE(failsUnwired([&] { ql::test::run(resetWindow(ref)); }), !wired);
        QCOMPARE(m_window->calls.contains(u"unmaximize"_s), wired);
    }

    /// The session's secure messaging comes from the wiring; unwired, its calls fail.
    void sessionChatOnlyWhenWired_data() { hooksReachTheFeaturesOnlyWhenWired_data(); }
    void sessionChatOnlyWhenWired()
    {
        QFETCH(WiringMade, made);
        make(made);
        const auto chat = m_container->read(ql::session::sessionChatProvider);
        QCOMPARE(failsUnwired([&] { chat->forgetChatUser(); }), made == WiringMade::None);
    }

    /// The chat conversation's failed-message sheet: the desktop overrides give the content state the
    /// screens' presenter; without them it has none (and shows nothing).
    void failedMessageSheetWired_data()
    {
        QTest::addColumn<WiringMade>("made");
        QTest::newRow("no wiring") << WiringMade::None;
        QTest::newRow("the desktop overrides") << WiringMade::DesktopOverrides;
    }
    void failedMessageSheetWired()
    {
        QFETCH(WiringMade, made);
        make(made);
        const bool wired = made == WiringMade::DesktopOverrides;
        QCOMPARE(m_container->read(ql::sm::qlFailedMessagePresenterProvider) != nullptr, wired);
        // The facade installs the native chat channel only with the installer the start-up gives it.
        QCOMPARE(m_container->read(ql::sm::qlNativeChatChannelInstallerProvider) != nullptr, wired);
    }
};

#include "tst_service_wiring.moc"

} // namespace QL_FILE_SCOPE

QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestServiceWiring)
