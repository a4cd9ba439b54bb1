// Texts in this table are plain literals.
#undef QT_NO_CAST_FROM_ASCII

#include "data/models/travel/travel_itineraries.h"
#include "kit/gate.h"
#include "kit/task_outcome.h"
#include "ql_rest_api/models/responses/ql_authorization_dto.h"
#include "ql_rest_api/models/responses/ql_safety_settings.h"
#include "router/app_router.h"
#include "router/route_table.h"
#include "router/secret_text.h"

#include <QtTest>

namespace QL_FILE_SCOPE {

using namespace ql::router;
using ql::rest::QLCustomButton;
using ql::test::observe;

namespace {

// Turns each observer call into a verb and a location, in the order of arrival, so that a test can
// compare a whole navigation with one list. The second argument of the callbacks is not recorded.
struct Record final : RouterObserver {
    QStringList calls;
    void didPush(const StackEntry& entry, const StackEntry*) override { calls << "push " + entry.state.location; }
    void didPop(const StackEntry& entry, const StackEntry*) override { calls << "pop " + entry.state.location; }
    // The entry is a pointer here, unlike in the other callbacks, and may be null; it is then
    // recorded with an empty location.
    void didReplace(const StackEntry* entry, const StackEntry*) override
    {
        calls << "replace " + (entry ? entry->state.location : QString());
    }
    void didRemove(const StackEntry& entry, const StackEntry*) override { calls << "remove " + entry.state.location; }
};

// An empty button is enough for the routes that need one, because the rows test the type held by
// the variant and not its content.
QVariant button()
{
    return QVariant::fromValue(QLCustomButton {});
}

// Several routes may share the placeholder page, so for that page the name is read from its
// "pageName" property. Other pages are named by their own page value. The rows can thus compare
// both kinds in the same way.
QString pageName(const PageSpec& page)
{
    return page.page == QLatin1String(kPlaceholderPage) ? page.properties.value("pageName").toString() : page.page;
}

} // namespace

// Tests the route table by resolving locations without navigating, and the router's stack by
// running real navigation. Each test builds its own AppRouter over appRoutes(), so stack,
// observers, guards and redirects never pass from one test to the next. Navigation calls are
// tasks; observe() starts one and gives back an outcome whose done and value can be read at once,
// even while the task is still waiting.
class TestAppRouter : public QObject {
    Q_OBJECT

private slots:
    // Each row gives a location, the extra passed with it, the expected page and the properties
    // worth checking. Properties not listed are not compared, so an empty map tests the choice of
    // page alone.
    void table_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QVariant>("extra");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QVariantMap>("expected");

