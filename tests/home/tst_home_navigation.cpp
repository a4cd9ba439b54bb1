/*
 * Checks the navigation rules as plain functions over tables of rows, and the effects of a choice
 * on a complete signed-in run. The rules for route, width and SOS need no container. The tests
 * that change state each make their own HomeRun, so no stack, tab or settings leak from one row
 * into the next. There the starting state is set through the router and the providers,
 * handleNavigation() is run to its end for each chosen index, and the outcome is read back from
 * the same places.
 */
#include "home_page_fixture.h"
#include "kit/capture_sink.h"
#include "kit/task_outcome.h"
#include "ql_logging/ql_logger.h"
#include "router/navigation_state.h"
#include "ui/mobile/home/home_navigation.h"
#include "ui/mobile/home/home_state.h"
#include "ui/mobile/home/navigation_rules.h"
#include "ui/mobile/safety/safety_navigation.h"

#include <QTest>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using ql::home::SideNavigationForm;
using ql::rest::QLOrganizationSettingsDto;

/// Where the navigation is drawn, whether it offers SOS, what choosing a destination does, and the two
/// app-wide home values.
class TestHomeNavigation : public QObject {
    Q_OBJECT

    std::shared_ptr<ql::test::CaptureSink> m_sink = std::make_shared<ql::test::CaptureSink>();

private slots:
    void initTestCase() { ql::QLLogger::initialize({m_sink}); }

