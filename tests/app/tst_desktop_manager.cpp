// The desktop window and tray controller with a fake window and tray over the real encrypted general
// box: the bounds text, which stored bounds are used, the order of the configuration, the tray menu and
// its actions, and the window operations of alerts.
#undef QT_NO_CAST_FROM_ASCII

#include "core/device_management/device_management_providers.h"
#include "core/device_management/live_device_management.h"
#include "core/services/service_hooks.h"
#include "kernel/providers/provider_container.h"
#include "kit/patience.h"
#include "kit/task_outcome.h"
#include "platform/tray/fake_tray_service.h"
#include "platform/window_manager/fake_window_manager.h"
#include "ql_local_storage/box.h"
#include "ql_local_storage/box_cipher.h"
#include "ql_local_storage/box_store.h"
#include "ql_local_storage/key_value_storage.h"
#include "ql_localization/language.h"
#include "ql_localization/language_store.h"
#include "ql_localization/localization.h"
#include "ql_ui_toolkit/toast.h"
#include "ql_ui_toolkit/window_state.h"
#include "ui/desktop/desktop_manager.h"
#include "ui/desktop/desktop_state_storage.h"

#include <QMenu>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QtTest>

namespace QL_FILE_SCOPE {

using ql::desktop::DesktopManager;
using ql::desktop::TrayNavigationType;
using ql::platform::FakeTrayService;
using ql::platform::FakeWindowManager;
using ql::platform::ScreenInfo;

using OptionalRect = std::optional<QRectF>;

namespace {

/// Managed values given as they are (the managed configuration counts as loaded).
class FixedDeviceManagement final : public ql::device_management::LiveDeviceManagement {
public:
    // The base class gets only the provider reference; the values come in by copy and are moved
    // on, so each provider build has its own set.
    FixedDeviceManagement(ql::Ref ref, nlohmann::ordered_json values) : LiveDeviceManagement(std::move(ref))
    {
        // The base's protected field is written directly, so the values are there as soon as the
        // object exists and a case has no load to wait for.
        m_values = std::move(values);
    }
};

/// One run of the app: the general box in a folder, fakes for the window and tray, the safety state and
/// the exit, and the window controller over them.
struct Desktop {
    // Without a second argument the managed configuration is an empty object, so no managed key is
    // set. The overrides built here capture `this`, so a Desktop has to stay where it was made.
    explicit Desktop(const QString& folder, nlohmann::ordered_json managed = nlohmann::ordered_json::object())
    {
        boxes.setFolder(folder);
        // The key is the same 32 bytes in every Desktop. A second one over the same folder can
        // therefore read what the first wrote, which the case across two starts relies on.
        box = boxes.open(ql::KeyValueStorage::boxName(), std::make_shared<const ql::BoxCipher>(QByteArray(32, 'k')));
        storage = std::make_shared<ql::KeyValueStorage>(box);
        // The tray writes into the window's list of calls, so one list holds the order across both
        // fakes. It is a plain pointer: `window` is declared before `tray` and so is destroyed
        // after it.
        tray->journal = &window->calls;
        window->visible = false; // as the host leaves it
        // The safety functions read the two flags at each call, not when the container is made, so
        // a case can set them after the start. The exit function only notes the code, and the test
        // process goes on.
        container = std::make_unique<ql::ProviderContainer>(std::vector<ql::Override> {
            ql::platform::windowManagerProvider.overrideWithValue(window),
            ql::platform::trayServiceProvider.overrideWithValue(tray),
            ql::desktop::desktopStateStorageProvider.overrideWithValue(
                std::make_shared<ql::desktop::DesktopStateStorage>(storage)),
            ql::device_management::deviceManagementProvider.overrideWith(
                [managed](ql::Ref& ref) { return std::make_shared<FixedDeviceManagement>(ref, managed); }),
            ql::services::safetyActivityProvider.overrideWithValue(
                {[this] { return sosRunning; }, [this] { return escortlineRunning; }}),
            ql::desktop::applicationExitProvider.overrideWithValue(
                std::function<void(int)>([this](int code) { exitCodes << code; })),
        });
    }
    // Users go before what they use: the controller, the container with its providers, then the
    // storage and the box. Only then does the store close its boxes, so that another Desktop can
    // open the same folder.
    ~Desktop()
    {
        manager.reset();
        container.reset();
        storage.reset();
        box.reset();
        boxes.closeAll();
    }

