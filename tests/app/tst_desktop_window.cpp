// The window controller on a real X display with a window manager and a tray host (run by
// with_desktop.sh): the first size, bounds and maximised state restored at the next start, close hides,
// the window manager's states for full screen, reset and bring-to-front, the tray icon with its menu, and
// a reopen that still finds the hidden window while the tray icon shows.
#undef QT_NO_CAST_FROM_ASCII

#include "app_delegate.h"
#include "core/device_management/device_management_providers.h"
#include "core/device_management/live_device_management.h"
#include "kernel/providers/provider_container.h"
#include "kit/patience.h"
#include "kit/task_outcome.h"
#include "platform/tray/tray_service.h"
#include "platform/window_manager/window_manager.h"
#include "ql_local_storage/box.h"
#include "ql_local_storage/box_cipher.h"
#include "ql_local_storage/box_store.h"
#include "ql_local_storage/key_value_storage.h"
#include "ui/desktop/desktop_manager.h"
#include "ui/desktop/desktop_state_storage.h"

#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QProcess>
#include <QRasterWindow>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QtTest>

namespace QL_FILE_SCOPE {

using ql::desktop::DesktopManager;

namespace {

constexpr int kTimeout = 10000;

class FixedDeviceManagement final : public ql::device_management::LiveDeviceManagement {
public:
    explicit FixedDeviceManagement(ql::Ref ref) : LiveDeviceManagement(std::move(ref))
    {
        m_values = nlohmann::ordered_json::object();
    }
};

/// A plain window standing in for the app's main window.
class MainWindow final : public QRasterWindow {
protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(QRect(QPoint(), size()), QColor(0x14, 0x37, 0xC1)); }
};

/// One run of the app: a new main window and window controller over the general box in `folder`.
struct Run {
    explicit Run(const QString& folder)
    {
        boxes.setFolder(folder);
        box = boxes.open(ql::KeyValueStorage::boxName(), std::make_shared<const ql::BoxCipher>(QByteArray(32, 'k')));
        storage = std::make_shared<ql::KeyValueStorage>(box);
        window = std::make_unique<MainWindow>();
        window->resize(640, 480); // what the program starts with before the controller sizes it
        windowManager = std::make_shared<ql::platform::QWindowManager>(window.get());
        tray = std::make_shared<ql::platform::QtTrayService>();
        container = std::make_unique<ql::ProviderContainer>(std::vector<ql::Override> {
            ql::platform::windowManagerProvider.overrideWithValue(windowManager),
            ql::platform::trayServiceProvider.overrideWithValue(tray),
            ql::desktop::desktopStateStorageProvider.overrideWithValue(
                std::make_shared<ql::desktop::DesktopStateStorage>(storage)),
            ql::device_management::deviceManagementProvider.overrideWith(
                [](ql::Ref& ref) { return std::make_shared<FixedDeviceManagement>(ref); }),
        });
        // The host leaves the window hidden; the controller comes once the start-up has run.
        manager = container->read(ql::desktop::desktopManagerProvider);
        manager->setNavigationCallback([shows = shows](bool, ql::desktop::TrayNavigationType) { ++*shows; });
    }
    /// Shows the window as the program does and waits until the controller has shown and activated it: an
    /// activation still on its way would bring back a window the test minimises.
    bool showAndWait()
    {
        const int before = *shows;
        manager->show();
        return QTest::qWaitFor([&] { return *shows > before; }, ql::test::patienceMs())
               && QTest::qWaitForWindowExposed(window.get(), ql::test::patienceMs());
    }
    ~Run()
    {
        manager.reset();
        container.reset();
        tray.reset();
        windowManager.reset();
        window.reset();
        storage.reset();
        box.reset();
        boxes.closeAll();
    }

    QString storedBounds() const { return storage->getString("window_bounds"); }

    ql::BoxStore boxes;
    std::shared_ptr<ql::Box> box;
    std::shared_ptr<ql::KeyValueStorage> storage;
    std::unique_ptr<MainWindow> window;
    std::shared_ptr<ql::platform::QWindowManager> windowManager;
    std::shared_ptr<ql::platform::QtTrayService> tray;
    std::unique_ptr<ql::ProviderContainer> container;
    std::shared_ptr<DesktopManager> manager;
    std::shared_ptr<int> shows = std::make_shared<int>(0);
};

QString run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(kTimeout);
    return QString::fromUtf8(process.readAllStandardOutput());
}

/// The value xprop prints for one property ("NAME(TYPE) = value"); empty where the property is not set.
QString propertyValue(const QStringList& arguments)
{
    const QString line = run("xprop", arguments);
    const qsizetype equals = line.indexOf(u'=');
    return equals < 0 ? QString() : line.mid(equals + 1).trimmed();
}

