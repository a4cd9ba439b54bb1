// The chat theme: `setMode` under a light and a dark desktop, the state built from the chat cache's
// stored theme, and the toolkit's theme handing its mode over through the chat-theme hook (the member's
// choice, and the desktop's changes while the app follows the system), as QML's `QLChatTheme` shows it.

#include "sm_fixture.h"

#include "kernel/providers/provider_container.h"
#include "platform/color_scheme/color_scheme_provider.h"
#include "platform/color_scheme/fake_color_scheme_source.h"
#include "ql_secure_messaging/theme/ql_chat_theme.h"
#include "ql_secure_messaging/theme/ql_chat_theme_object.h"
#include "ql_ui_toolkit/theme_mode_storage.h"
#include "ql_ui_toolkit/theme_providers.h"

#include <QSignalSpy>
#include <QTest>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using namespace ql;
using ql::sm::QLChatTheme;
using ql::sm::QLChatThemeState;
using ql::sm::qLChatThemeStateProvider;
using ql::ui::ThemeMode;

namespace {

const QColor kChatLightBackground = QColor::fromRgba(0xFFFFFFFF);
const QColor kChatDarkBackground = QColor::fromRgba(0xFF1F1C38);

/// A chat engine whose desktop preference is `dark` (for the chat cache and the colour-scheme source).
struct ThemeRun {
    explicit ThemeRun(bool dark) : scheme(std::make_shared<platform::FakeColorSchemeSource>(dark))
    {
        fx.platformDark = dark;
        fx.extraOverrides = {
            platform::colorSchemeSourceProvider.overrideWithValue(std::static_pointer_cast<platform::ColorSchemeSource>(scheme))};
        fx.start();
    }

    void setDesktopDark(bool dark)
    {
        fx.platformDark = dark;
        scheme->setDark(dark);
    }

    QLChatTheme theme() { return fx.container->read(qLChatThemeStateProvider); }
    std::shared_ptr<QLChatThemeState> state() { return fx.container->notifier(qLChatThemeStateProvider); }

    test::SmFixture fx;
    std::shared_ptr<platform::FakeColorSchemeSource> scheme;
};

} // namespace

class TestSmTheme : public QObject {
    Q_OBJECT

private slots:
    void themes()
    {
        const QLChatTheme light = sm::QLLightChatTheme();
        const QLChatTheme dark = sm::QLDarkChatTheme();
        QCOMPARE(light.backgroundColor, kChatLightBackground);
        QCOMPARE(dark.backgroundColor, kChatDarkBackground);
        QCOMPARE(light.errorColor, QColor::fromRgba(0xFFFF6767));
        QCOMPARE(dark.errorColor, QColor::fromRgba(0xFFFF6767));
        QCOMPARE(light.avatarTextColor, QColor(Qt::white));
        QCOMPARE(light.avatarFontSize, 12.0);
        QCOMPARE(dark.avatarTextColor, QColor::fromRgba(0xFF0A0D14));
        QCOMPARE(dark.avatarFontSize, 21.0);
        for (const QLChatTheme& theme : {light, dark}) {
            QCOMPARE(theme.avatarFontWeight, 800);
            QCOMPARE(theme.avatarLineHeight, 1.333);
        }
    }

    void setMode_data()
    {
        QTest::addColumn<std::optional<ThemeMode>>("mode");
        QTest::addColumn<bool>("desktopDark");
        QTest::addColumn<bool>("dark");
        QTest::newRow("none, light desktop") << std::optional<ThemeMode>() << false << false;
        QTest::newRow("none, dark desktop") << std::optional<ThemeMode>() << true << true;
        QTest::newRow("system, light desktop") << std::optional(ThemeMode::System) << false << false;
        QTest::newRow("system, dark desktop") << std::optional(ThemeMode::System) << true << true;
        QTest::newRow("light, dark desktop") << std::optional(ThemeMode::Light) << true << false;
        QTest::newRow("dark, light desktop") << std::optional(ThemeMode::Dark) << false << true;
    }
    void setMode()
    {
        QFETCH(std::optional<ThemeMode>, mode);
        QFETCH(bool, desktopDark);
        QFETCH(bool, dark);
        // Built while the desktop shows the other brightness, so every row changes the theme.
        ThemeRun run(!desktopDark);
        QCOMPARE(run.theme().dark, !desktopDark);
        run.setDesktopDark(desktopDark);
        QList<bool> heard;
        Subscription listening = run.fx.container->listen(
            qLChatThemeStateProvider, [&heard](const auto&, const QLChatTheme& next) { heard.append(next.dark); });

        run.state()->setMode(mode);
        QCOMPARE(run.theme().dark, dark);
        QCOMPARE(run.theme().backgroundColor, dark ? kChatDarkBackground : kChatLightBackground);
        QCOMPARE(run.state()->resolvedMode(), dark ? ThemeMode::Dark : ThemeMode::Light);
        QCOMPARE(heard, dark == !desktopDark ? QList<bool>() : QList<bool> {dark}); // told only of a change
    }