    void sideNavigationByRoute_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<bool>("account");
        QTest::addColumn<bool>("shown");
        // An account is needed, but it is not enough: the start, registration, sign-in and
        // emergency routes hide the navigation even with one.
        QTest::newRow("home") << u"/home"_s << true << true;
        QTest::newRow("pushed settings page") << u"/about"_s << true << true;
        QTest::newRow("calendar") << u"/calendar"_s << true << true;
        QTest::newRow("home without account") << u"/home"_s << false << false;
        // Every location begins with a slash, so the start route must be compared as a whole.
        // Matched as a prefix it would hide the navigation everywhere.
        QTest::newRow("start") << u"/"_s << true << false;
        QTest::newRow("organisation code") << u"/companyCode"_s << true << false;
        // The query does not count: with or without it the organisation code page has no
        // navigation.
        QTest::newRow("organisation code with query") << u"/companyCode?companycode=DEMO"_s << true << false;
        QTest::newRow("device registration") << u"/device_registration"_s << true << false;
        // The number at the end is a parameter, so this route and the organisation sign-in below
        // cannot be compared with one fixed text.
        QTest::newRow("emergency") << u"/emergency/1"_s << true << false;
        QTest::newRow("organisation sign-in") << u"/quilloraneLogin/7"_s << true << false;
        QTest::newRow("single sign-on") << u"/ssoLogin"_s << true << false;
        QTest::newRow("SOS page keeps it") << u"/safety/sos"_s << true << true;
    }
    void sideNavigationByRoute()
    {
        QFETCH(QString, location);
        QFETCH(bool, account);
        QFETCH(bool, shown);
        QCOMPARE(ql::home::showsSideNavigation(location, account), shown);
    }

    void formByWidth_data()
    {
        QTest::addColumn<double>("width");
        // The form travels as an int, so the enum needs no meta-type for the table and a failed
        // comparison prints a number.
        QTest::addColumn<int>("form");
        QTest::addColumn<bool>("bar");
        QTest::newRow("0") << 0.0 << int(SideNavigationForm::None) << true;
        QTest::newRow("599") << 599.0 << int(SideNavigationForm::None) << true;
        // Shows that the width is not rounded: 599.5 would round to 600 and give the rail. The
        // limits belong to the wider form, so exactly 600 is a rail and exactly 1280 a drawer.
        QTest::newRow("599.5") << 599.5 << int(SideNavigationForm::None) << true;
        QTest::newRow("600") << 600.0 << int(SideNavigationForm::Rail) << false;
        QTest::newRow("1279") << 1279.0 << int(SideNavigationForm::Rail) << false;
        QTest::newRow("1280") << 1280.0 << int(SideNavigationForm::Drawer) << false;
        QTest::newRow("2560") << 2560.0 << int(SideNavigationForm::Drawer) << false;
    }
    void formByWidth()
    {
        QFETCH(double, width);
        QFETCH(int, form);
        QFETCH(bool, bar);
        QCOMPARE(int(ql::home::sideNavigationForm(width)), form);
        // Without a selected message the bar and the side form exclude each other: the bar is
        // there exactly in the rows whose form is None.
        QCOMPARE(ql::home::showsBottomBar(width, false), bar);
        QVERIFY(!ql::home::showsBottomBar(width, true)); // a selected message hides the bar at any width
    }

    void sosAllowed_data()
    {
        QTest::addColumn<std::optional<QLOrganizationSettingsDto>>("settings");
        QTest::addColumn<bool>("allowed");
        // SOS needs every level to be present and switched on. Whatever is missing, from the
        // settings as a whole down to the list of account settings, means no.
        QTest::newRow("no settings") << std::optional<QLOrganizationSettingsDto>() << false;
        QTest::newRow("no safety settings") << std::optional(QLOrganizationSettingsDto()) << false;
        QTest::newRow("feature off") << std::optional(ql::test::safetySettings(false, true)) << false;
        QTest::newRow("useSOS off") << std::optional(ql::test::safetySettings(true, false)) << false;
        QTest::newRow("allowed") << std::optional(ql::test::safetySettings(true, true)) << true;
        auto noAccounts = ql::test::safetySettings(true, true);
        // An empty list must give false; the rule looks at the first entry and has to check that
        // there is one.
        noAccounts.organizationSafetySetting->accountSafetySettings.clear();
        QTest::newRow("no account safety settings") << std::optional(noAccounts) << false;
        // Only the first account safety setting counts.
        auto secondOnly = ql::test::safetySettings(true, false);
        ql::rest::QLAccountSafetySettings second;
        second.useSos = true;
        secondOnly.organizationSafetySetting->accountSafetySettings.append(second);
        QTest::newRow("only the second allows") << std::optional(secondOnly) << false;
    }
    void sosAllowed()
    {
        QFETCH(std::optional<QLOrganizationSettingsDto>, settings);
        QFETCH(bool, allowed);
        QCOMPARE(ql::home::isSosAllowed(settings), allowed);
    }

    void handleNavigation_data()
    {
        // Stacks are listed from the bottom route to the top one. `tab` is the tab shown before,
        // and `chosen` holds the indexes picked one after the other.
        QTest::addColumn<QStringList>("stack");
        QTest::addColumn<int>("tab");
        QTest::addColumn<QList<int>>("chosen");
        QTest::addColumn<bool>("systemSos");
        QTest::addColumn<QStringList>("expectedStack");
        QTest::addColumn<int>("expectedTab");
        QTest::addColumn<bool>("scrollToTop");
        const QStringList home {u"/home"_s};
        // Choosing a tab also leaves the pushed page: /about is gone and tab 2 is shown.
        QTest::newRow("from /about to Settings")
            << QStringList {u"/home"_s, u"/about"_s} << 0 << QList<int> {2} << false << home << 2 << false;
        // Coming from another tab only selects Comms. Choosing it while it is shown flips
        // scrollToTop.
        QTest::newRow("Comms from Home") << home << 0 << QList<int> {1} << false << home << 1 << false;
        QTest::newRow("Comms again") << home << 1 << QList<int> {1} << false << home << 1 << true;
        QTest::newRow("Comms twice from Home") << home << 0 << QList<int> {1, 1} << false << home << 1 << true;
        // The flag is flipped and not just set: the first choice selects the tab, the second turns
        // the flag on, the third turns it off again.
        QTest::newRow("Comms three times") << home << 0 << QList<int> {1, 1, 1} << false << home << 1 << false;
        // Comms is already the tab under /about, so one choice both closes the page and flips the
        // flag.
        QTest::newRow("from /about, Comms shown")
            << QStringList {u"/home"_s, u"/about"_s} << 1 << QList<int> {1} << false << home << 1 << true;
        // The query makes the location differ from /home, so the stack is put back to the plain
        // route.
        QTest::newRow("home with a query is not exactly /home")
            << QStringList {u"/home?x=1"_s} << 0 << QList<int> {0} << false << home << 0 << false;
        // Index 3 is an action and no tab: its page goes on top of whatever is open, and neither
        // tab nor flag changes.
        QTest::newRow("SOS: page opens, tab stays") << QStringList {u"/home"_s, u"/about"_s} << 1 << QList<int> {3} << true
                                                    << QStringList {u"/home"_s, u"/about"_s, u"/safety/sos"_s} << 1 << false;
        QTest::newRow("SOS without a system button") << QStringList {u"/home"_s, u"/about"_s} << 2 << QList<int> {3} << false
                                                     << QStringList {u"/home"_s, u"/about"_s} << 2 << false;
    }
    void handleNavigation()
    {
        QFETCH(QStringList, stack);
        QFETCH(int, tab);
        QFETCH(QList<int>, chosen);
        QFETCH(bool, systemSos);
        QFETCH(QStringList, expectedStack);
        QFETCH(int, expectedTab);
        QFETCH(bool, scrollToTop);

        // Made anew for every row, so tab and scroll flag start from their first values.
        ql::test::HomeRun home;
        home.signIn();
        // Two near misses are in every row: an SOS button whose last argument is false, and one
        // with true that is for Location. Neither may open the SOS page, as the row without a
        // system button shows.
        QList<ql::rest::QLCustomButton> buttons {ql::test::button(u"Panic"_s, u"SOS"_s, false),
                                                 ql::test::button(u"Check in"_s, u"Location"_s, true)};
        if (systemSos)
            buttons.append(ql::test::button(u"System SOS"_s, u"SOS"_s, true));
        home.setOrgSettings(ql::test::safetySettings(true, true, buttons));
        home.showStack(stack);
        ql::ProviderContainer& c = home.container();
        // Stack and tab are set after the sign-in and the settings, so the choices below start
        // from exactly the state in the row.
        c.notifier(ql::navigation::homeTabProvider)->setState(tab);
        for (int index : chosen) {
            // Selected again before each choice, because the previous one cleared it; otherwise
            // the later rounds would have nothing to clear.
            c.notifier(ql::navigation::messageIdProvider)
                ->setState(ql::navigation::MessageId {u"m-1"_s, std::nullopt, false, std::nullopt});
            ql::test::run(ql::home::handleNavigation(home.ref(), index));
            QCOMPARE(c.read(ql::navigation::messageIdProvider), std::nullopt); // cleared first, SOS included
        }
        QCOMPARE(home.stack(), expectedStack);
        QCOMPARE(c.read(ql::navigation::homeTabProvider), expectedTab);
        QCOMPARE(c.read(ql::navigation::scrollToTopProvider), scrollToTop);
        if (systemSos) {
            // The page must receive the button that qualified, not "Panic", which stands earlier
            // in the list and is for SOS too.
            const QVariantMap properties = home.router->topProperties();
            QCOMPARE(properties.value(u"button"_s).value<ql::rest::QLCustomButton>().name, u"System SOS"_s);
        }
    }

    void watchersSeeNewSettingsWithoutInvalidation()
    {
        ql::test::HomeRun home;
        home.signIn();
        ql::ProviderContainer& c = home.container();
        // A provider that watches the settings, as a screen's state would.
        const ql::Provider<QString> shownName("shownName", [](ql::Ref& ref) {
            // watch() ties this value to the settings; with read() it would stay at what it was
            // when first built.
            const auto settings = ref.watch(ql::home::sessionOrgSettingsProvider);
            return settings ? settings->organizationName : u"none"_s;
        });
        // This first read matters: it makes the provider build and keep "none". Without it the
        // next read would be the first build and prove nothing about updates.
        QCOMPARE(c.read(shownName), u"none"_s);
        QStringList heard;
        // The subscription is held in a variable so that it lasts to the end of the test.
        auto subscription = c.listen(ql::home::sessionOrgSettingsProvider, [&](const auto&, const auto& next) {
            heard.append(next ? next->organizationName : u"none"_s);
        });

        auto settings = ql::test::safetySettings(true, true);
        home.setOrgSettings(settings);
        QCOMPARE(c.read(shownName), u"Harbour Trust"_s);
        settings.organizationName = u"Harbour Trust North"_s;
        home.setOrgSettings(settings);
        QCOMPARE(c.read(shownName), u"Harbour Trust North"_s);
        // One notice for each store, in order. The value that was there when listening began is
        // not announced.
        QCOMPARE(heard, (QStringList {u"Harbour Trust"_s, u"Harbour Trust North"_s}));
    }

    void tabStartsAtHomeAndSurvivesSignOut()
    {
        ql::test::HomeRun home;
        ql::ProviderContainer& c = home.container();
        // Read before anyone signs in, so tab 0 is the starting value and not the work of a
        // sign-in.
        QCOMPARE(c.read(ql::navigation::homeTabProvider), 0);
        const auto account = home.signIn();
        c.notifier(ql::navigation::homeTabProvider)->setState(2);
        home.setOrgSettings(ql::test::safetySettings(true, true));
        // Signing out ends the session but leaves the tab alone: the value belongs to the app, so
        // 2 is still there.
        ql::test::run(home.session->signout(account));
        QCOMPARE(c.read(ql::navigation::homeTabProvider), 2);
    }
};

#include "tst_home_navigation.moc"

} // namespace QL_FILE_SCOPE

QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestHomeNavigation)