/// The window manager's states of a window ("_NET_WM_STATE_FULLSCREEN", ...).
QStringList netWmState(const QWindow& window)
{
    QStringList states;
    for (const QString& state :
         propertyValue({"-id", QString::number(window.winId()), "_NET_WM_STATE"}).split(u',', Qt::SkipEmptyParts))
        states << state.trimmed();
    return states;
}

/// The number of workspaces the window manager publishes (0 while it publishes none).
int workspaceCount()
{
    return propertyValue({"-root", "_NET_NUMBER_OF_DESKTOPS"}).toInt();
}

/// Waits until the window manager has handled every earlier request for `window`. It renames the window
/// and waits for the name to arrive: the X server has then passed on the window's earlier requests (it
/// keeps the order of one client's requests). A state change such as "stays on top" is a message the
/// window manager handles in its own time, so it then asks the window manager for one more workspace and
/// waits for it: the window manager handles messages in the order they came, so the window's are done.
void settle(QWindow& window)
{
    static int round = 0;
    const QString title = QString("settled %1").arg(++round);
    window.setTitle(title);
    QL_TRY_VERIFY(run("xprop", {"-id", QString::number(window.winId()), "WM_NAME"}).contains(title));
    const int workspaces = workspaceCount();
    QVERIFY(workspaces > 0);
    run("xdotool", {"set_num_desktops", QString::number(workspaces + 1)});
    QL_TRY_COMPARE(workspaceCount(), workspaces + 1);
}

} // namespace

class TestDesktopWindow : public QObject {
    Q_OBJECT

    QTemporaryDir m_folder;

private slots:
    // The tray host runs before any window closes: with a tray, closing hides.
    void initTestCase() { QL_TRY_VERIFY(QSystemTrayIcon::isSystemTrayAvailable()); }

    // First start: 440 × 850 and hidden; the member moves, resizes and maximises; each next start
    // restores it. Closing hides.
    void boundsAndMaximisedStateAcrossStarts()
    {
        QRect moved;
        {
            Run first(m_folder.path());
            QVERIFY(first.manager->configured());
            QVERIFY(!first.window->isVisible());
            QCOMPARE(first.window->size(), QSize(440, 850));
            QCOMPARE(first.window->minimumSize(), QSize(350, 300));
            first.manager->show();
            QVERIFY(QTest::qWaitForWindowExposed(first.window.get(), ql::test::patienceMs()));
            QCOMPARE(first.window->size(), QSize(440, 850));

            // As the member does it, through the window manager.
            const QString id = QString::number(first.window->winId());
            run("xdotool", {"windowsize", id, "600", "500"});
            run("xdotool", {"windowmove", id, "300", "120"});
            QL_TRY_COMPARE(first.window->size(), QSize(600, 500));
            // The move comes in on its own, after the size; with static gravity the window lands where asked.
            QL_TRY_COMPARE(first.window->position(), QPoint(300, 120));
            settle(*first.window);
            moved = first.window->geometry();
            QL_TRY_COMPARE(first.storedBounds(), ql::desktop::windowBoundsText(moved));

            first.window->close();
            QL_TRY_VERIFY(!first.window->isExposed());
            QVERIFY(!first.window->isVisible());
            QVERIFY(first.window->handle()); // hidden, not destroyed
        }
        {
            Run second(m_folder.path());
            QVERIFY(!second.window->isVisible());
            QCOMPARE(second.window->geometry(), moved);
            second.manager->show();
            QVERIFY(QTest::qWaitForWindowExposed(second.window.get(), ql::test::patienceMs()));
            settle(*second.window);
            QCOMPARE(second.window->geometry(), moved);
            QVERIFY(!netWmState(*second.window).contains("_NET_WM_STATE_MAXIMIZED_VERT"));

            second.window->showMaximized();
            QL_TRY_VERIFY(second.storage->getBool("window_maximised"));
        }
        {
            Run third(m_folder.path());
            third.manager->show();
            QVERIFY(QTest::qWaitForWindowExposed(third.window.get(), ql::test::patienceMs()));
            QL_TRY_VERIFY(netWmState(*third.window).contains("_NET_WM_STATE_MAXIMIZED_VERT"));
            QVERIFY(netWmState(*third.window).contains("_NET_WM_STATE_MAXIMIZED_HORZ"));
            third.window->showNormal();
            QL_TRY_VERIFY(!third.storage->getBool("window_maximised", true));
        }
    }