    /// Creates the controller (its configuration starts) and records its navigation into the calls.
    DesktopManager& start()
    {
        // The read builds the controller, but the configuration makes no window call until the
        // fake window becomes ready. A case can still ask for a show in between.
        manager = container->read(ql::desktop::desktopManagerProvider);
        manager->setNavigationCallback([this](bool fromTray, TrayNavigationType type) {
            // Navigation goes into the same list as the window calls, so a case can check that it
            // comes after show and focus. A request from the tray for the about page reads
            // "navigate 1 TrayNavigationType.about".
            window->calls << QString("navigate %1 %2").arg(fromTray).arg(ql::desktop::toString(type));
        });
        return *manager;
    }

    ql::BoxStore boxes;
    std::shared_ptr<ql::Box> box;
    std::shared_ptr<ql::KeyValueStorage> storage;
    std::shared_ptr<FakeWindowManager> window = std::make_shared<FakeWindowManager>();
    std::shared_ptr<FakeTrayService> tray = std::make_shared<FakeTrayService>();
    std::unique_ptr<ql::ProviderContainer> container;
    std::shared_ptr<DesktopManager> manager;
    // Both flags may be changed at any time; the next exit or close that asks sees the new value.
    bool sosRunning = false;
    bool escortlineRunning = false;
    // Each request to exit adds its code, so the length of the list also shows whether the app
    // asked to end more than once.
    QList<int> exitCodes;
};

/// The app's texts in a language, for as long as this lives.
struct AppTexts {
    // The instance is global, so the texts apply to everything made after this object. Cases
    // create it before their Desktop, which also makes it outlive the controller.
    explicit AppTexts(const QString& locale) : localization(language, {locale}) { ql::Localization::setInstance(&localization); }
    ~AppTexts() { ql::Localization::setInstance(nullptr); }

    // The order of these three members matters: the language is built from the store and the
    // localization from the language, and members are initialised in the order they are declared.
    ql::MemoryLanguageStore store;
    ql::Language language {store};
    ql::Localization localization;
};

// Separators appear as "-", so a comparison covers their place in the menu as well as the keys.
QStringList keysOf(const QList<ql::platform::TrayMenuItem>& items)
{
    QStringList keys;
    for (const auto& item : items)
        keys << (item.separator ? "-" : item.key);
    return keys;
}

// Separators are left out here, so an index into this list can differ from the one into keysOf:
// Exit is the fifth entry there and the fourth here.
QStringList labelsOf(const QList<ql::platform::TrayMenuItem>& items)
{
    QStringList labels;
    for (const auto& item : items) {
        if (!item.separator)
            labels << item.label;
    }
    return labels;
}

} // namespace

// Cases that check stored bounds or the stored maximised state bring a temporary folder of their
// own. The others share m_folder, where an earlier case may have left state behind, so they must
// not depend on what the box holds.
class TestDesktopManager : public QObject {
    Q_OBJECT

    QTemporaryDir m_folder;

private slots:
    void boundsTextRoundTrip_data()
    {
        QTest::addColumn<QRectF>("bounds");
        QTest::addColumn<QString>("text");
        // The text holds the edges left, top, right, bottom, not a width and height: 120 + 440
        // gives 560 and 40 + 850 gives 890.
        QTest::newRow("whole numbers") << QRectF(120, 40, 440, 850) << "120.0,40.0,560.0,890.0";
        QTest::newRow("fractions") << QRectF(10.5, 20.25, 440, 850.5) << "10.5,20.25,450.5,870.75";
        QTest::newRow("left of the primary screen") << QRectF(-1280, -20, 440, 850) << "-1280.0,-20.0,-840.0,830.0";
        QTest::newRow("shortest form of a long fraction") << QRectF(0.1, 0.2, 350, 300) << "0.1,0.2,350.1,300.2";
        // Sixteen digits are needed here for the text to read back as the same number; a fixed
        // small number of decimals would lose part of it.
        QTest::newRow("a third") << QRectF(1.0 / 3, 0, 400, 400) << "0.3333333333333333,0.0,400.3333333333333,400.0";
    }
    void boundsTextRoundTrip()
    {
        QFETCH(QRectF, bounds);
        QFETCH(QString, text);
        QCOMPARE(ql::desktop::windowBoundsText(bounds), text);
        const OptionalRect back = ql::desktop::parseWindowBounds(text);
        // A failed QVERIFY leaves the function, so the optional is not dereferenced below when the
        // text could not be read.
        QVERIFY(back);
        // The edges are compared one by one because QRectF stores a width and height. A width
        // worked out from two edges can carry a rounding error, and QCOMPARE on doubles allows for
        // a tiny one.
        QCOMPARE(back->left(), bounds.left());
        QCOMPARE(back->top(), bounds.top());
        QCOMPARE(back->right(), bounds.right());
        QCOMPARE(back->bottom(), bounds.bottom());
    }