    /// Built from the chat cache's stored mode; without one the desktop decides; an unknown text is light.
    void builtFromStoredTheme_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("desktopDark");
        QTest::addColumn<bool>("dark");
        QTest::newRow("nothing stored, dark desktop") << QString() << true << true;
        QTest::newRow("nothing stored, light desktop") << QString() << false << false;
        QTest::newRow("dark, light desktop") << u"ThemeMode.dark"_s << false << true;
        QTest::newRow("light, dark desktop") << u"ThemeMode.light"_s << true << false;
        QTest::newRow("system, dark desktop") << u"ThemeMode.system"_s << true << true;
        QTest::newRow("unknown text, dark desktop") << u"ThemeMode.sepia"_s << true << false;
    }
    void builtFromStoredTheme()
    {
        QFETCH(QString, stored);
        QFETCH(bool, desktopDark);
        QFETCH(bool, dark);
        ThemeRun run(desktopDark);
        run.fx.signIn(u"a-1"_s, "123");
        run.fx.initialize();
        if (!stored.isEmpty())
            run.fx.preferences->setString(sm::QLSecureMessagingCache::themeKey(), stored);
        QCOMPARE(run.theme().dark, dark);
        QCOMPARE(run.state()->resolvedMode(), dark ? ThemeMode::Dark : ThemeMode::Light);
    }

    /// The toolkit's theme calls the hook with the member's choice and, while following the system, with
    /// the desktop's changes; the QML object redraws the chat screens with each new theme.
    void followsToolkitTheme()
    {
        ThemeRun run(false);
        ui::MemoryThemeStore store;
        ui::ThemeModeStorage storage(store);
        ui::ThemeModeProvider modes(storage);
        ui::ThemeProvider theme(storage, modes, *run.scheme);
        ProviderContainer* container = run.fx.container.get();
        theme.setChatThemeHook([container](std::optional<ThemeMode> mode) { sm::updateChatThemeMode(*container, mode); });
        sm::QLChatThemeObject shown(*container);
        QSignalSpy redrawn(&shown, &sm::QLChatThemeObject::themeChanged);
        QCOMPARE(shown.mode(), u"light"_s);

        test::run(theme.setTheme(ThemeMode::Dark));
        QVERIFY(run.theme().dark);
        QCOMPARE(shown.backgroundColor(), kChatDarkBackground);
        QCOMPARE(shown.mode(), u"dark"_s);
        QCOMPARE(redrawn.size(), 1);

        // Following the system: the desktop turning dark turns the chat dark, and back.
        test::run(theme.setTheme(ThemeMode::System));
        QVERIFY(!run.theme().dark);
        run.setDesktopDark(true);
        QVERIFY(run.theme().dark);
        QCOMPARE(shown.avatarTextColor(), QColor::fromRgba(0xFF0A0D14));
        run.setDesktopDark(false);
        QVERIFY(!run.theme().dark);
        QCOMPARE(redrawn.size(), 4);

        // A fixed light mode ignores the desktop.
        test::run(theme.setTheme(ThemeMode::Light));
        run.setDesktopDark(true);
        QVERIFY(!run.theme().dark);
        QCOMPARE(shown.backgroundColor(), kChatLightBackground);
    }
};

#include "tst_sm_theme.moc"

} // namespace QL_FILE_SCOPE

QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestSmTheme)
