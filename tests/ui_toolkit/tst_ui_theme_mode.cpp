/*
 * Checks how a stored mode text and the desktop's preference together decide between a light and a
 * dark theme, and how the D-Bus portal source obtains that preference. The mode tests fill a
 * store, build a Stack over it, then choose a mode or flip the fake desktop and compare the theme,
 * the mode, the stored text and what the chat hook received. The portal tests use no store: they
 * feed values to the decoder, run a fake portal on a private bus, or give the source a dead
 * connection.
 */
#include "kit/patience.h"
#include "kit/task_outcome.h"
#include "platform/color_scheme/fake_color_scheme_source.h"
#include "platform/color_scheme/portal_color_scheme_source.h"
#include "ql_ui_toolkit/theme_providers.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QThread>

#include <qcoro/qcorotask.h>

#include <optional>
#include <stdexcept>
#include <vector>

namespace QL_FILE_SCOPE {

using namespace ql::ui;
using ql::platform::FakeColorSchemeSource;

namespace {

/// A store whose writes fail.
class FailingStore final : public ThemeStore {
public:
    // Reads act as if nothing were stored, so a Stack over this store starts without a chosen
    // mode.
    QString getString(QString, QString defaultValue) override { return defaultValue; }
    QCoro::Task<void> putString(QString, QString) override
    {
        throw std::runtime_error("disk full");
        // Never reached, but its presence makes the function a coroutine: the exception is then
        // kept in the task and rethrown to whoever awaits it, instead of leaving the call itself.
        co_return;
    }
};

/// A stand-in for the desktop portal's settings on a private bus. Read answers the colour scheme
/// wrapped in a second variant, as the portal does.
class FakePortalSettings : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    // Set before the object moves to its thread, so that no write races with Read.
    uint scheme = 0;

public Q_SLOTS:
    QDBusVariant Read(const QString& nameSpace, const QString& key)
    {
        // Any other setting gets an empty string in the same double wrapping, so a source asking
        // under a wrong name would find no number.
        if (nameSpace != QLatin1String("org.freedesktop.appearance") || key != QLatin1String("color-scheme"))
            return QDBusVariant(QVariant::fromValue(QDBusVariant(QString())));
        return QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant(scheme))));
    }
};

/// The theme stack as the shell builds it, over a given store and desktop preference.
struct Stack {
    explicit Stack(ThemeStore& store, bool desktopDark)
        : colorScheme(desktopDark), storage(store), modes(storage), theme(storage, modes, colorScheme)
    {
        // Attached once the theme is constructed, so chatModes holds only what is reported from
        // then on. The hook captures this, so a Stack has to stay where it was built.
        theme.setChatThemeHook([this](std::optional<ThemeMode> mode) { chatModes.push_back(mode); });
    }

    // The order of these members matters: storage, modes and theme are built from the ones above
    // them, and destruction in reverse removes theme before the objects it was given.
    FakeColorSchemeSource colorScheme;
    ThemeModeStorage storage;
    ThemeModeProvider modes;
    ThemeProvider theme;
    // An entry of nullopt means the hook was told "no mode"; an empty vector means it was not
    // called.
    std::vector<std::optional<ThemeMode>> chatModes;
};

} // namespace

/// Theme mode: the stored text, the first theme, the member's choice and the desktop's changes.
class TestUiThemeMode : public QObject {
    Q_OBJECT

private slots:
    void storedTextForms()
    {
        QCOMPARE(themeModeText(ThemeMode::System), QStringLiteral("ThemeMode.system"));
        QCOMPARE(parseThemeMode(QStringLiteral("ThemeMode.dark")), std::optional(ThemeMode::Dark));
        QCOMPARE(parseThemeMode(QStringLiteral("ThemeMode.bogus")), std::nullopt);
        // The prefix is part of the stored form, so the bare name is rejected like an unknown one.
        QCOMPARE(parseThemeMode(QStringLiteral("dark")), std::nullopt);
        QCOMPARE(parseThemeMode(QString()), std::nullopt);
    }