    void boundsTextRead_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<OptionalRect>("bounds");
        QTest::newRow("empty") << "" << OptionalRect();
        QTest::newRow("three numbers") << "1.0,2.0,3.0" << OptionalRect();
        QTest::newRow("a part is no number") << "1.0,2.0,x,4.0" << OptionalRect();
        QTest::newRow("an empty part") << "1.0,,3.0,4.0" << OptionalRect();
        // Qt's own text conversion takes "nan" and "inf" as numbers, so asking only whether each
        // part converts would let this row and the next through.
        QTest::newRow("not finite") << "nan,2.0,3.0,4.0" << OptionalRect();
        QTest::newRow("infinite") << "1.0,2.0,inf,4.0" << OptionalRect();
        // Right and bottom turn back into a size: 401 - 1 = 400 wide and 302 - 2 = 300 high.
        QTest::newRow("integers read too") << "1,2,401,302" << OptionalRect(QRectF(1, 2, 400, 300));
        // Only the first four numbers make the rectangle, yet the next row shows that every part
        // has to be a number, even one that is not used.
        QTest::newRow("a fifth number is ignored") << "1,2,401,302,9" << OptionalRect(QRectF(1, 2, 400, 300));
        QTest::newRow("a fifth part that is no number") << "1,2,401,302,x" << OptionalRect();
    }
    void boundsTextRead()
    {
        QFETCH(QString, text);
        QFETCH(OptionalRect, bounds);
        QCOMPARE(ql::desktop::parseWindowBounds(text), bounds);
    }

    void boundsValidation_data()
    {
        QTest::addColumn<QRectF>("bounds");
        QTest::addColumn<QList<ScreenInfo>>("screens");
        QTest::addColumn<bool>("valid");
        // A screen is its frame and its scale factor. The second list puts another screen directly
        // to the right, starting at x = 1920 and ending at 3200.
        const QList<ScreenInfo> one {{QRectF(0, 0, 1920, 1080), 1.0}};
        const QList<ScreenInfo> two {{QRectF(0, 0, 1920, 1080), 1.0}, {QRectF(1920, 0, 1280, 1024), 1.0}};
        const QList<ScreenInfo> retina {{QRectF(0, 0, 2880, 1800), 2.0}};
        QTest::newRow("300 wide is ignored though it fits") << QRectF(100, 100, 300, 500) << one << false;
        QTest::newRow("299 high is ignored") << QRectF(100, 100, 500, 299) << one << false;
        // 350 x 300 is the smallest size accepted, the same as the window's minimum size. The two
        // rows above each miss it in one direction only.
        QTest::newRow("350 x 300 that fits") << QRectF(100, 100, 350, 300) << one << true;
        QTest::newRow("top left corner on the frame") << QRectF(0, 0, 440, 850) << one << true;
        // 1480 + 440 = 1920 lies on the frame's right edge and is refused, while 1479 + 440 = 1919
        // passes. The left and top edges may touch the frame, the right and bottom ones may not.
        QTest::newRow("right edge on the frame's right edge") << QRectF(1480, 0, 440, 850) << one << false;
        QTest::newRow("one pixel left of it") << QRectF(1479, 0, 440, 850) << one << true;
        QTest::newRow("bottom edge on the frame's bottom edge") << QRectF(0, 230, 440, 850) << one << false;
        QTest::newRow("left of every screen") << QRectF(-10, 0, 440, 850) << one << false;
        QTest::newRow("on the second screen") << QRectF(2000, 100, 440, 850) << two << true;
        // The bounds run from 1700 to 2140, past the end of the first screen at 1920 and starting
        // before the second. One screen has to hold the whole window; the screens together do not
        // count.
        QTest::newRow("across two screens") << QRectF(1700, 100, 440, 850) << two << false;
        QTest::newRow("no screen") << QRectF(100, 100, 440, 850) << QList<ScreenInfo>() << false;
        // With scale 2 the right edge 100 + 1300 = 1400 stands for 2800 device pixels, inside the
        // 2880 of the frame. The next row reaches 1440, which is exactly 2880, and is refused like
        // an unscaled window on the edge.
        QTest::newRow("scaled: fits in device pixels") << QRectF(100, 100, 1300, 700) << retina << true;
        QTest::newRow("scaled: past the frame") << QRectF(100, 100, 1340, 700) << retina << false;
    }
    void boundsValidation()
    {
        QFETCH(QRectF, bounds);
        QFETCH(QList<ScreenInfo>, screens);
        QFETCH(bool, valid);
        // Valid bounds come back unchanged: they are accepted or dropped as a whole, never moved
        // or shrunk to fit.
        QCOMPARE(ql::desktop::validWindowBounds(bounds, screens), valid ? OptionalRect(bounds) : OptionalRect());
        // Bounds that were never stored stay absent whatever the screens are.
        QCOMPARE(ql::desktop::validWindowBounds(std::nullopt, screens), OptionalRect());
    }

