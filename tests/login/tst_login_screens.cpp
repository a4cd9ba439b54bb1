// The sign-in screens in a real QML engine against the fake member API: the password form's rules, a
// password sign-in to the home page, the automatic sign-in from managed values with its dialog, single
// sign-on through the browser and a return link, and device registration by link.

#include "../channels/capture_stdout.h"
#include "login_world.h"
#include "screen_harness.h"

#include "core/http_client/api_manager.h"
#include "data/models/device_models.h"
#include "platform/app_links/app_links.h"
#include "platform/secure_store/memory_secure_store.h"
#include "platform/window_manager/fake_window_manager.h"
#include "ql_rest_api/models/responses/ql_authorization_dto.h"
#include "ql_ui_toolkit/url_launcher.h"

#include "kit/capture_sink.h"
#include "kit/patience.h"
#include "ql_analytics/ql_analytics.h"
#include "ql_logging/ql_logger.h"
#include "router/navigation_state.h"
#include "router/route_table.h"
#include "ui/mobile/login/login_provider.h"
#include "ui/mobile/splash_page/splash_page_state.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using namespace ql;
using ql::test::Action;
using ql::test::LoginWorld;
using ql::test::Reply;
using ql::test::ScreenHarness;
using Json = nlohmann::ordered_json;

namespace {

const QString kTokenPath = u"/api/v2/authorizations/oauth2/token"_s;
const QString kInvalid = u"The Username or Password you entered is not valid."_s;
const QString kReturnUrl = u"https://idp.example/disco?entity=a b&x=1"_s;
const QString kRegistrationLink = u"qlmobile://r?orgId=7&contactId=9&time=123&key=s3cr3t&serverRegion=eu"_s;

struct RecordingLauncher final : ui::UrlLauncher {
    QStringList launched;
    bool launch(const QUrl& url) override
    {
        launched.append(url.toString());
        return true;
    }
};

/// The analytics events logged.
struct EventRecorder final : QLAnalyticsRecorder {
    QStringList events;
    QCoro::Task<void> logEvent(QString name, std::optional<QVariantMap>) override
    {
        events.append(name);
        co_return;
    }
    QCoro::Task<void> setUserProperty(QString, QString) override { co_return; }
    QCoro::Task<void> trackScreen(QString) override { co_return; }
};

QVariantMap ssoPageProperties()
{
    data::OrganizationModel organization;
    organization.organizationId = u"fake-org-0002"_s;
    organization.ssoSetting = data::SSOSettingModel {};
    organization.ssoSetting->enabledSSO = u"TRUE"_s;
    organization.ssoSetting->idpDiscoReturnURL = kReturnUrl;
    rest::QLCompanyCodeDto info;
    info.organizationId = u"fake-org-0002"_s;
    info.organizationCode = u"DEMOSSO"_s;
    return {{u"organizationModel"_s, QVariant::fromValue(organization)}, {u"companyCodeInfoModel"_s, QVariant::fromValue(info)}};
}

} // namespace

class TestLoginScreens : public QObject {
    Q_OBJECT

    std::unique_ptr<test::ScreenSingletons> m_singletons;
    std::shared_ptr<test::CaptureSink> m_logs = std::make_shared<test::CaptureSink>();

    /// The password page of the sample organisation.
    static QQuickItem* showLoginPage(ScreenHarness& screen)
    {
        return screen.show(QString::fromLatin1(router::kCompanyLoginPage), {{u"organizationId"_s, u"1"_s}});
    }

    static bool loginEnabled(ScreenHarness& screen) { return screen.find(u"login-button"_s)->isEnabled(); }

    /// The alert dialog's title and message, or nothing while none is open.
    static std::optional<QStringList> dialog(ScreenHarness& screen)
    {
        auto* popup = screen.find<QObject>(u"alertDialog"_s);
        if (!popup || !popup->property("visible").toBool())
            return std::nullopt;
        return QStringList {popup->property("title").toString(), popup->property("message").toString()};
    }