    void freshInstallFollowsTheDesktop_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::newRow("nothing stored") << QString();
        QTest::newRow("a text that names no mode") << QStringLiteral("ThemeMode.bogus");
    }
    void freshInstallFollowsTheDesktop()
    {
        QFETCH(QString, stored);
        MemoryThemeStore store;
        // The empty row leaves the key absent instead of storing an empty text; the contains check
        // below tells the two apart.
        if (!stored.isEmpty())
            ql::test::run(store.putString(QStringLiteral("theme"), stored));
        Stack stack(store, true);
        QVERIFY(stack.theme.dark());
        QCOMPARE(stack.modes.mode(), ThemeMode::System);
        QCOMPARE(stack.theme.getTheme(), ThemeMode::System);
        // Falling back to System must not write: an unknown text stays as it was and an absent key
        // stays absent.
        QCOMPARE(store.getString(QStringLiteral("theme")), stored);
        QCOMPARE(store.contains(QStringLiteral("theme")), !stored.isEmpty());

        // A system switch is followed, and the chat theme is told "no mode".
        stack.colorScheme.setDark(false);
        QVERIFY(!stack.theme.dark());
        QCOMPARE(stack.chatModes.size(), std::size_t(1));
        QCOMPARE(stack.chatModes.back(), std::nullopt);

        // No mode is not cached: a later stored mode is read.
        ql::test::run(store.putString(QStringLiteral("theme"), QStringLiteral("ThemeMode.dark")));
        QCOMPARE(stack.storage.getTheme(), std::optional(ThemeMode::Dark));
    }

    void choosingLightWhileTheDesktopIsDark()
    {
        MemoryThemeStore store;
        Stack stack(store, true);
        QSignalSpy themeChanged(&stack.theme, &ThemeProvider::themeChanged);
        QSignalSpy modeChanged(&stack.theme, &ThemeProvider::modeChanged);

        // QCoro tasks start eagerly, so part of setTheme has already run when the call returns.
        // Keeping the task allows a look at the state before it is run to its end.
        auto task = stack.theme.setTheme(ThemeMode::Light);
        // The theme changes at once, the mode a turn of the event loop later.
        QVERIFY(!stack.theme.dark());
        QCOMPARE(themeChanged.size(), 1);
        QCOMPARE(stack.modes.mode(), ThemeMode::System);
        ql::test::run(std::move(task));
        QCOMPARE(store.getString(QStringLiteral("theme")), QStringLiteral("ThemeMode.light"));
        QCOMPARE(stack.chatModes.back(), std::optional(ThemeMode::Light));
        QL_TRY_COMPARE(stack.modes.mode(), ThemeMode::Light);
        QCOMPARE(stack.theme.modeName(), QStringLiteral("light"));
        QVERIFY(modeChanged.size() >= 1);

        // Desktop switches no longer change the theme or tell the chat screens.
        const std::size_t chatCalls = stack.chatModes.size();
        // The desktop started dark, so the first call is a real switch and the second ends on
        // dark, which would show in the theme if it still followed.
        stack.colorScheme.setDark(false);
        stack.colorScheme.setDark(true);
        QVERIFY(!stack.theme.dark());
        QCOMPARE(themeChanged.size(), 1);
        QCOMPARE(stack.chatModes.size(), chatCalls);
    }

    void choosingSystemAfterLightFollowsTheDesktopAtOnce()
    {
        MemoryThemeStore store;
        ql::test::run(store.putString(QStringLiteral("theme"), QStringLiteral("ThemeMode.light")));
        Stack stack(store, true);
        QVERIFY(!stack.theme.dark());
        QCOMPARE(stack.modes.mode(), ThemeMode::Light);
        ql::test::run(stack.theme.setTheme(ThemeMode::System));
        // No desktop switch happened since the stack was built, so dark shows that choosing System
        // applies the current preference itself.
        QVERIFY(stack.theme.dark());
        QCOMPARE(store.getString(QStringLiteral("theme")), QStringLiteral("ThemeMode.system"));

        // A stored system mode follows the desktop's switches and tells the chat screens.
        stack.colorScheme.setDark(false);
        QVERIFY(!stack.theme.dark());
        // With nothing stored the same switch reports nullopt; here System was stored explicitly
        // and is reported as a mode.
        QCOMPARE(stack.chatModes.back(), std::optional(ThemeMode::System));
    }

    void aFailedStoreKeepsTheNewThemeAndSkipsTheChat()
    {
        FailingStore store;
        Stack stack(store, false);
        // The theme changes before the write and the chat is told after it, so the exception
        // leaves a dark theme and an uncalled hook. The light desktop ensures that dark can only
        // come from the choice.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, ql::test::run(stack.theme.setTheme(ThemeMode::Dark)));
        QVERIFY(stack.theme.dark());
        QVERIFY(stack.chatModes.empty());
    }

    void chatCacheGetsTheStoredMode()
    {
        MemoryThemeStore store;
        std::vector<ThemeMode> cached;
        // The callback refers to cached, which is declared first so that it outlives the storage.
        ThemeModeStorage storage(store, [&cached](ThemeMode mode) -> QCoro::Task<void> {
            cached.push_back(mode);
            co_return;
        });
        ql::test::run(storage.setTheme(ThemeMode::Dark));
        QCOMPARE(cached, std::vector<ThemeMode> {ThemeMode::Dark});
        QCOMPARE(storage.getTheme(), std::optional(ThemeMode::Dark));
    }

    void portalValues_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("dark");
        QTest::newRow("prefer dark") << QVariant(1u) << true;
        QTest::newRow("prefer light") << QVariant(2u) << false;
        QTest::newRow("no preference") << QVariant(0u) << false;
        // Both wrappers have to be peeled off before the number 1 is found and read as dark.
        QTest::newRow("wrapped twice, as Read answers")
            << QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(1u)))) << true;
        QTest::newRow("not a number") << QVariant(QStringLiteral("dark")) << false;
    }
    void portalValues()
    {
        QFETCH(QVariant, value);
        QFETCH(bool, dark);
        QCOMPARE(ql::platform::PortalColorSchemeSource::isDarkValue(value), dark);
    }

    // The portal source against a portal on a private bus: the first read, then the changes it
    // announces (other settings are ignored).
    void portalOnAPrivateBus()
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty())
            QSKIP("dbus-daemon is not installed");
        QProcess bus;
        // Without forking, the daemon remains the child process that kill reaches. It prints its
        // address to standard output, where the test reads it.
        bus.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
        QVERIFY(bus.waitForStarted());
        // A failed QVERIFY returns at once, so cleanup sits in scope guards. They run in reverse
        // order, which stops the bus only after both connections are closed.
        const auto stopBus = qScopeGuard([&bus] {
            bus.kill();
            bus.waitForFinished();
        });
        QVERIFY(bus.waitForReadyRead(5000));
        const QString address = QString::fromUtf8(bus.readLine()).trimmed();
        QVERIFY(!address.isEmpty());

        // The portal answers from a thread of its own: the source reads with a blocking call.
        QThread portalThread;
        portalThread.start();
        const auto stopThread = qScopeGuard([&portalThread] {
            portalThread.quit();
            portalThread.wait();
        });
        FakePortalSettings portal;
        portal.scheme = 1;
        // QtDBus runs exported slots in the thread the object lives in; this move lets Read answer
        // while the test thread is blocked.
        portal.moveToThread(&portalThread);
        QDBusConnection portalBus = QDBusConnection::connectToBus(address, QStringLiteral("ql-fake-portal"));
        const auto closePortal = qScopeGuard([] { QDBusConnection::disconnectFromBus(QStringLiteral("ql-fake-portal")); });
        QVERIFY(portalBus.isConnected());
        // Name and object are registered before the source exists, so that its first read finds a
        // portal.
        QVERIFY(portalBus.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
        QVERIFY(portalBus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal,
                                         QDBusConnection::ExportAllSlots));
        const auto unregister =
            qScopeGuard([&portalBus] { portalBus.unregisterObject(QStringLiteral("/org/freedesktop/portal/desktop")); });

        QDBusConnection appBus = QDBusConnection::connectToBus(address, QStringLiteral("ql-app"));
        const auto closeApp = qScopeGuard([] { QDBusConnection::disconnectFromBus(QStringLiteral("ql-app")); });
        ql::platform::PortalColorSchemeSource source(appBus);
        QVERIFY(source.prefersDark());

        QSignalSpy changed(&source, &ql::platform::ColorSchemeSource::changed);
        // A QVERIFY in a lambda leaves only the lambda: the failure is recorded, but the test body
        // goes on.
        const auto announce = [&portalBus](const char* nameSpace, const char* key, uint value) {
            QDBusMessage signal =
                QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
                                           QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("SettingChanged"));
            // The signal carries its value in one variant, where Read answers with two.
            signal << QString::fromLatin1(nameSpace) << QString::fromLatin1(key)
                   << QVariant::fromValue(QDBusVariant(QVariant(value)));
            QVERIFY(portalBus.send(signal));
        };
        announce("org.freedesktop.appearance", "color-scheme", 2);
        QL_TRY_COMPARE(changed.size(), 1);
        // The fake's scheme is still 1, so light can only come from the value in the signal, not
        // from a new Read.
        QVERIFY(!source.prefersDark());
        announce("org.freedesktop.appearance", "color-scheme", 1);
        QL_TRY_COMPARE(changed.size(), 2);
        QVERIFY(source.prefersDark());

        // Other settings of the portal change nothing.
        const auto deliver = [&source](const char* nameSpace, const char* key, uint value) {
            QVERIFY(QMetaObject::invokeMethod(
                &source, "onSettingChanged", Qt::DirectConnection, Q_ARG(QString, QString::fromLatin1(nameSpace)),
                Q_ARG(QString, QString::fromLatin1(key)), Q_ARG(QDBusVariant, QDBusVariant(QVariant(value)))));
        };
        // The source is dark now, so a wrongly accepted 2 would turn it light. One call has a
        // foreign key, the other a foreign namespace.
        deliver("org.freedesktop.appearance", "accent-color", 2);
        deliver("org.example.other", "color-scheme", 2);
        QCOMPARE(changed.size(), 2);
        QVERIFY(source.prefersDark());
        deliver("org.freedesktop.appearance", "color-scheme", 0);
        QCOMPARE(changed.size(), 3);
        QVERIFY(!source.prefersDark());
    }

    void portalWithoutABusIsLight()
    {
        // Nothing listens at this path, so the source gets an unconnected connection and has to
        // answer without a portal.
        ql::platform::PortalColorSchemeSource source(
            QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("ql-none")));
        QVERIFY(!source.prefersDark());
    }
};

#include "tst_ui_theme_mode.moc"

} // namespace QL_FILE_SCOPE

QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestUiThemeMode)