    // The configuration neither shows nor hides: the window keeps the state the start gave it (hidden
    // until the start decides; shown by a stalled start-up screen), so it is never shown, hidden and shown.
    void configurationKeepsTheWindowsVisibility_data()
    {
        QTest::addColumn<bool>("visibleBefore");
        QTest::newRow("hidden at start") << false;
        QTest::newRow("shown by a stalled start-up") << true;
    }
    void configurationKeepsTheWindowsVisibility()
    {
        QFETCH(bool, visibleBefore);
        QTemporaryDir folder;
        Desktop desktop(folder.path());
        // Set before the controller exists, so the configuration meets the window in this state.
        desktop.window->visible = visibleBefore;
        desktop.start();
        desktop.window->becomeReady();
        QVERIFY(desktop.manager->configured());
        QCOMPARE(desktop.window->visible, visibleBefore);
        QVERIFY(!desktop.window->calls.contains("hide"));
        // No case here asks for a show, so the deferred one has nothing to do and must not appear
        // either.
        QVERIFY(!desktop.window->calls.contains("show"));
    }

    // The configuration in its order: sized, tray, listener, close interception, minimum size,
    // stored bounds and maximised state, then the deferred show, once, with the latest request.
    void configurationOrder_data()
    {
        QTest::addColumn<QString>("storedBounds");
        // The variant has three uses: invalid stores nothing, a bool is stored as a bool, and a
        // string is stored as text.
        QTest::addColumn<QVariant>("storedMaximised");
        QTest::addColumn<QStringList>("calls");
        // These come from the tray fake and reach the window's list through the shared journal.
        const QStringList tray {"tray listener", "tray icon", "tray menu", "tray toolTip"};
        const QStringList head;
        const QStringList fixed {"listener", "preventClose", "minimumSize 350x300"};
        // The test asks for support and then for about before the window is ready. Only about is
        // carried out, with one show and one focus.
        const QStringList shown {"show", "focus", "navigate 1 TrayNavigationType.about"};
        QTest::newRow("first start") << "" << QVariant()
                                     << head + QStringList {"readyToShow 440x850 min 350x300"} + tray + fixed + shown;
        QTest::newRow("bounds and maximised") << "120.0,40.0,560.0,890.0" << QVariant(true)
                                              << head + QStringList {"readyToShow 440x850 min 350x300"} + tray + fixed
                                                     + QStringList {"setBounds 120,40,440,850", "maximize"} + shown;
        // The text gives 360 - 10 = 350 by 310 - 10 = 300. Accepted bounds are used twice: their
        // size when the window is first made ready, and the full rectangle in setBounds at the
        // end.
        QTest::newRow("350 x 300 that fits") << "10.0,10.0,360.0,310.0" << QVariant(false)
                                             << head + QStringList {"readyToShow 350x300 min 350x300"} + tray + fixed
                                                    + QStringList {"setBounds 10,10,350,300"} + shown;
        // 300 is narrower than the minimum of 350, so the stored bounds are dropped entirely: the
        // default size is used and no setBounds follows.
        QTest::newRow("too narrow: default size")
            << "0.0,0.0,300.0,900.0" << QVariant(false)
            << head + QStringList {"readyToShow 440x850 min 350x300"} + tray + fixed + shown;
        QTest::newRow("right edge on the screen's: default size")
            << "1480.0,0.0,1920.0,850.0" << QVariant()
            << head + QStringList {"readyToShow 440x850 min 350x300"} + tray + fixed + shown;
        QTest::newRow("maximised stored as text counts as not")
            << "" << QVariant("true") << head + QStringList {"readyToShow 440x850 min 350x300"} + tray + fixed + shown;
    }
    void configurationOrder()
    {
        QFETCH(QString, storedBounds);
        QFETCH(QVariant, storedMaximised);
        QFETCH(QStringList, calls);
        QTemporaryDir folder;
        Desktop desktop(folder.path());
        // The stored state is written before the start, as the configuration reads it from the
        // box.
        if (!storedBounds.isEmpty())
            ql::test::run(desktop.storage->putString("window_bounds", storedBounds));
        // The type picks the overload, so the box holds a real bool or a text. Turning both into
        // text would remove the difference the last row is about.
        if (storedMaximised.typeId() == QMetaType::Bool)
            ql::test::run(desktop.storage->putString("window_maximised", storedMaximised.toBool()));
        else if (storedMaximised.isValid())
            ql::test::run(desktop.storage->putString("window_maximised", storedMaximised.toString()));

        DesktopManager& manager = desktop.start();
        manager.show(true, TrayNavigationType::support);
        manager.show(true, TrayNavigationType::about);
        QVERIFY(!manager.configured());
        // Neither the start nor the two requests touch the window or the tray before the window is
        // ready.
        QVERIFY(desktop.window->calls.isEmpty());

        desktop.window->becomeReady();
        QVERIFY(manager.configured());
        QCOMPARE(desktop.window->calls, calls);
        QCOMPARE(ql::ui::WindowMaximizedState::instance().maximized(), calls.contains("maximize"));
        // The maximised state is one object for the whole process, so it is put back for the cases
        // that follow.
        ql::ui::WindowMaximizedState::instance().setMaximized(false);

        // Shown once only.
        desktop.window->calls.clear();
        // A second configure after the first has finished must do nothing: no new tray set-up, and
        // the request already served is not shown again.
        ql::test::run(manager.configure());
        QVERIFY(desktop.window->calls.isEmpty());
    }