    void verifyNoSecretLogged(const QStringList& secrets)
    {
        for (const QString& secret : secrets)
            QVERIFY2(!m_logs->all().contains(secret), qPrintable(secret));
    }

private slots:
    void initTestCase()
    {
        m_singletons = std::make_unique<test::ScreenSingletons>();
        QLLogger::initialize({m_logs});
    }

    void init() { m_logs->clear(); }

    // A user name's length only gates the button; its characters and emptiness show the error.
    void fieldRules_data()
    {
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("usernameError");
        QTest::addColumn<QString>("passwordError");
        QTest::addColumn<bool>("enabled");
        const QString badName = u"You must enter valid username"_s;
        const QString noPassword = u"You must enter a password"_s;
        QTest::newRow("one character") << u"A"_s << u"pw"_s << QString() << QString() << false;
        QTest::newRow("three characters") << u"abc"_s << u"pw"_s << QString() << QString() << false;
        QTest::newRow("four characters") << u"abcd"_s << u"pw"_s << QString() << QString() << true;
        QTest::newRow("with a blank") << u"demo user"_s << u"pw"_s << badName << QString() << false;
        QTest::newRow("cleared") << QString() << u"pw"_s << badName << QString() << false;
        QTest::newRow("accented and signs") << u"Zoë.O'Brien+1@x"_s << u"pw"_s << QString() << QString() << true;
        QTest::newRow("81 characters") << QString(81, u'a') << u"pw"_s << badName << QString() << false;
        QTest::newRow("blank password") << u"demo.user"_s << u"   "_s << QString() << noPassword << false;
    }
    void fieldRules()
    {
        QFETCH(QString, username);
        QFETCH(QString, password);
        QFETCH(QString, usernameError);
        QFETCH(QString, passwordError);
        QFETCH(bool, enabled);
        LoginWorld world({}, {test::plainRouterOverride()});
        ScreenHarness screen(world.container());
        QVERIFY(showLoginPage(screen));
        // Nothing managed: the button starts disabled and no field shows an error.
        QVERIFY(!loginEnabled(screen));
        QCOMPARE(screen.errorOf(u"usernameField"_s), QString());
        screen.type(u"usernameField"_s, u"x"_s);
        screen.type(u"usernameField"_s, username);
        screen.type(u"passwordField"_s, password);
        QCOMPARE(screen.errorOf(u"usernameField"_s), usernameError);
        QCOMPARE(screen.errorOf(u"passwordField"_s), passwordError);
        QCOMPARE(loginEnabled(screen), enabled);
    }

    // A screen still to come (here after the safety tip's OK) is no dead end: its bar goes back.
    void aPlaceholderPageGoesBack()
    {
        LoginWorld world({}, {test::plainRouterOverride()});
        ScreenHarness screen(world.container());
        test::run(screen.router().go(u"/companyCode"_s));
        test::run(screen.router().push(u"/safetySetting"_s));
        QVERIFY(screen.show(u"qrc:/qt/qml/Quillorane/Router/RoutePlaceholder.qml"_s,
                            {{u"pageName"_s, u"SafetySettingPage"_s}, {u"route"_s, u"/safetySetting"_s}}));
        QQuickItem* bar = screen.find(u"placeholderBar"_s);
        QVERIFY(bar);
        QVERIFY(bar->property("canGoBack").toBool());
        QVERIFY(QMetaObject::invokeMethod(bar, "backRequested"));
        QL_TRY_COMPARE(screen.router().location(), u"/companyCode"_s);
    }