        // An invalid variant stands for a visit without an extra.
        const QVariant none;
        QTest::newRow("splash") << "/" << none << QString::fromLatin1(kSplashPage) << QVariantMap {};
        QTest::newRow("home") << "/home" << none << QString::fromLatin1(kHomePage) << QVariantMap {};
        QTest::newRow("sos with journey") << "/sos" << QVariant(QVariantMap {{"button", button()}, {"escortlineId", 42}})
                                          << QString::fromLatin1(kSosPage) << QVariantMap {{"escortlineId", 42LL}};
        // A missing journey does not drop the property: the page still gets escortlineId, holding
        // an invalid variant.
        QTest::newRow("sos without journey") << "/sos" << QVariant(QVariantMap {{"button", button()}})
                                             << QString::fromLatin1(kSosPage) << QVariantMap {{"escortlineId", QVariant()}};
        // The path is split before its parts are decoded. The "%2F" in the last part therefore
        // becomes a slash of the address and does not start a new segment, and "%3F" does not
        // begin a query.
        QTest::newRow("url decoded") << "/url/Terms%20of%20use/https%3A%2F%2Fexample.org%2Fa%3Fb%3D1" << none
                                     << QString::fromLatin1(kWebViewPage)
                                     << QVariantMap {{"title", "Terms of use"}, {"url", "https://example.org/a?b=1"}};
        QTest::newRow("travel") << "/travel" << none << QString::fromLatin1(kTravelItinerariesPage) << QVariantMap {};
        // The longer path has its own route and is not taken by "/travel". It needs an Itinerary
        // as its extra; a row further down shows the error page without one.
        QTest::newRow("travel details apart") << "/travel/details" << QVariant::fromValue(ql::data::travel::Itinerary {})
                                              << QString::fromLatin1(kItineraryDetailsPage) << QVariantMap {};
        QTest::newRow("message") << "/message" << none << QString::fromLatin1(kCreateMessagePage) << QVariantMap {};
        QTest::newRow("calendar") << "/calendar" << none << QString::fromLatin1(kCalendarPage) << QVariantMap {};
        QTest::newRow("make unavailability, no list")
            << "/makeUnavailability" << none << QString::fromLatin1(kMakeUnavailabilityPage)
            << QVariantMap {{"substitutions", QVariant()}};
        // This extra is a list read by position: the first item becomes the text, the second the
        // flag.
        QTest::newRow("replacements") << "/replacements" << QVariant(QVariantList {"Team A", true})
                                      << QString::fromLatin1(kReplacementsPage)
                                      << QVariantMap {{"text", "Team A"}, {"flag", true}};
        QTest::newRow("manage unavailability")
            << "/manageUnavailability" << none << QString::fromLatin1(kManageUnavailabilityPage) << QVariantMap {};
        // The route answers to exactly this spelling, and the next row shows that the other one
        // leads to the error page. Callers have to use the same letters.
        QTest::newRow("calendars misspelt") << "/unavailbilityCalendars" << none
                                            << QString::fromLatin1(kUnavailabilityCalendarPage) << QVariantMap {};
        QTest::newRow("calendars spelt right is unknown")
            << "/unavailabilityCalendars" << none << QString::fromLatin1(kErrorPage) << QVariantMap {};
        QTest::newRow("replacements organisation")
            << "/replacementsOrganization" << QVariant(QStringList {"a", "b"})
            << QString::fromLatin1(kReplacementsOrganizationPage) << QVariantMap {{"organizations", QStringList {"a", "b"}}};
        const QString companyCodePage = QString::fromLatin1(kCompanyCodePage);
        // The code is picked out of the query of the link given as extra; the other parameter is
        // ignored and "%20" becomes a blank.
        QTest::newRow("company code from link") << "/companyCode" << QVariant("qlmobile://open?x=1&companycode=DE%20MO")
                                                << companyCodePage << QVariantMap {{"companycode", "DE MO"}};
        // As links read their query: "+" is a blank, "%2B" a plus.
        QTest::newRow("company code with plus signs") << "/companyCode" << QVariant("qlmobile://open?companycode=DE+MO%2B1")
                                                      << companyCodePage << QVariantMap {{"companycode", "DE MO+1"}};
        // A bare query, without scheme or host, is read by the same rules as a full link.
        QTest::newRow("company code of a managed code")
            << "/companyCode" << QVariant("?companycode=A%2BB") << companyCodePage << QVariantMap {{"companycode", "A+B"}};
        // Without a code the page gets an empty string, not an invalid variant, so the property
        // keeps its type. The next row expects the same when there is no extra at all.
        QTest::newRow("company code link without code")
            << "/companyCode" << QVariant("qlmobile://open?x=1") << companyCodePage << QVariantMap {{"companycode", QString()}};
        QTest::newRow("company code, no extra")
            << "/companyCode" << none << companyCodePage << QVariantMap {{"companycode", QString()}};
        // Both members are required: the last row of the table leaves out companyCodeInfoModel and
        // gets the error page.
        QTest::newRow("sso login") << "/ssoLogin"
                                   << QVariant(QVariantMap {
                                          {"organizationModel", QVariantMap {{"id", 1}}},
                                          {"companyCodeInfoModel", QVariant::fromValue(ql::rest::QLCompanyCodeDto {})}})
                                   << QString::fromLatin1(kSsoLoginPage) << QVariantMap {};
        QTest::newRow("company login") << "/quilloraneLogin/fake-org%2001" << none << QString::fromLatin1(kCompanyLoginPage)
                                       << QVariantMap {{"organizationId", "fake-org 01"}};
        // The link arrives as text and reaches the page as a QUrl.
        QTest::newRow("device registration")
            << "/device_registration" << QVariant("qlmobile://register?k=1") << QString::fromLatin1(kDeviceRegistrationPage)
            << QVariantMap {{"uri", QUrl("qlmobile://register?k=1")}};
        // "%20" is decoded and the 9 after it is an ordinary digit, which gives "m 9".
        QTest::newRow("emergency") << "/emergency/m%209" << none << QString::fromLatin1(kEmergencyDetailPage)
                                   << QVariantMap {{"messageId", "m 9"}};
        // The members are renamed on their way to the page: "from" becomes useCallback and
        // "location" becomes initialLocation.
        QTest::newRow("reply map") << "/reply/map" << QVariant(QVariantMap {{"from", true}, {"location", "1,2"}})
                                   << "MessageLocationPage" << QVariantMap {{"useCallback", true}, {"initialLocation", "1,2"}};
        QTest::newRow("support") << "/support" << none << QString::fromLatin1(kSupportPage) << QVariantMap {};
        QTest::newRow("/safetySetting") << "/safetySetting" << none << QString::fromLatin1(kSafetySettingPage) << QVariantMap {};
        // These routes need no extra, so the path also serves as the row name and only the page is
        // compared.
        const std::pair<const char*, const char*> settingsPages[] = {{"/notification", kNotificationSettingPage},
                                                                     {"/about", kAboutPage},
                                                                     {"/account", kAccountPage},
                                                                     {"/language", kLanguagePage},
                                                                     {"/location", kLocationSettingsPage},
                                                                     {"/theme", kThemePage}};
        for (const auto& [path, url] : settingsPages)
            QTest::newRow(path) << path << none << QString::fromLatin1(url) << QVariantMap {};
        // One path leads to two pages: isCountryReport set to true selects the country report, and
        // the next row, without it, gets the custom content page.
        QTest::newRow("country report") << "/safetyCustomContent"
                                        << QVariant(QVariantMap {{"title", "T"}, {"rtfContent", "C"}, {"isCountryReport", true}})
                                        << QString::fromLatin1(kCountryReportPage)
                                        << QVariantMap {{"title", "T"}, {"rtfContent", "C"}};
        // A missing rtfContent is passed as an empty string, so the page does not have to deal
        // with an invalid value.
        QTest::newRow("custom content") << "/safetyCustomContent" << QVariant(QVariantMap {{"title", "T"}})
                                        << QString::fromLatin1(kCustomContentPage)
                                        << QVariantMap {{"title", "T"}, {"rtfContent", QString()}};
        // The chosen duress code reaches the confirming visit only as an opaque handle.
        QTest::newRow("duress code, confirming")
            << "/safetySetting/create_duress_code" << QVariant(QVariantMap {{"code", "1234"}})
            << QString::fromLatin1(kSafetySettingDuressCodePage)
            << QVariantMap {{"code", QVariant::fromValue(SecretText("1234"))}};
        // The code property is present but invalid on the first visit, which is how the page can
        // tell choosing from confirming.
        QTest::newRow("duress code, choosing")
            << "/safetySetting/create_duress_code" << none << QString::fromLatin1(kSafetySettingDuressCodePage)
            << QVariantMap {{"code", QVariant()}};
        QTest::newRow("select country")
            << "/safetySetting/select_country"
            << QVariant(
                   QVariantMap {{"selectCountryType", "safety_phone"}, {"selectedCountry", "Chad"}, {"showCountryCode", true}})
            << QString::fromLatin1(kSafetySettingSelectCountryPage)
            << QVariantMap {{"selectCountryType", "safety_phone"}, {"selectedCountry", "Chad"}, {"showCountryCode", true}};
        // A picker without a type only closes; the other members default to nothing highlighted, no prefixes.
        QTest::newRow("select country without type")
            << "/safetySetting/select_country" << QVariant(QVariantMap {}) << QString::fromLatin1(kSafetySettingSelectCountryPage)
            << QVariantMap {{"selectCountryType", QVariant()}, {"selectedCountry", QString()}, {"showCountryCode", false}};
        QTest::newRow("escortline explanation")
            << "/safety/escortline_explanation" << QVariant(QVariantMap {{"button", button()}})
            << QString::fromLatin1(kEscortlineExplanationPage) << QVariantMap {};
        // The PIN is optional on this route and arrives as an invalid variant when absent. The
        // check-in time route below requires it.
        QTest::newRow("pin code, no pin") << "/safety/escortline_set_pin_code" << QVariant(QVariantMap {{"button", button()}})
                                          << QString::fromLatin1(kEscortlineSetPinCodePage) << QVariantMap {{"pin", QVariant()}};
        // The PIN reaches the page only as an opaque handle, never as text QML could read.
        QTest::newRow("pin code, confirming")
            << "/safety/escortline_set_pin_code" << QVariant(QVariantMap {{"button", button()}, {"pin", "1234"}})
            << QString::fromLatin1(kEscortlineSetPinCodePage) << QVariantMap {{"pin", QVariant::fromValue(SecretText("1234"))}};
        QTest::newRow("check-in time") << "/safety/escortline_checkin_time"
                                       << QVariant(QVariantMap {{"button", button()}, {"pin", "1234"}})
                                       << QString::fromLatin1(kEscortlineCheckInTimePage)
                                       << QVariantMap {{"pin", QVariant::fromValue(SecretText("1234"))}};
        QTest::newRow("safety sos") << "/safety/sos" << QVariant(QVariantMap {{"button", button()}})
                                    << QString::fromLatin1(kSosPage) << QVariantMap {{"escortlineId", QVariant()}};
        // This route needs all four members. An interval given as the floating-point 15.0 is
        // accepted and compares equal to 15.
        QTest::newRow("escortline active")
            << "/safety/escortline_active"
            << QVariant(QVariantMap {{"button", button()}, {"pin", "1"}, {"escortlineId", 5}, {"interval", 15.0}})
            << QString::fromLatin1(kEscortlineActivePage)
            << QVariantMap {{"escortlineId", 5LL}, {"interval", 15LL}, {"pin", QVariant::fromValue(SecretText("1"))}};
        QTest::newRow("custom form") << "/safety/customForm" << QVariant(QVariantMap {{"button", button()}})
                                     << QString::fromLatin1(kCustomFormPage) << QVariantMap {};
        QTest::newRow("custom form confirm") << "/safety/customFormConfirm" << QVariant(QVariantMap {{"button", button()}})
                                             << QString::fromLatin1(kCustomFormConfirmPage) << QVariantMap {};
        QTest::newRow("custom form without button")
            << "/safety/customForm" << QVariant(QVariantMap {}) << QString::fromLatin1(kErrorPage) << QVariantMap {};
        QTest::newRow("unknown path") << "/nowhere" << none << QString::fromLatin1(kErrorPage) << QVariantMap {};
        // The query is left out when the route is matched, so "/home?tab=2" still finds the home
        // page.
        QTest::newRow("query does not change the route")
            << "/home?tab=2" << none << QString::fromLatin1(kHomePage) << QVariantMap {};

