// The main window at start: hidden while the start-up task runs; a start that stalls shows it once, with
// the start-up screen, when the screen's delay text and exit appear (5 s), so they can be reached.

#include "app/app_shell.h"
#include "kit/fake_clock.h"
#include "platform/window_manager/fake_window_manager.h"
#include "startup/startup_screen_state.h"

#include <QGuiApplication>
#include <QTest>

namespace QL_FILE_SCOPE {

using namespace std::chrono_literals;
using ql::app::AppShell;

class TestWindowAtStart : public QObject {
    Q_OBJECT

private slots:
    void aStalledStartShowsTheWindowOnce_data()
    {
        QTest::addColumn<bool>("visibleBefore");
        QTest::newRow("hidden at start") << false;
        QTest::newRow("already shown") << true;
    }
    void aStalledStartShowsTheWindowOnce()
    {
        QFETCH(bool, visibleBefore);
        ql::test::FakeClock clock;
        auto window = std::make_shared<ql::platform::FakeWindowManager>();
        window->visible = visibleBefore;
        AppShell::Options options;
        options.window = window;
        options.clock = &clock;
        // An attempt that waits an hour on the test's clock: the start stalls.
        options.attempt = [&clock](ql::Ref) -> QCoro::Task<void> { co_await clock.sleep(1h); };
        AppShell shell(std::move(options));
        shell.startupState().screenShown();
        QCoreApplication::processEvents();

        clock.advance(4900ms);
        QCoreApplication::processEvents();
        QVERIFY(!shell.startupState().actionsShown());
        QCOMPARE(window->calls, QStringList());

        clock.advance(100ms);
        QCoreApplication::processEvents();
        QVERIFY(shell.startupState().actionsShown());
        QVERIFY(window->visible);
        QCOMPARE(window->calls, visibleBefore ? QStringList() : QStringList {QStringLiteral("show")});

        // Later changes of the screen show nothing more.
        shell.startupState().retry();
        clock.advance(10s);
        QCoreApplication::processEvents();
        QCOMPARE(window->calls.count(QStringLiteral("show")), visibleBefore ? 0 : 1);
        QVERIFY(!window->calls.contains(QStringLiteral("hide")));
        QVERIFY(!shell.built());
    }
};

#include "tst_window_at_start.moc"

} // namespace QL_FILE_SCOPE

QTEST_MAIN(QL_FILE_SCOPE::TestWindowAtStart)