    // The member's sign-in: one token request with the trimmed password, the home page on its first tab.
    void passwordSignInGoesHome()
    {
        LoginWorld world({}, {test::plainRouterOverride()});
        ScreenHarness screen(world.container());
        world.container().notifier(navigation::homeTabProvider)->setState(2);
        QVERIFY(showLoginPage(screen));
        screen.type(u"usernameField"_s, u"demo.user"_s);
        screen.type(u"passwordField"_s, u" p+&=1 "_s);
        QVERIFY(loginEnabled(screen));
        screen.click(u"login-button"_s);
        QL_TRY_COMPARE(screen.router().location(), u"/home"_s);
        QCOMPARE(world.container().read(navigation::homeTabProvider), 0);
        const auto tokens = LoginWorld::to(world.us, kTokenPath);
        QCOMPARE(tokens.size(), 1);
        QCOMPARE(tokens[0].body, QByteArray("grant_type=password&username=demo.user&password=p%2B%26%3D1"
                                            "&organizationId=1"));
        QVERIFY(world.session->isLoggedIn());
        QVERIFY(screen.toasts.isEmpty());
        verifyNoSecretLogged({u"p+&=1"_s, u"p%2B%26%3D1"_s});
    }

    // A refused sign-in always says so: the handler's own text where the server's code has one, else the
    // generic text (a refusing server's status without a text of its own); the member stays on the form.
    void refusedSignInIsTold_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("toast");
        QTest::newRow("wrong password: its own text") << 400 << QByteArray(R"({"error":{"code":11022}})") << kInvalid;
        QTest::newRow("503 with a code that has no text")
            << 503 << QByteArray(R"({"error":{"code":503}})") << u"Something went wrong"_s;
        QTest::newRow("500 with a page for a body")
            << 500 << QByteArray("<html>Internal error</html>") << u"Something went wrong"_s;
    }
    void refusedSignInIsTold()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, toast);
        LoginWorld world({}, {test::plainRouterOverride()});
        world.us.on("POST", kTokenPath.toUtf8(), Reply::json(status, body));
        ScreenHarness screen(world.container());
        QVERIFY(showLoginPage(screen));
        screen.type(u"usernameField"_s, u"demo.user"_s);
        screen.type(u"passwordField"_s, u"Secr3t-pw"_s);
        screen.click(u"login-button"_s);
        QL_TRY_COMPARE(screen.toasts.size(), 1);
        QCOMPARE(screen.toasts[0], toast);
        QVERIFY(!world.session->isLoggedIn());
        QCOMPARE(screen.input(u"passwordField"_s)->property("text").toString(), u"Secr3t-pw"_s);
        QVERIFY(loginEnabled(screen));
    }

    // The server signs the member in but the sign-in cannot be kept (a full disk: the keychain refuses the
    // write). The member is told and stays on the form; Login tries again and, with room again, signs in.
    void aSignInThatCannotBeSavedIsToldAndTriedAgain()
    {
        LoginWorld world({}, {test::plainRouterOverride()});
        world.home->secureStore->failOn(MemorySecureStore::Operation::Write, u"deviceToken"_s,
                                        std::make_exception_ptr(ql::Exception("Couldn't create item")), 1);
        ScreenHarness screen(world.container());
        QVERIFY(showLoginPage(screen));
        screen.type(u"usernameField"_s, u"demo.user"_s);
        screen.type(u"passwordField"_s, u"Secr3t-pw"_s);
        screen.click(u"login-button"_s);
        QL_TRY_COMPARE(screen.toasts.size(), 1);
        QCOMPARE(screen.toasts[0], u"Something went wrong"_s);
        QVERIFY(screen.router().location() != u"/home"_s);
        QL_TRY_VERIFY(loginEnabled(screen));
        QCOMPARE(LoginWorld::to(world.us, kTokenPath).size(), 1);

        screen.click(u"login-button"_s);
        QL_TRY_COMPARE(screen.router().location(), u"/home"_s);
        QCOMPARE(LoginWorld::to(world.us, kTokenPath).size(), 2);
        QVERIFY(world.session->isLoggedIn());
        QCOMPARE(screen.toasts.size(), 1);
    }

    // Pushed over the organisation-code page, whose field holds the keyboard, the password page gives the
    // user-name field the focus: typing right after Continue lands there.
    void passwordPageTakesTheKeyboard()
    {
        LoginWorld world({}, {test::plainRouterOverride()});
        ScreenHarness screen(world.container());
        QTemporaryDir folder;
        const QString file = folder.filePath(u"Stack.qml"_s);
        {
            QFile qml(file);
            QVERIFY(qml.open(QIODevice::WriteOnly));
            qml.write("import QtQuick\nimport QtQuick.Controls\n"
                      "StackView {\n"
                      "    function pushLogin() { push(\"qrc:/qt/qml/Quillorane/Login/CompanyLoginPage.qml\","
                      " { organizationId: \"1\" }) }\n"
                      "    initialItem: TextInput { objectName: \"codeInput\"; focus: true; text: \"DEMO\" }\n"
                      "}\n");
        }
        QQuickItem* stack = screen.show(QUrl::fromLocalFile(file).toString(), {});
        QVERIFY(stack);
        stack->window()->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(stack->window(), ql::test::patienceMs()));
        QQuickItem* code = screen.find(u"codeInput"_s);
        code->forceActiveFocus();
        QL_TRY_VERIFY(code->hasActiveFocus());
        QVERIFY(QMetaObject::invokeMethod(stack, "pushLogin"));
        QL_TRY_VERIFY(screen.input(u"usernameField"_s) != nullptr);
        auto* username = qobject_cast<QQuickItem*>(screen.input(u"usernameField"_s));
        QL_TRY_VERIFY(username->hasActiveFocus());
        QVERIFY(!code->hasActiveFocus());
    }

    // Tab moves from the user name to the password, also while the fields show their clear buttons.
    void tabGoesFromUserNameToPassword()
    {
        LoginWorld world({}, {test::plainRouterOverride()});
        ScreenHarness screen(world.container());
        QVERIFY(showLoginPage(screen));
        screen.type(u"usernameField"_s, u"demo.user"_s);
        screen.type(u"passwordField"_s, u"pw"_s);
        auto* username = qobject_cast<QQuickItem*>(screen.input(u"usernameField"_s));
        auto* password = qobject_cast<QQuickItem*>(screen.input(u"passwordField"_s));
        QVERIFY(screen.find(u"usernameField"_s)->findChild<QQuickItem*>(u"fieldButton"_s)->isVisible());
        screen.window()->requestActivate();
        username->forceActiveFocus();
        QL_TRY_VERIFY(username->hasActiveFocus());
        QTest::keyClick(screen.window(), Qt::Key_Tab);
        QL_TRY_VERIFY(password->hasActiveFocus());
        QTest::keyClick(screen.window(), Qt::Key_Backtab);
        QL_TRY_VERIFY(username->hasActiveFocus());
    }

    // Managed values sign in by themselves once; the first failure is the dialog, the next the toast.
    void automaticSignInFailsWithDialogThenToast_data()
    {
        QTest::addColumn<bool>("noReply");
        QTest::addColumn<QString>("reason");
        QTest::newRow("wrong password") << false << kInvalid;
        QTest::newRow("no reply") << true << u"Network unavailable"_s;
    }
    void automaticSignInFailsWithDialogThenToast()
    {
        QFETCH(bool, noReply);
        QFETCH(QString, reason);
        LoginWorld world(
            Json {{"orgCode", " DEMO "}, {"username", "demo.user"}, {"password", "Secr3t-pw"}, {"forceDebugLogging", true}},
            {test::plainRouterOverride()});
        world.us.on("POST", kTokenPath.toUtf8(),
                    noReply ? Action::close() : Action(Reply::json(400, R"({"error":{"code":11022}})")));
        ScreenHarness screen(world.container());
        QVERIFY(showLoginPage(screen));
        QVERIFY(loginEnabled(screen));
        QL_TRY_VERIFY(dialog(screen).has_value());
        QCOMPARE(*dialog(screen),
                 (QStringList {u"Automatic Login Failure"_s, u"Our attempt to automatically log in has failed: \n"_s + reason}));
        const auto tokens = LoginWorld::to(world.us, kTokenPath);
        // A connection closed without a reply may be tried once more by the network stack itself.
        QVERIFY(tokens.size() == 1 || (noReply && tokens.size() == 2));
        QCOMPARE(tokens[0].body, QByteArray("grant_type=password&username=demo.user&password=Secr3t-pw"
                                            "&organizationId=1"));
        QVERIFY(screen.toasts.isEmpty());
        QVERIFY(!world.autoLoginFlag());
        // The member stays on the form with its texts.
        QCOMPARE(screen.input(u"passwordField"_s)->property("text").toString(), u"Secr3t-pw"_s);
        QVERIFY(m_logs->contains(u"building with username: ****"_s));
        QVERIFY(!m_logs->contains(u"demo.user"_s));

        // A second, manual attempt takes the ordinary road.
        QMetaObject::invokeMethod(screen.find<QObject>(u"alertDialog"_s), "close");
        QL_TRY_VERIFY(!dialog(screen).has_value());
        screen.click(u"login-button"_s);
        QL_TRY_COMPARE(screen.toasts.size(), 1);
        QCOMPARE(screen.toasts[0], reason);
        QVERIFY(!dialog(screen).has_value());
        QVERIFY(LoginWorld::to(world.us, kTokenPath).size() > tokens.size());
        QCOMPARE(screen.router().depth(), 0);
        verifyNoSecretLogged({u"Secr3t-pw"_s});
    }

    // Managed " DEMO " with a user name and password, from the start: the start decision opens code entry
    // with the trimmed code, which is resolved at once, and the password page signs in by itself; one
    // token request, then home. Each page is the one the router holds.
    void managedStartSignsInByItself()
    {
        auto window = std::make_shared<platform::FakeWindowManager>();
        window->becomeReady();
        LoginWorld world(
            Json {{"orgCode", " DEMO "}, {"username", "demo.user"}, {"password", "Secr3t-pw"}, {"forceDebugLogging", true}},
            {test::plainRouterOverride(),
             platform::appLinksProvider.overrideWithValue(
                 std::make_shared<platform::AppLinks>(platform::appLinkSchemes(AppFlavor::prod), QString(), nullptr)),
             platform::windowManagerProvider.overrideWithValue(std::shared_ptr<platform::WindowManager>(window))});
        auto recorder = std::make_shared<EventRecorder>();
        QLAnalytics::initialize({recorder});
        const auto noAnalytics = qScopeGuard([] { QLAnalytics::resetForTesting(); });
        ScreenHarness screen(world.container());
        test::run(splash::decideStart(world.container().read(splash::splashStepsProvider), true));
        QL_TRY_VERIFY(recorder->events.contains(u"OrgCodeSplashScreen"_s));
        QCOMPARE(screen.router().location(), u"/companyCode"_s);
        QVERIFY(screen.show(screen.router().topPage(), screen.router().topProperties()));
        QCOMPARE(screen.page()->property("companycode").toString(), u"DEMO"_s);
        QL_TRY_COMPARE(screen.router().location(), u"/quilloraneLogin/1"_s);
        QVERIFY(screen.show(screen.router().topPage(), screen.router().topProperties()));
        QL_TRY_COMPARE(screen.router().location(), u"/home"_s);
        const auto tokens = LoginWorld::to(world.us, kTokenPath);
        QCOMPARE(tokens.size(), 1);
        QCOMPARE(tokens[0].body, QByteArray("grant_type=password&username=demo.user&password=Secr3t-pw"
                                            "&organizationId=1"));
        QVERIFY(world.session->isLoggedIn());
        QVERIFY(screen.toasts.isEmpty());
        verifyNoSecretLogged({u"Secr3t-pw"_s});
    }

    // A managed name of three allowed characters is sent (the form's rule does not test the length),
    // and then the button turns off for it.
    void managedShortNameIsStillSubmitted()
    {
        LoginWorld world(Json {{"username", "abc"}, {"password", "pw"}}, {test::plainRouterOverride()});
        world.us.on("POST", kTokenPath.toUtf8(), Reply::json(400, R"({"error":{"code":11022}})"));
        ScreenHarness screen(world.container());
        QVERIFY(showLoginPage(screen));
        QVERIFY(loginEnabled(screen));
        QVERIFY(world.us.waitForRequests(1));
        QL_TRY_VERIFY(dialog(screen).has_value());
        QCOMPARE(LoginWorld::to(world.us, kTokenPath).size(), 1);
        QVERIFY(!loginEnabled(screen));
    }

    // A second form of the run does not sign in by itself again.
    void automaticSignInOncePerRun()
    {
        LoginWorld world(Json {{"username", "demo.user"}, {"password", "pw"}}, {test::plainRouterOverride()});
        world.us.on("POST", kTokenPath.toUtf8(), Reply::json(400, R"({"error":{"code":11022}})"));
        {
            ScreenHarness screen(world.container());
            QVERIFY(showLoginPage(screen));
            QL_TRY_VERIFY(dialog(screen).has_value());
        }
        ScreenHarness again(world.container());
        QVERIFY(showLoginPage(again));
        QCoreApplication::processEvents();
        QCOMPARE(LoginWorld::to(world.us, kTokenPath).size(), 1);
        QVERIFY(loginEnabled(again));
    }

    // The browser gets the organisation's sign-on page when the form is first shown and at each press;
    // a return link signs in with its credential encoded twice, then the home page.
    void singleSignOnThroughTheBrowser()
    {
        LoginWorld world(Json {{"isSSO", true}}, {test::plainRouterOverride()});
        RecordingLauncher launcher;
        ui::UrlLauncher::setInstance(&launcher);
        ScreenHarness screen(world.container());
        QVERIFY(screen.show(QString::fromLatin1(router::kSsoLoginPage), ssoPageProperties()));
        const QString portal = world.container().read(apiManagerProvider)->getSsoUrl();
        QCOMPARE(portal, world.us.origin() + u"/mobile-app-sso-login.html"_s);
        const QString address = portal + u"?fromApp=Corvane&url="_s + kReturnUrl;
        QCOMPARE(launcher.launched, QStringList {address});
        QCOMPARE(screen.find(u"organizationCode"_s)->property("text").toString(), u"DEMOSSO"_s);
        screen.click(u"launch-sso-button"_s);
        QCOMPARE(launcher.launched, (QStringList {address, address}));
        ui::UrlLauncher::setInstance(nullptr);

        const auto links = world.container().read(platform::appLinksProvider);
        // Without a credential a link is not this screen's.
        links->deliver(u"qlmobile://x?companycode=DEMO"_s);
        links->deliver(u"qlmobile://x?ssoCredential=a%20b%2B%2Fc"_s);
        QL_TRY_COMPARE(screen.router().location(), u"/home"_s);
        const auto requests = LoginWorld::to(world.us, u"/api/v2/ssoAuthorize"_s);
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0].rawTarget, QByteArray("/api/v2/ssoAuthorize?encryptedSsoKey=a%2520b%252B%252Fc"));
        QVERIFY(requests[0].body.isEmpty());
        QVERIFY(!world.autoLoginFlag());
        verifyNoSecretLogged({u"a b+/c"_s, u"a%20b%2B%2Fc"_s, u"a%2520b%252B%252Fc"_s});
    }

    void passwordSignInFromTheSingleSignOnPage()
    {
        LoginWorld world({}, {test::plainRouterOverride()});
        RecordingLauncher launcher;
        ui::UrlLauncher::setInstance(&launcher);
        ScreenHarness screen(world.container());
        QVERIFY(screen.show(QString::fromLatin1(router::kSsoLoginPage), ssoPageProperties()));
        ui::UrlLauncher::setInstance(nullptr);
        screen.click(u"goLoginButton"_s);
        QL_TRY_COMPARE(screen.router().location(), u"/quilloraneLogin/fake-org-0002"_s);
    }

    // A refused registration link: the handler's toast, then organisation-code entry (nobody signed
    // in); the key reaches only the request.
    void registrationLinkRefused()
    {
        LoginWorld world({}, {test::plainRouterOverride()});
        world.us.on("GET", "/api/v2/autoSignUp", Reply::json(400, R"({"error":{"code":99994}})"));
        ScreenHarness screen(world.container());
        world.run->clock.clearSleeps();
        test::CaptureStdout output;
        QVERIFY(screen.show(QString::fromLatin1(router::kDeviceRegistrationPage), {{u"uri"_s, QUrl(kRegistrationLink)}}));
        QL_TRY_COMPARE(screen.router().location(), u"/companyCode"_s);
        const QByteArray printed = output.take();
        QCOMPARE(screen.toasts, QStringList {u"Invalid invitation."_s});
        QVERIFY(printed.contains("Auto Signup Uri Query: orgId: 7, contactId: 9, time: 123\n"));
        QVERIFY(!printed.contains("s3cr3t"));
        // Each state shown is answered 100 ms later on the app's clock.
        QVERIFY(std::count(world.run->clock.sleeps().begin(), world.run->clock.sleeps().end(), std::chrono::milliseconds(100))
                >= 2);
        const auto signUps = LoginWorld::to(world.us, u"/api/v2/autoSignUp"_s);
        QCOMPARE(signUps.size(), 1);
        QCOMPARE(signUps[0].rawTarget, QByteArray("/api/v2/autoSignUp?organizationId=7&contactId=9&time=123&key=s3cr3t"));
        verifyNoSecretLogged({u"s3cr3t"_s});
    }

    // Signed in as A: a registration link for A pops back without a text (9000); one the server
    // refuses with a session-ending code shows its toast, pops back and leaves A signed in.
    void registrationLinkWhileSignedIn_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("toasts");
        QTest::newRow("same account (9000)") << 0 << QByteArray() << QStringList {};
        QTest::newRow("already registered (99990)")
            << 400 << QByteArray(R"({"error":{"code":99990}})")
            << QStringList {u"You have already registered; please login with your username and password."_s};
        QTest::newRow("invalid credentials (11022)")
            << 400 << QByteArray(R"({"error":{"code":11022}})") << QStringList {kInvalid};
    }
    void registrationLinkWhileSignedIn()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QStringList, toasts);
        LoginWorld world({}, {test::plainRouterOverride()});
        const auto signIn = world.container().notifier(login::loginProvider);
        QVERIFY(test::run(signIn->login(u"demo.user"_s, u"pw"_s, u"1"_s)).isSuccess());
        const auto account = world.run->cache()->currentAccount().id();
        QVERIFY(account.has_value());
        if (status != 0)
            world.us.on("GET", "/api/v2/autoSignUp", Reply::json(status, body));
        ScreenHarness screen(world.container());
        test::run(screen.router().go(u"/home"_s));
        test::run(screen.router().push(u"/device_registration"_s, QUrl(kRegistrationLink)));
        QVERIFY(screen.show(QString::fromLatin1(router::kDeviceRegistrationPage), {{u"uri"_s, QUrl(kRegistrationLink)}}));
        QL_TRY_COMPARE(screen.router().depth(), 1);
        QCOMPARE(screen.router().location(), u"/home"_s);
        if (!toasts.isEmpty())
            QL_TRY_COMPARE(screen.toasts, toasts);
        QCOMPARE(screen.toasts, toasts);
        QVERIFY(world.session->isLoggedIn());
        QCOMPARE(world.run->cache()->currentAccount().id(), account);
        QVERIFY(world.run->cache()->currentAccount().authorization.has_value());
        QCOMPARE(LoginWorld::to(world.us, u"/api/v2/autoSignUp"_s).size(), 1);
    }
};

#include "tst_login_screens.moc"

} // namespace QL_FILE_SCOPE

QTEST_MAIN(QL_FILE_SCOPE::TestLoginScreens)