    // The stored state follows the window; the next start uses it.
    void stateFollowsTheWindowAcrossStarts()
    {
        QTemporaryDir folder;
        {
            // The inner scope ends the first run and closes its box before the second run opens
            // the same folder.
            Desktop desktop(folder.path());
            desktop.start();
            desktop.window->becomeReady();
            // The configuration does not store the default size; bounds are written only once the
            // window has moved.
            QCOMPARE(desktop.storage->getString("window_bounds"), QString());
            desktop.window->moveTo(QRectF(300, 50, 500, 700));
            // Stored as edges again: 300 + 500 = 800 and 50 + 700 = 750.
            QCOMPARE(desktop.storage->getString("window_bounds"), "300.0,50.0,800.0,750.0");
            desktop.window->setMaximized(true);
            QVERIFY(desktop.storage->getBool("window_maximised"));
            QVERIFY(ql::ui::WindowMaximizedState::instance().maximized());
            desktop.window->setMaximized(false);
            // The default passed is true, so a false result proves that false was stored and not
            // that the key is missing.
            QVERIFY(!desktop.storage->getBool("window_maximised", true));
            QVERIFY(!ql::ui::WindowMaximizedState::instance().maximized());
            // Left maximised on purpose, so the next start has both bounds and a maximised state
            // to restore.
            desktop.window->setMaximized(true);
        }
        Desktop next(folder.path());
        next.start();
        next.window->becomeReady();
        QVERIFY(next.window->calls.contains("readyToShow 500x700 min 350x300"));
        QVERIFY(next.window->calls.contains("setBounds 300,50,500,700"));
        QVERIFY(next.window->calls.contains("maximize"));
        // Restoring the bounds and maximising must not make the window visible, as nobody has
        // asked for a show yet.
        QVERIFY(!next.window->visible);
        ql::ui::WindowMaximizedState::instance().setMaximized(false);
    }