        // Missing or mistyped required extras show the error page.
        QTest::newRow("sos without button") << "/sos" << QVariant(QVariantMap {{"escortlineId", 1}})
                                            << QString::fromLatin1(kErrorPage) << QVariantMap {};
        // The member is present but holds text instead of a QLCustomButton, which counts the same
        // as a missing button.
        QTest::newRow("sos, button of another type")
            << "/sos" << QVariant(QVariantMap {{"button", "b"}}) << QString::fromLatin1(kErrorPage) << QVariantMap {};
        QTest::newRow("sos, extra not a map") << "/sos" << QVariant("x") << QString::fromLatin1(kErrorPage) << QVariantMap {};
        // The journey is optional, but a value of the wrong type is refused and not ignored: the
        // text "5" is not converted to a number.
        QTest::newRow("sos, journey not an integer")
            << "/sos" << QVariant(QVariantMap {{"button", button()}, {"escortlineId", "5"}}) << QString::fromLatin1(kErrorPage)
            << QVariantMap {};
        QTest::newRow("travel details without itinerary")
            << "/travel/details" << none << QString::fromLatin1(kErrorPage) << QVariantMap {};
        // The list has the right length, but its first item is invalid, so there is no text to
        // show.
        QTest::newRow("replacements without text")
            << "/replacements" << QVariant(QVariantList {QVariant(), true}) << QString::fromLatin1(kErrorPage) << QVariantMap {};
        QTest::newRow("check-in time without pin")
            << "/safety/escortline_checkin_time" << QVariant(QVariantMap {{"button", button()}})
            << QString::fromLatin1(kErrorPage) << QVariantMap {};
        QTest::newRow("escortline active without interval")
            << "/safety/escortline_active" << QVariant(QVariantMap {{"button", button()}, {"pin", "1"}, {"escortlineId", 5}})
            << QString::fromLatin1(kErrorPage) << QVariantMap {};
        QTest::newRow("sso login without info") << "/ssoLogin" << QVariant(QVariantMap {{"organizationModel", QVariantMap {}}})
                                                << QString::fromLatin1(kErrorPage) << QVariantMap {};
    }

