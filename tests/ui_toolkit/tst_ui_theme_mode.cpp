#include "platform/color_scheme/fake_color_scheme_source.h"
#include "platform/color_scheme/portal_color_scheme_source.h"
#include "ql_ui_toolkit/theme_providers.h"

#include <QDBusVariant>
#include <QSignalSpy>
#include <QTest>

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>
#include <stdexcept>
#include <vector>

using namespace ql::ui;
using ql::platform::FakeColorSchemeSource;

namespace {

/// A store whose writes fail.
class FailingStore final : public ThemeStore {
public:
    QString getString(QString, QString defaultValue) override { return defaultValue; }
    QCoro::Task<void> putString(QString, QString) override
    {
        throw std::runtime_error("disk full");
        co_return;
    }
};

QCoro::Task<void> captureFailure(QCoro::Task<void> task, std::exception_ptr* failure)
{
    try {
        co_await task;
    } catch (...) {
        *failure = std::current_exception();
    }
}

// Runs a task to its end; its failure is rethrown here (waiting on a failing task directly never ends).
void runSync(QCoro::Task<void> task)
{
    std::exception_ptr failure;
    QCoro::waitFor(captureFailure(std::move(task), &failure));
    if (failure)
        std::rethrow_exception(failure);
}

/// The theme stack as the shell builds it, over a given store and desktop preference.
struct Stack {
    explicit Stack(ThemeStore& store, bool desktopDark)
        : colorScheme(desktopDark), storage(store), modes(storage), theme(storage, modes, colorScheme)
    {
        theme.setChatThemeHook([this](std::optional<ThemeMode> mode) { chatModes.push_back(mode); });
    }

    FakeColorSchemeSource colorScheme;
    ThemeModeStorage storage;
    ThemeModeProvider modes;
    ThemeProvider theme;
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
        if (!stored.isEmpty())
            runSync(store.putString(QStringLiteral("theme"), stored));
        Stack stack(store, true);
        QVERIFY(stack.theme.dark());
        QCOMPARE(stack.modes.mode(), ThemeMode::System);
        QCOMPARE(stack.theme.getTheme(), ThemeMode::System);
        QCOMPARE(store.getString(QStringLiteral("theme")), stored);
        QCOMPARE(store.contains(QStringLiteral("theme")), !stored.isEmpty());

        // A system switch is followed, and the chat theme is told "no mode".
        stack.colorScheme.setDark(false);
        QVERIFY(!stack.theme.dark());
        QCOMPARE(stack.chatModes.size(), std::size_t(1));
        QCOMPARE(stack.chatModes.back(), std::nullopt);

        // No mode is not cached: a later stored mode is read.
        runSync(store.putString(QStringLiteral("theme"), QStringLiteral("ThemeMode.dark")));
        QCOMPARE(stack.storage.getTheme(), std::optional(ThemeMode::Dark));
    }

    void choosingLightWhileTheDesktopIsDark()
    {
        MemoryThemeStore store;
        Stack stack(store, true);
        QSignalSpy themeChanged(&stack.theme, &ThemeProvider::themeChanged);
        QSignalSpy modeChanged(&stack.theme, &ThemeProvider::modeChanged);

        auto task = stack.theme.setTheme(ThemeMode::Light);
        // The theme changes at once, the mode a turn of the event loop later.
        QVERIFY(!stack.theme.dark());
        QCOMPARE(themeChanged.size(), 1);
        QCOMPARE(stack.modes.mode(), ThemeMode::System);
        runSync(std::move(task));
        QCOMPARE(store.getString(QStringLiteral("theme")), QStringLiteral("ThemeMode.light"));
        QCOMPARE(stack.chatModes.back(), std::optional(ThemeMode::Light));
        QTRY_COMPARE(stack.modes.mode(), ThemeMode::Light);
        QCOMPARE(stack.theme.modeName(), QStringLiteral("light"));
        QVERIFY(modeChanged.size() >= 1);

        // Desktop switches no longer change the theme or tell the chat screens.
        const std::size_t chatCalls = stack.chatModes.size();
        stack.colorScheme.setDark(false);
        stack.colorScheme.setDark(true);
        QVERIFY(!stack.theme.dark());
        QCOMPARE(themeChanged.size(), 1);
        QCOMPARE(stack.chatModes.size(), chatCalls);
    }

    void choosingSystemAfterLightFollowsTheDesktopAtOnce()
    {
        MemoryThemeStore store;
        runSync(store.putString(QStringLiteral("theme"), QStringLiteral("ThemeMode.light")));
        Stack stack(store, true);
        QVERIFY(!stack.theme.dark());
        QCOMPARE(stack.modes.mode(), ThemeMode::Light);
        runSync(stack.theme.setTheme(ThemeMode::System));
        QVERIFY(stack.theme.dark());
        QCOMPARE(store.getString(QStringLiteral("theme")), QStringLiteral("ThemeMode.system"));

        // A stored system mode follows the desktop's switches and tells the chat screens.
        stack.colorScheme.setDark(false);
        QVERIFY(!stack.theme.dark());
        QCOMPARE(stack.chatModes.back(), std::optional(ThemeMode::System));
    }

    void aFailedStoreKeepsTheNewThemeAndSkipsTheChat()
    {
        FailingStore store;
        Stack stack(store, false);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, runSync(stack.theme.setTheme(ThemeMode::Dark)));
        QVERIFY(stack.theme.dark());
        QVERIFY(stack.chatModes.empty());
    }

    void chatCacheGetsTheStoredMode()
    {
        MemoryThemeStore store;
        std::vector<ThemeMode> cached;
        ThemeModeStorage storage(store, [&cached](ThemeMode mode) -> QCoro::Task<void> {
            cached.push_back(mode);
            co_return;
        });
        runSync(storage.setTheme(ThemeMode::Dark));
        QCOMPARE(cached, std::vector<ThemeMode>{ThemeMode::Dark});
        QCOMPARE(storage.getTheme(), std::optional(ThemeMode::Dark));
    }

    void portalValues_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("dark");
        QTest::newRow("prefer dark") << QVariant(1u) << true;
        QTest::newRow("prefer light") << QVariant(2u) << false;
        QTest::newRow("no preference") << QVariant(0u) << false;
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

    void portalWithoutABusIsLight()
    {
        ql::platform::PortalColorSchemeSource source(
            QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("ql-none")));
        QVERIFY(!source.prefersDark());
    }
};

QTEST_GUILESS_MAIN(TestUiThemeMode)
#include "tst_ui_theme_mode.moc"