    // The close button: with a tray the window hides; without one the app ends as through Exit (refused
    // the same way while an SOS or a journey runs, the window staying), or, with Exit hidden by the managed
    // configuration, the window is minimised. The tray is asked at each close.
    void closeButton_data()
    {
        QTest::addColumn<bool>("tray");
        QTest::addColumn<bool>("hideExit");
        QTest::addColumn<bool>("sos");
        QTest::addColumn<bool>("journey");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QString>("toast");
        const QString sosRefused = "Quillorane can't exit while an SOS is active";
        QTest::newRow("tray: hides") << true << false << false << false << "hidden"
                                     << "";
        QTest::newRow("tray, SOS: hides") << true << false << true << false << "hidden"
                                          << "";
        QTest::newRow("tray, Exit hidden: hides") << true << true << false << false << "hidden"
                                                  << "";
        QTest::newRow("no tray: ends with 0") << false << false << false << false << "exit 0"
                                              << "";
        QTest::newRow("no tray, SOS: stays") << false << false << true << false << "shown" << sosRefused;
        QTest::newRow("no tray, journey: stays") << false << false << false << true << "shown"
                                                 << "Quillorane can't exit while a Escortline is active";
        // With Exit hidden the close button must not end the app either. This branch never reaches
        // the safety check, so the next row minimises during an SOS without a toast.
        QTest::newRow("no tray, Exit hidden: minimised") << false << true << false << false << "minimised"
                                                         << "";
        QTest::newRow("no tray, Exit hidden, SOS: minimised") << false << true << true << false << "minimised"
                                                              << "";
    }
    void closeButton()
    {
        QFETCH(bool, tray);
        QFETCH(bool, hideExit);
        QFETCH(bool, sos);
        QFETCH(bool, journey);
        QFETCH(QString, outcome);
        QFETCH(QString, toast);
        AppTexts texts("en");
        Desktop desktop(m_folder.path(), {{"hideExitMenuItem", hideExit}});
        DesktopManager& manager = desktop.start();
        desktop.window->becomeReady();
        manager.show();
        QVERIFY(desktop.window->visible);
        // The tray changes only after the configuration, so an answer remembered from the start
        // would give the wrong outcome.
        desktop.tray->available = tray;
        desktop.sosRunning = sos;
        desktop.escortlineRunning = journey;
        // The toast object is shared by the process; a spy made just before the close counts only
        // what this close shows.
        QSignalSpy toasts(&ql::ui::Toast::instance(), &ql::ui::Toast::showRequested);
        desktop.window->pressClose();
        QString seen = "shown";
        // The exit comes first because the fake exit leaves the window as it was, so its
        // visibility alone would not tell an exit from a refusal.
        if (!desktop.exitCodes.isEmpty())
            seen = QString("exit %1").arg(desktop.exitCodes.front());
        else if (!desktop.window->visible)
            seen = "hidden";
        else if (desktop.window->minimized)
            seen = "minimised";
        QCOMPARE(seen, outcome);
        QCOMPARE(desktop.exitCodes.size(), outcome.startsWith("exit") ? 1 : 0);
        QCOMPARE(toasts.size(), toast.isEmpty() ? 0 : 1);
        // The first argument of the first recorded signal is the toast's message.
        if (!toast.isEmpty())
            QCOMPARE(toasts.front().front().toString(), toast);
    }

    // A tray host that comes or goes while the app runs: each close asks the tray as it is then.
    void closeFollowsTheTray()
    {
        Desktop desktop(m_folder.path());
        DesktopManager& manager = desktop.start();
        desktop.window->becomeReady();
        desktop.tray->available = false;
        manager.show();
        desktop.tray->available = true; // a tray host starts
        desktop.window->pressClose();
        QVERIFY(!desktop.window->visible);
        QVERIFY(desktop.exitCodes.isEmpty());
        manager.show();
        desktop.tray->available = false; // and ends
        desktop.window->pressClose();
        QCOMPARE(desktop.exitCodes, QList<int> {0});
    }

