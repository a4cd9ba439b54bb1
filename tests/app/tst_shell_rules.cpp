// The shell's rules: the window at start and the tray's navigation (the window controller's deferred
// show is in tst_desktop_manager).
#undef QT_NO_CAST_FROM_ASCII

#include "app/app_settings_manager.h"
#include "app/shell_rules.h"
#include "kernel/errors.h"
#include "kernel/providers/provider_container.h"
#include "kit/task_outcome.h"
#include "ql_rest_api/models/responses/ql_safety_settings.h"
#include "router/app_router.h"
#include "router/route_table.h"
#include "ui/desktop/desktop_manager.h"

#include <QtTest>

namespace QL_FILE_SCOPE {

using ql::desktop::DesktopManager;
using ql::desktop::TrayNavigationType;
using ql::router::AppRouter;

namespace {

/// A stack of locations, pushed in order ("/safety/sos" gets its required button).
std::shared_ptr<AppRouter> routerAt(const QStringList& stack)
{
    // Each call makes a new router, so no row of a test sees the stack that another row left.
    auto router = std::make_shared<AppRouter>(ql::router::appRoutes());
    for (qsizetype i = 0; i < stack.size(); ++i) {
        const QVariant extra = stack[i] == "/safety/sos"
                                   ? QVariant(QVariantMap {{"button", QVariant::fromValue(ql::rest::QLCustomButton {})}})
                                   : QVariant();
        // The first location goes through go and the later ones through push, so {"/home",
        // "/about"} gives a stack with "/about" on top. An empty list would leave the router as it
        // was built.
        ql::test::run(i == 0 ? router->go(stack[i], extra) : router->push(stack[i], extra));
    }
    return router;
}

QStringList locations(const AppRouter& router)
{
    // The order is that of router.stack(), bottom first, which is also the order of the lists
    // given to routerAt.
    QStringList found;
    for (const auto& entry : router.stack())
        found << entry.state.location;
    return found;
}

} // namespace

// The first two tests take their rows from the _data function of the same name; a column read with
// QFETCH has to match its addColumn in name and type.
class TestShellRules : public QObject {
    Q_OBJECT

private slots:
    // The rows add up to this rule: the window shows when there is no tray, and otherwise only
    // when there is neither an account nor a forced start in the tray. With an account, a forced
    // tray start and no tray, the absent tray wins and the window shows.
    void windowAtStart_data()
    {
        QTest::addColumn<bool>("account");
        QTest::addColumn<bool>("forceStartInTray");
        QTest::addColumn<bool>("trayAvailable");
        QTest::addColumn<bool>("windowShown");
        QTest::newRow("no account") << false << false << true << true;
        QTest::newRow("no account, tray forced") << false << true << true << false;
        QTest::newRow("account") << true << false << true << false;
        QTest::newRow("account, tray forced") << true << true << true << false;
        // Nothing to bring a hidden window back from: it shows.
        QTest::newRow("account, no tray") << true << false << false << true;
        QTest::newRow("account, tray forced, no tray") << true << true << false << true;
        QTest::newRow("no account, no tray") << false << false << false << true;
    }
    void windowAtStart()
    {
        QFETCH(bool, account);
        QFETCH(bool, forceStartInTray);
        QFETCH(bool, trayAvailable);
        QFETCH(bool, windowShown);
        QCOMPARE(ql::app::showWindowAfterInitialUrl(account, forceStartInTray, trayAvailable), windowShown);
    }

    // Each row gives the stack before, the request and the whole stack after it, so a row whose
    // two lists are equal states that the request must change nothing.
    void trayNavigation_data()
    {
        QTest::addColumn<QStringList>("stack");
        QTest::addColumn<TrayNavigationType>("type");
        QTest::addColumn<bool>("fromTray");
        QTest::addColumn<bool>("account");
        QTest::addColumn<QStringList>("after");
        const auto home = TrayNavigationType::home;
        const auto about = TrayNavigationType::about;
        const auto support = TrayNavigationType::support;
        QTest::newRow("about pushes") << QStringList {"/home"} << about << true << true << QStringList {"/home", "/about"};
        QTest::newRow("about shown: nothing")
            << QStringList {"/home", "/about"} << about << true << true << QStringList {"/home", "/about"};
        QTest::newRow("about without account")
            << QStringList {"/companyCode"} << about << true << false << QStringList {"/companyCode", "/about"};
        QTest::newRow("support pushes") << QStringList {"/home", "/about"} << support << true << true
                                        << QStringList {"/home", "/about", "/support"};
        QTest::newRow("support shown: nothing")
            << QStringList {"/support"} << support << true << true << QStringList {"/support"};
        QTest::newRow("home from tray with account")
            << QStringList {"/home", "/about"} << home << true << true << QStringList {"/home"};
        // This row takes away the account of the row above, and the next one takes away the tray;
        // either is enough to leave the stack alone.
        QTest::newRow("home from tray without account")
            << QStringList {"/companyCode", "/about"} << home << true << false << QStringList {"/companyCode", "/about"};
        QTest::newRow("home not from tray") << QStringList {"/home", "/about"} << home << false << true
                                            << QStringList {"/home", "/about"};
        // A request that pushes in the first row is ignored while an emergency page is on top.
        QTest::newRow("emergency page stays")
            << QStringList {"/home", "/emergency/42"} << about << true << true << QStringList {"/home", "/emergency/42"};
        QTest::newRow("emergency page, home")
            << QStringList {"/home", "/emergency/7"} << home << true << true << QStringList {"/home", "/emergency/7"};
        QTest::newRow("running SOS stays") << QStringList {"/home", "/safety/sos"} << support << true << true
                                           << QStringList {"/home", "/safety/sos"};
        QTest::newRow("SOS route of the home stays too")
            << QStringList {"/home", "/safety/sos"} << home << true << true << QStringList {"/home", "/safety/sos"};
    }
    void trayNavigation()
    {
        QFETCH(QStringList, stack);
        QFETCH(TrayNavigationType, type);
        QFETCH(bool, fromTray);
        QFETCH(bool, account);
        QFETCH(QStringList, after);
        auto router = routerAt(stack);
        // The account comes before fromTray here, though the table declares them the other way
        // round; both are bool, so the compiler would not notice a swap.
        ql::test::run(ql::app::handleTrayNavigation(router, account, fromTray, type));
        QCOMPARE(locations(*router), after);
    }

    // The call has to end with a typed error that carries the manager's own constant text. The
    // checks run in the order done, type, text, and the null check must come before what() is
    // used.
    void openSettingsFailsClearly()
    {
        ql::ProviderContainer container;
        const auto manager = container.read(ql::app::appSettingsManagerProvider);
        const auto outcome = ql::test::observe(manager->openSettings());
        QVERIFY(outcome->done);
        const auto failure = ql::test::failureAs<ql::UnsupportedError>(*outcome);
        QVERIFY(failure);
        QCOMPARE(QString(failure->what()), QString(ql::app::AppSettingsManager::kOpenSettingsUnsupported));
        QVERIFY(ql::test::observe(manager->openLocationSettings())->value);
    }
};

#include "tst_shell_rules.moc"

} // namespace QL_FILE_SCOPE

// A core application is enough: the tests compare locations and outcomes and create no window.
QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestShellRules)
