#include "app/app_entry.h"
#include "kit/patience.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

namespace QL_FILE_SCOPE {

namespace {

// No session bus: the keychain cannot be reached, so every start-up attempt fails and the start stalls.
void withoutSessionBus()
{
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/quillorane-test-bus");
}
Q_CONSTRUCTOR_FUNCTION(withoutSessionBus)

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT

private slots:
    void loadsTheMainWindow()
    {
        QQmlEngine engine;
        QQuickWindow* window = ql::app::loadMainWindow(engine);
        QVERIFY(window);
        QCOMPARE(window->title(), QStringLiteral("Quillorane"));
        QVERIFY(window->width() > 0);
        auto* content = window->findChild<QQuickItem*>(QStringLiteral("windowContent"));
        QVERIFY(content);
        // The window stays hidden while the start-up task runs: its start-up screen is not made yet.
        QVERIFY(!window->isVisible());
        QVERIFY(!window->findChild<QQuickItem*>(QStringLiteral("startupScreen")));

        QQmlComponent probe(&engine);
        probe.setData("import QtQml\nimport Quillorane.Shell\nQtObject { property var shell: AppShell }", QUrl());
        std::unique_ptr<QObject> made(probe.create());
        QVERIFY2(made, qPrintable(probe.errorString()));
        QVERIFY(made->property("shell").value<QObject*>());

        // Shown (a reopen from the tray, say) before the start has decided: the start-up screen shows.
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window, ql::test::patienceMs()));
        QVERIFY(window->findChild<QQuickItem*>(QStringLiteral("startupScreen")));
    }

    // A start that stalls shows the window 5 s after the program loaded it, with the start-up screen made
    // then and its actions already shown (the screen counts from the load, not from being made).
    void aStalledStartShowsTheStartupScreenWithItsActions()
    {
        QQmlEngine engine;
        QQuickWindow* window = ql::app::loadMainWindow(engine);
        QVERIFY(window);
        QVERIFY(!window->findChild<QQuickItem*>(QStringLiteral("startupScreen")));
        // The screen is made as the window shows: wait for the screen itself, not for the window.
        QQuickItem* screen = nullptr;
        QL_TRY_VERIFY(window->isVisible() && (screen = window->findChild<QQuickItem*>(QStringLiteral("startupScreen"))));
        auto* exit = screen->findChild<QQuickItem*>(QStringLiteral("exitButton"));
        QVERIFY(exit);
        QVERIFY(exit->isVisible());
        auto* delay = screen->findChild<QQuickItem*>(QStringLiteral("startingDelayText"));
        QVERIFY(delay && delay->isVisible());
    }
};

#include "tst_main_window.moc"

} // namespace QL_FILE_SCOPE

QTEST_MAIN(QL_FILE_SCOPE::TestMainWindow)