    // What the window manager holds after each operation of the alerts.
    void fullScreenResetAndBringToFront()
    {
        Run desktop(m_folder.path());
        QVERIFY(desktop.showAndWait());

        ql::test::run(desktop.manager->setWindowFullScreen());
        QL_TRY_VERIFY(netWmState(*desktop.window).contains("_NET_WM_STATE_FULLSCREEN"));
        QL_TRY_VERIFY(netWmState(*desktop.window).contains("_NET_WM_STATE_ABOVE"));

        ql::test::run(desktop.manager->resetWindowSize());
        settle(*desktop.window);
        QL_TRY_VERIFY(!netWmState(*desktop.window).contains("_NET_WM_STATE_FULLSCREEN"));
        const QStringList afterReset = netWmState(*desktop.window);
        QVERIFY2(!afterReset.contains("_NET_WM_STATE_ABOVE"), qPrintable(afterReset.join(u' ')));
        QVERIFY2(!afterReset.contains("_NET_WM_STATE_MAXIMIZED_VERT"), qPrintable(afterReset.join(u' ')));

        desktop.window->close();
        QL_TRY_VERIFY(!desktop.window->isVisible());
        ql::test::run(desktop.manager->bringToFront());
        QVERIFY(QTest::qWaitForWindowExposed(desktop.window.get(), ql::test::patienceMs()));
        settle(*desktop.window);
        QVERIFY(!netWmState(*desktop.window).contains("_NET_WM_STATE_ABOVE"));
    }

    // In front for the journey's warning only while shown, not minimised and on the current workspace:
    // minimised as a task bar does it, moved to another workspace, or hidden in the tray it is not (Qt
    // reports each as a merely inactive application). Bringing it to front, as a tapped notification
    // does, fetches it back from the first two.
    void inFront()
    {
        Run desktop(m_folder.path());
        QVERIFY(desktop.showAndWait());
        QL_TRY_VERIFY(desktop.windowManager->isInFront());
        const QString id = QString::number(desktop.window->winId());
        settle(*desktop.window);

        run("xdotool", {"windowminimize", id});
        // Minimised as the window manager reports it (the unmap can come before the state): a bring-to-front
        // between the two would meet a window that is neither minimised nor exposed yet.
        QL_TRY_VERIFY(desktop.windowManager->isMinimized());
        QVERIFY(!desktop.windowManager->isInFront());
        QVERIFY(desktop.windowManager->isVisible());
        ql::test::run(desktop.manager->bringToFront());
        QL_TRY_VERIFY(desktop.windowManager->isInFront());

        settle(*desktop.window);
        run("xdotool", {"set_desktop_for_window", id, "1"});
        QL_TRY_VERIFY(!desktop.windowManager->isInFront());
        QVERIFY(desktop.windowManager->isVisible());
        QVERIFY(!desktop.windowManager->isMinimized());
        ql::test::run(desktop.manager->bringToFront());
        QL_TRY_VERIFY(desktop.windowManager->isInFront());

        desktop.window->close();
        QL_TRY_VERIFY(!desktop.windowManager->isInFront());
    }

    // The tray icon shows on the tray host; a left click opens the menu. With the window hidden, a
    // second start's reopen still finds it: the tray icon is no program window.
    void trayIconAndReopen()
    {
        Run desktop(m_folder.path());
        QL_TRY_VERIFY(QSystemTrayIcon::isSystemTrayAvailable());
        QL_TRY_VERIFY(desktop.tray->icon()->geometry().isValid());
        QCOMPARE(desktop.tray->icon()->toolTip(), "Quillorane");

        // On a loaded machine the tray host can still be embedding the icon when its geometry is known, and
        // a click then reaches nothing: click again (a few times at most) while no menu has opened. (A tray
        // that came after the menu's items gets its menu at the first click.)
        const auto menuShown = [&] { return desktop.tray->menu() && desktop.tray->menu()->isVisible(); };
        for (int attempt = 0; attempt < 4 && !menuShown(); ++attempt) {
            const QRect icon = desktop.tray->icon()->geometry();
            run("xdotool", {"mousemove", QString::number(icon.center().x()), QString::number(icon.center().y()), "click", "1"});
            // Not the patience: a click the tray host lost is sent again after this long.
            static_cast<void>(QTest::qWaitFor(menuShown, 5000));
        }
        QL_TRY_VERIFY(menuShown());
        QCOMPARE(desktop.tray->menu()->actions().size(), 5);
        QVERIFY(QTest::qWaitForWindowExposed(desktop.tray->menu()->windowHandle(), ql::test::patienceMs()));
        if (!qEnvironmentVariableIsEmpty("QL_SCREENSHOT"))
            run("import", {"-window", "root", qEnvironmentVariable("QL_SCREENSHOT")});
        desktop.tray->menu()->hide();

        QVERIFY(!desktop.window->isVisible());
        const QList<QWindow*> windows = ql::host::AppDelegate::applicationWindows();
        QVERIFY(windows.contains(desktop.window.get()));
        QVERIFY(!ql::host::AppDelegate::hasVisibleWindows(windows));
        ql::host::AppDelegate().applicationShouldHandleReopen(windows, false);
        QVERIFY(QTest::qWaitForWindowExposed(desktop.window.get(), ql::test::patienceMs()));
    }
};

#include "tst_desktop_window.moc"

} // namespace QL_FILE_SCOPE

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return 77;
    QApplication app(argc, argv);
    if (QGuiApplication::platformName() != u"xcb")
        return 77;
    QL_FILE_SCOPE::TestDesktopWindow test;
    return QTest::qExec(&test, argc, argv);
}