    void trayMenu_data()
    {
        QTest::addColumn<bool>("hideExit");
        QTest::addColumn<QStringList>("keys");
        // Hiding Exit takes the separator with it, so the menu does not end in a line with nothing
        // below.
        QTest::newRow("with Exit") << false << QStringList {"show_window", "show_about", "show_support", "-", "exit_app"};
        QTest::newRow("hideExitMenuItem") << true << QStringList {"show_window", "show_about", "show_support"};
    }
    void trayMenu()
    {
        QFETCH(bool, hideExit);
        QFETCH(QStringList, keys);
        Desktop desktop(m_folder.path(), {{"hideExitMenuItem", hideExit}});
        desktop.start();
        desktop.window->becomeReady();
        QCOMPARE(keysOf(desktop.tray->items), keys);
        QCOMPARE(desktop.tray->icon, ":/assets/images/tray_icon.png");
        QVERIFY(!QIcon(desktop.tray->icon).isNull());
        QCOMPARE(desktop.tray->toolTip, "Quillorane");
        // English before the app's texts exist.
        QCOMPARE(labelsOf(desktop.tray->items).first(), "Open Quillorane");
    }

    // The labels are those of the language at set-up, and stay so.
    void trayLabelsLocalisedOnce()
    {
        AppTexts texts("de");
        Desktop desktop(m_folder.path());
        desktop.start();
        desktop.window->becomeReady();
        const QStringList german {"Quillorane öffnen", "Info", "Support", "Beenden"};
        QCOMPARE(labelsOf(desktop.tray->items), german);
        texts.localization.switchLocale("fr");
        QCOMPARE(labelsOf(desktop.tray->items), german);
        // The menu was handed to the tray once, so the change of language did not lead to a second
        // menu that merely had the same labels.
        QCOMPARE(desktop.tray->calls.count("menu"), 1);
    }