    // A variant with a SecretText has no conversion to QString, so generic code that asks for text
    // gets an empty string. The content comes out only by taking the typed value and calling
    // reveal().
    void secretTextHasNoTextForm()
    {
        const QVariant pin = QVariant::fromValue(SecretText(QStringLiteral("2468")));
        QVERIFY(!pin.canConvert<QString>());
        QVERIFY(pin.toString().isEmpty());
        QCOMPARE(pin.value<SecretText>().reveal(), QStringLiteral("2468"));
    }

    void table()
    {
        QFETCH(QString, location);
        QFETCH(QVariant, extra);
        QFETCH(QString, page);
        QFETCH(QVariantMap, expected);

        AppRouter router(appRoutes());
        // Resolving only works out the page and its properties; no navigation is started.
        const PageSpec spec = router.resolve(location, extra);
        if (!page.isEmpty())
            QCOMPARE(pageName(spec), page);
        else
            QVERIFY2(spec.page == QLatin1String(kPlaceholderPage), qPrintable(spec.page));
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            // Presence is checked first because value() returns an invalid variant for a missing
            // key. Rows that expect an invalid variant would otherwise pass even if the property
            // were not there.
            QVERIFY2(spec.properties.contains(it.key()), qPrintable(it.key()));
            QCOMPARE(spec.properties.value(it.key()), it.value());
        }
    }

    void pathParametersAndFreshKeys()
    {
        AppRouter router(appRoutes());
        RouteState state;
        // The optional third argument receives the matched state: the pattern as registered, with
        // ":messageId" still in it, and the values found in the path.
        router.resolve("/emergency/abc", {}, &state);
        QCOMPARE(state.pattern, QString("/emergency/:messageId"));
        QCOMPARE(state.pathParameters.value("messageId").toString(), QString("abc"));
        // A fresh form key at every build.
        QVERIFY(router.resolve("/makeUnavailability", {}).properties.value("formKey")
                != router.resolve("/makeUnavailability", {}).properties.value("formKey"));
    }

    // Follows the depth through a plain session: start and two pushes give 3, the pop leaves 2,
    // and go() drops both pages for one new page. Observer calls and change signals must agree
    // with these steps.
    void navigationAndObservers()
    {
        AppRouter router(appRoutes());
        Record record;
        router.addObserver(&record);
        // Spy and observer are attached before start(), so the first page is counted as well.
        QSignalSpy changes(&router, &AppRouter::stackChanged);
        observe(router.start());
        observe(router.push("/about"));
        observe(router.push("/support"));
        QCOMPARE(router.depth(), 3);
        auto popped = observe(router.pop());
        // The task of pop() yields whether a page was taken away. A refused pop still finishes,
        // but yields false.
        QVERIFY(popped->done && *popped->value);
        QCOMPARE(router.location(), QString("/about"));
        observe(router.go("/home"));
        QCOMPARE(router.depth(), 1);
        // The only page is never popped.
        auto lone = observe(router.pop());
        QVERIFY(lone->done && !*lone->value);
        // The first page and go() are both reported as a replacement. go() reports only its new
        // page, although two pages left the stack, and the refused pop leaves no entry.
        QCOMPARE(record.calls, (QStringList {"replace /", "push /about", "push /support", "pop /support", "replace /home"}));
        // One signal each for start, two pushes, one pop and go(); the refused pop sends none.
        QCOMPARE(changes.size(), 5);
        // The record is declared after the router and so is destroyed before it. Removing it first
        // keeps the router from holding a pointer to a dead object.
        router.removeObserver(&record);
    }

    // Going where the bottom page already is keeps that page (its entry, so the screen is not built
    // again) and takes away only the pages above it.
    void goKeepsTheBottomPage_data()
    {
        // The stack is listed from the bottom up. "kept" tells whether the bottom entry survives
        // with its id, "calls" and "changes" what observers and the signal report for go() alone.
        QTest::addColumn<QStringList>("stack");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QVariant>("extra");
        QTest::addColumn<bool>("kept");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<int>("changes");
        // Already there with nothing above: go() finishes without an observer call or a signal.
        QTest::newRow("home again") << QStringList {"/home"} << "/home" << QVariant() << true << QStringList {} << 0;
        QTest::newRow("home from a page above it")
            << QStringList {"/home", "/about"} << "/home" << QVariant() << true << QStringList {"pop /about"} << 1;
        // Pages above the bottom one are popped one at a time from the top, each with its own
        // observer call and its own signal.
        QTest::newRow("home from an emergency window above it")
            << QStringList {"/home", "/emergency/m1", "/about"} << "/home" << QVariant() << true
            << QStringList {"pop /about", "pop /emergency/m1"} << 2;
        // When the bottom page is another one, the pages above it are not popped singly: one
        // replacement and one signal cover the whole stack.
        QTest::newRow("another page replaces")
            << QStringList {"/home", "/about"} << "/support" << QVariant() << false << QStringList {"replace /support"} << 1;
        // Only the bottom entry is compared with the target. "/home" on top of "/about" is not
        // kept but replaced by a new entry.
        QTest::newRow("the page above is not the bottom one")
            << QStringList {"/about", "/home"} << "/home" << QVariant() << false << QStringList {"replace /home"} << 1;
        // The extra belongs to the comparison, so the same location with another extra builds a
        // new page.
        QTest::newRow("same place, other extra")
            << QStringList {"/home"} << "/home" << QVariant(QString("x")) << false << QStringList {"replace /home"} << 1;
    }
    void goKeepsTheBottomPage()
    {
        QFETCH(QStringList, stack);
        QFETCH(QString, to);
        QFETCH(QVariant, extra);
        QFETCH(bool, kept);
        QFETCH(QStringList, calls);
        QFETCH(int, changes);
        AppRouter router(appRoutes());
        // The first location is set with go() and the others are pushed, which makes it the bottom
        // entry.
        QVERIFY(observe(router.go(stack.first()))->done);
        for (const QString& location : stack.mid(1))
            QVERIFY(observe(router.push(location))->done);
        // The id is read once the stack is built and names this entry, not its location: a
        // replacement at the same location gets another id.
        const std::uint64_t bottom = router.stack().front().id;
        Record record;
        // Observer and spy are attached only now, so building the stack does not appear in their
        // counts.
        router.addObserver(&record);
        QSignalSpy changed(&router, &AppRouter::stackChanged);
        QVERIFY(observe(router.go(to, extra))->done);
        router.removeObserver(&record);
        QCOMPARE(router.location(), to);
        QCOMPARE(router.depth(), 1);
        QCOMPARE(router.stack().front().id == bottom, kept);
        QCOMPARE(record.calls, calls);
        QCOMPARE(changed.size(), changes);
    }

    void mayPopRefuses()
    {
        AppRouter router(appRoutes());
        observe(router.start());
        observe(router.push("/safetySetting"));
        bool allow = false;
        // The guard is tied to the id of the top entry. It reads allow by reference at the time of
        // each pop, so changing the variable below is enough to change its answer.
        router.setMayPop(router.top()->id, [&allow]() -> QCoro::Task<bool> { co_return allow; });
        auto refused = observe(router.pop());
        QVERIFY(refused->done && !*refused->value);
        QCOMPARE(router.location(), QString("/safetySetting"));
        allow = true;
        auto popped = observe(router.pop());
        // The guard stays in place after a refusal and is asked again, and this time it lets the
        // page go.
        QVERIFY(*popped->value);
        QCOMPARE(router.location(), QString("/"));
    }

    void redirectLimit_data()
    {
        QTest::addColumn<int>("redirects");
        QTest::addColumn<bool>("lands");
        QTest::newRow("five redirects land") << 5 << true;
        QTest::newRow("a sixth stops") << 6 << false;
    }

    // Sends "/about" through a chain of a chosen length. For 5 the path is /r1, /r2, /r3, /r4,
    // /home, which is allowed. For 6 there is also /r5, and the step from there to "/home" is the
    // sixth redirect, which ends on the error page.
    void redirectLimit()
    {
        QFETCH(int, redirects);
        QFETCH(bool, lands);
        AppRouter router(appRoutes());
        int asked = 0;
        // "/r1" → "/r2" → … → "/home" after `redirects` redirects.
        router.setRedirect([&asked, redirects](QString location) -> QCoro::Task<std::optional<QString>> {
            ++asked;
            if (location == "/home")
                co_return std::nullopt;
            // A location outside the "/r" chain counts as step 0, so "/about" leads to "/r1".
            const int step = location.startsWith("/r") ? location.mid(2).toInt() : 0;
            co_return step + 1 >= redirects ? QString("/home") : QString("/r%1").arg(step + 1);
        });
        observe(router.go("/about"));
        QCOMPARE(router.top()->page.page == QLatin1String(kErrorPage), !lands);
        if (lands)
            QCOMPARE(router.location(), QString("/home"));
        // A chain that lands asks once for each redirect and once more for "/home", which answers
        // with no redirect: 5 + 1 = 6. The longer chain also stops after 6 questions, as its sixth
        // answer is the one refused, and "/home" is never asked about.
        QCOMPARE(asked, lands ? redirects + 1 : 6);
    }

    // Drives the redirect that sends a logged-out user to "/companyCode" and runs three steps on
    // the way. A gate holds the first step, so the test can look at the router in the middle of
    // the redirect and start another navigation there.
    void loggedOutRedirect()
    {
        AppRouter router(appRoutes());
        bool flag = false;
        QStringList steps;
        ql::test::Gate gate;
        LoggedOutSteps hooks;
        hooks.logoutIncidentZone = [&]() -> QCoro::Task<void> {
            // Writing down the flag shows its value at the moment the first step runs; "flag 0" in
            // the final list means that it was cleared before.
            steps << QString("incident zone, flag %1").arg(flag);
            // The redirect stays suspended here until gate.open(), and the two later steps must
            // not have run by then.
            co_await gate.wait();
        };
        hooks.logoutAutoCheckIn = [&]() -> QCoro::Task<void> {
            steps << "auto check-in";
            co_return;
        };
        hooks.configureBackgroundLocation = [&]() -> QCoro::Task<void> {
            steps << "configure";
            co_return;
        };
        // The full name is needed because this test method has the same name and would hide the
        // free function.
        router.setRedirect(ql::router::loggedOutRedirect([&] { return flag; }, [&] { flag = false; }, hooks));
        // The flag is still false, so this is an ordinary visit that puts the router on
        // "/companyCode".
        observe(router.go("/companyCode"));
        flag = true;
        // Shown "/companyCode": nothing happens, the flag stays.
        observe(router.refresh());
        QVERIFY(flag);
        QCOMPARE(router.location(), QString("/companyCode"));
        QVERIFY(steps.isEmpty());

        // The next push lands on "/companyCode", the flag cleared before the first await.
        auto push = observe(router.push("/about"));
        // The push waits on the first step, yet the flag is already false. This is what lets the
        // second push through without running the steps again.
        QVERIFY(!push->done);
        QVERIFY(!flag);
        // A second evaluation while the first waits does not redirect.
        auto second = observe(router.push("/support"));
        QVERIFY(second->done);
        // The second push completes while the first is suspended, so its page is on top for the
        // moment.
        QCOMPARE(router.location(), QString("/support"));
        gate.open();
        // Opening the gate resumes the waiting steps directly: the push is finished without a turn
        // of the event loop.
        QVERIFY(push->done);
        // The steps run one after the other in this order, and each only once in spite of two
        // pushes.
        QCOMPARE(steps, (QStringList {"incident zone, flag 0", "auto check-in", "configure"}));
        QCOMPARE(router.location(), QString("/companyCode"));
        // The redirected push does not put a page on top. It ends with "/companyCode" alone, and
        // the "/support" page opened in between is gone.
        QCOMPARE(router.depth(), 1);
    }

    // The target is compared with the whole location, query included. "/companyCode?companycode=X"
    // therefore does not count as being there already: the redirect applies, drops the query and
    // clears the flag.
    void loggedOutRedirectComparesWholeLocation()
    {
        AppRouter router(appRoutes());
        bool flag = true;
        // With an empty set of steps the redirect still lands, so the steps are optional.
        router.setRedirect(ql::router::loggedOutRedirect([&] { return flag; }, [&] { flag = false; }, {}));
        observe(router.go("/companyCode?companycode=X"));
        QCOMPARE(router.location(), QString("/companyCode"));
        QVERIFY(!flag);
    }
};

#include "tst_app_router.moc"

} // namespace QL_FILE_SCOPE

// Runs the tests with a QCoreApplication, so no display is needed; pages are compared by name and
// never loaded here.
QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestAppRouter)