    void trayActions_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("open") << "show_window" << QStringList {"show", "focus", "navigate 1 TrayNavigationType.home"};
        QTest::newRow("about") << "show_about" << QStringList {"show", "focus", "navigate 1 TrayNavigationType.about"};
        QTest::newRow("support") << "show_support" << QStringList {"show", "focus", "navigate 1 TrayNavigationType.support"};
        QTest::newRow("unknown key") << "nothing" << QStringList();
    }
    void trayActions()
    {
        QFETCH(QString, key);
        QFETCH(QStringList, calls);
        Desktop desktop(m_folder.path());
        desktop.start();
        desktop.window->becomeReady();
        // The calls of the configuration are dropped, so the expected lists hold only what the
        // click causes.
        desktop.window->calls.clear();
        // The click goes straight to the listener that the controller registered during its
        // configuration, with the item's key as the tray would report it.
        desktop.tray->listener->onTrayMenuItemClick(key);
        QCOMPARE(desktop.window->calls, calls);
        QVERIFY(desktop.exitCodes.isEmpty());
    }

    void iconPressPopsTheMenu()
    {
        Desktop desktop(m_folder.path());
        desktop.start();
        desktop.window->becomeReady();
        desktop.tray->listener->onTrayIconMouseDown();
        desktop.tray->listener->onTrayIconRightMouseDown();
        // Both buttons ask for the menu, one pop-up for each press.
        QCOMPARE(desktop.tray->popUps, 2);
    }

    void exitRefusedWhileSafetyRuns_data()
    {
        QTest::addColumn<bool>("sos");
        QTest::addColumn<bool>("journey");
        QTest::addColumn<QString>("toast");
        QTest::newRow("SOS") << true << false << "Quillorane can't exit while an SOS is active";
        // When both run, only one toast appears, and it names the SOS.
        QTest::newRow("SOS during a journey") << true << true << "Quillorane can't exit while an SOS is active";
        QTest::newRow("journey") << false << true << "Quillorane can't exit while a Escortline is active";
        QTest::newRow("neither: exit 0") << false << false << "";
    }
    void exitRefusedWhileSafetyRuns()
    {
        QFETCH(bool, sos);
        QFETCH(bool, journey);
        QFETCH(QString, toast);
        AppTexts texts("en");
        Desktop desktop(m_folder.path());
        desktop.start();
        desktop.window->becomeReady();
        desktop.sosRunning = sos;
        desktop.escortlineRunning = journey;
        QSignalSpy toasts(&ql::ui::Toast::instance(), &ql::ui::Toast::showRequested);
        desktop.tray->listener->onTrayMenuItemClick("exit_app");
        if (toast.isEmpty()) {
            QCOMPARE(desktop.exitCodes, QList<int> {0});
            QCOMPARE(toasts.size(), 0);
        } else {
            QVERIFY(desktop.exitCodes.isEmpty());
            QCOMPARE(toasts.size(), 1);
            QCOMPARE(toasts.front().front().toString(), toast);
        }
    }

    void windowOperations_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QStringList>("calls");
        // On top is switched on and straight off again: the window comes forward but does not stay
        // above the others afterwards.
        QTest::newRow("bringToFront") << "bringToFront" << QStringList {"show", "focus", "alwaysOnTop 1", "alwaysOnTop 0"};
        QTest::newRow("setWindowFullScreen")
            << "setWindowFullScreen" << QStringList {"maximize", "fullScreen 1", "show", "alwaysOnTop 1"};
        QTest::newRow("resetWindowSize") << "resetWindowSize" << QStringList {"alwaysOnTop 0", "fullScreen 0", "unmaximize"};
    }
    void windowOperations()
    {
        QFETCH(QString, operation);
        QFETCH(QStringList, calls);
        Desktop desktop(m_folder.path());
        DesktopManager& manager = desktop.start();
        desktop.window->becomeReady();
        desktop.window->calls.clear();
        if (operation == "bringToFront")
            ql::test::run(manager.bringToFront());
        else if (operation == "setWindowFullScreen")
            ql::test::run(manager.setWindowFullScreen());
        else
            ql::test::run(manager.resetWindowSize());
        QCOMPARE(desktop.window->calls, calls);
        // The full-screen operation maximises the window, which can reach the shared maximised
        // state, so it is cleared for later cases.
        ql::ui::WindowMaximizedState::instance().setMaximized(false);
    }

    // The tray of a widgets application: one action per item, named by its key, a disabled separator,
    // and a triggered action reported by key. Without a tray (offscreen) the menu is made at its first
    // pop-up, which a click on the icon asks for (as the desktop manager does).
    void qtTrayMenu()
    {
        QVERIFY2(!QSystemTrayIcon::isSystemTrayAvailable(), "this case needs a desktop without a tray");
        ql::platform::QtTrayService tray;
        struct Listener : ql::platform::TrayListener {
            // The listener needs the tray itself, because the service only reports the press and
            // leaves opening the menu to whoever listens.
            ql::platform::QtTrayService* tray = nullptr;
            QStringList clicked;
            void onTrayIconMouseDown() override { tray->popUpContextMenu(); }
            void onTrayMenuItemClick(const QString& key) override { clicked << key; }
        } listener;
        listener.tray = &tray;
        tray.setListener(&listener);
        // The third item has no key or label, only the separator flag, and still counts as one of
        // the four actions below.
        tray.setContextMenu({{"show_window", "Open Quillorane"}, {"show_about", "About"}, {{}, {}, true}, {"exit_app", "Exit"}});
        QVERIFY(!tray.menu());
        QVERIFY(!tray.icon()->contextMenu());
        // There is no real icon to click without a tray, so the test emits the icon's own signal;
        // Qt's signals are public and can be raised from outside.
        emit tray.icon()->activated(QSystemTrayIcon::Trigger);
        QVERIFY(tray.menu());
        QL_TRY_VERIFY(tray.menu()->isVisible());
        tray.menu()->hide();
        const QList<QAction*> actions = tray.menu()->actions();
        QCOMPARE(actions.size(), 4);
        // The key travels as the action's object name, separate from the text that the user sees.
        QCOMPARE(actions[0]->objectName(), "show_window");
        QCOMPARE(actions[0]->text(), "Open Quillorane");
        QVERIFY(actions[2]->isSeparator());
        QVERIFY(!actions[2]->isEnabled());
        QCOMPARE(actions[3]->objectName(), "exit_app");
        QCOMPARE(tray.icon()->contextMenu(), tray.menu());
        // Triggered in the reverse of the menu's order, so the list shows that each action reports
        // its own key and in the order of the clicks.
        actions[3]->trigger();
        actions[1]->trigger();
        QCOMPARE(listener.clicked, (QStringList {"exit_app", "show_about"}));
        tray.setToolTip("Quillorane");
        QCOMPARE(tray.icon()->toolTip(), "Quillorane");
    }
};

#include "tst_desktop_manager.moc"

} // namespace QL_FILE_SCOPE

// Menus and the tray icon are widgets, so they need the QApplication that this macro creates in a
// program built with Qt Widgets. It defines main and so stands outside the namespace.
QTEST_MAIN(QL_FILE_SCOPE::TestDesktopManager)
