// Organisation-code entry in a real QML engine over a real session and the sample member API on
// loopback: the field rules, the submission and its failures, a given code, organisation-code links and
// the environment switch.
#undef QT_NO_CAST_FROM_ASCII

#include "login_world.h"

#include "kernel/qml_setup.h"
#include "kit/fake_clock.h"
#include "kit/keyboard_and_mirroring.h"
#include "kit/patience.h"
#include "kit/qml_test_theme.h"
#include "platform/app_links/app_links.h"
#include "platform/window_manager/fake_window_manager.h"
#include "platform/window_manager/window_manager.h"
#include "ql_local_storage/key_value_storage.h"
#include "ql_rest_api/ql_dovrenna_api_config.h"
#include "ql_rest_api/ql_interceptor_cache.h"
#include "ql_ui_toolkit/hidden_feature.h"
#include "ql_ui_toolkit/theme_data_object.h"
#include "ql_ui_toolkit/theme_providers.h"
#include "ql_ui_toolkit/toast.h"
#include "router/app_router.h"
#include "router/router_providers.h"
#include "ui/mobile/login/company_code_state.h"
#include "ui/mobile/login/env_switch_state.h"

#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QtTest>

// The QML modules' generated code defines these at global scope. Declared inside the namespace
// below they would name other functions, and linking would fail.
void qml_register_types_Quillorane_UiToolkit();
void qml_register_types_Quillorane_Localization();
void qml_register_types_Quillorane_Login();

namespace QL_FILE_SCOPE {

using namespace ql;
using ql::login::CompanyCodeState;
using ql::test::FakeApiServer;
using ql::test::LoginWorld;
using ql::test::Reply;

namespace {

// A lookup takes two requests: the code gives the organisation's record, and the id in it, 1 for
// DEMO, gives the information. The same id ends the password login's route.
const QString kOrgCodeDemo = "/api/v2/orgcode/DEMO";
const QString kOrgInfoDemo = "/api/v2/organizations/information/1";

// How the API behaves in a row of typedCodeAndEnter: as the sample does, with a 404 that has no
// body, not running at all, or closing the connection without an answer.
enum class Server { Sample, Bare404, Stopped, Closed };

/// An item by object name among the visual descendants (delegates are not QObject children).
QQuickItem* findItem(QQuickItem* root, const QString& name)
{
    // Lets a caller pass the result of a failed cast; the item is then simply not found.
    if (!root)
        return nullptr;
    if (root->objectName() == name)
        return root;
    // Depth first, so the first match in child order wins when a name occurs more than once.
    for (QQuickItem* child : root->childItems()) {
        if (QQuickItem* found = findItem(child, name))
            return found;
    }
    return nullptr;
}

} // namespace

namespace {

/// One page over one world: the router starts on "/companyCode" as the splash page leaves it.
struct PageWorld {
    /// What the account store's file holds when the program starts again before the page opens.
    enum class Restart { none, readable, randomBytes, emptied };

    // Builds everything in the order a program start needs: the world with its overrides, the
    // optional second start, the stored code, the router, the engine and last the page. The page
    // is not shown in a window here; tests that need focus, mouse or dialogs put it into one
    // themselves.
    explicit PageWorld(QString companycode = {}, test::Json managed = test::Json::object(), QString storedCode = {},
                       Restart restart = Restart::none)
        : links(std::make_shared<platform::AppLinks>(platform::appLinkSchemes(AppFlavor::prod), QString(), nullptr))
        , window(std::make_shared<platform::FakeWindowManager>())
        , world(managed, overrides())
    {
        if (restart != Restart::none) {
            // The first run has to be gone before its file is overwritten, the session before the
            // run it was started from. The home stays, so the second run finds the same files.
            world.session.reset();
            world.run.reset();
            if (restart == Restart::randomBytes || restart == Restart::emptied) {
                QFile file(accountStorePath());
                QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
                QByteArray bytes(restart == Restart::emptied ? 0 : 4096, Qt::Uninitialized);
                // A fixed pattern, the same in every run: the bytes begin 7, 138, 18, the last
                // being (2 * 131 + 7) % 251. For the emptied store the array has length 0, the
                // loop does nothing and opening with Truncate alone leaves an empty file.
                for (qsizetype i = 0; i < bytes.size(); ++i)
                    bytes[i] = char((i * 131 + 7) % 251);
                file.write(bytes);
            }
            // The new run needs the overrides again, otherwise the page would listen to other
            // links than those the tests deliver.
            world.run = world.home->newRun(managed, overrides());
            world.session = world.run->start();
        }
        window->becomeReady();
        // Has to be stored before the page is made, because the page fills its field from
        // "org_code" while it is being created.
        if (!storedCode.isEmpty())
            test::run(world.session->keyValueStorage().putString("org_code", storedCode));
        // QML creates its objects without passing them a container, so this one has to be in place
        // before the page is made.
        setQmlProviderContainer(&world.container());
        router = world.container().read(router::appRouterProvider);
        test::run(router->go("/companyCode"));
        engine.reset(new QQmlEngine);
        configureQmlEngine(*engine);
        QQmlComponent component(engine.get(), QUrl("qrc:/qt/qml/Quillorane/Login/CompanyCodePage.qml"));
        // Initial properties are set before the component completes, so the page already knows a
        // given code when its start-up code runs.
        QObject* made = component.createWithInitialProperties({{"companycode", companycode}});
        QVERIFY2(made, qPrintable(component.errorString()));
        // create hands the object to the caller; from here the unique_ptr owns the page, also
        // while a window shows it.
        page.reset(qobject_cast<QQuickItem*>(made));
        // Without a window or a parent nothing else would give the page a size.
        page->setSize({440, 850});
        state = page->findChild<CompanyCodeState*>("companyCodeState");
        QVERIFY(state);
    }
    // The page goes before the engine that runs its bindings. The container pointer is cleared
    // after both, while the page can still need it, but before the world member that owns the
    // container is destroyed.
    ~PageWorld()
    {
        page.reset();
        engine.reset();
        setQmlProviderContainer(nullptr);
    }

    /// Turns the event loop until no submission runs (after the page's first frame).
    void settle()
    {
        // A submission goes over real sockets on loopback, so it needs the event loop to finish.
        // The extra round afterwards delivers what the last step has queued.
        QVERIFY(test::spinUntil([this] { return state->running() == 0; }));
        QCoreApplication::processEvents();
    }
    // Until the first frame has passed, a given code is not sent and a stored one not validated,
    // so tests call this before they judge the page.
    void firstFrame()
    {
        QVERIFY(test::spinUntil([this] { return !state->givenCodePending(); }));
        settle();
    }

    // Searches the QObject children, which is enough for the page's own named items; rows made by
    // delegates need findItem instead.
    QQuickItem* item(const char* name) const { return page->findChild<QQuickItem*>(name); }
    // Searched from the field and not from the page, because "input" is a name inside a toolkit
    // control and need not be unique on the page.
    QQuickItem* input() const { return item("company-code-text")->findChild<QQuickItem*>("input"); }

    // Replaces the whole text. Setting the property from code does not emit textEdited, which Qt
    // Quick keeps for the user's own edits, so the signal is raised by hand to make the page react
    // as to typing.
    void type(const QString& text)
    {
        input()->setProperty("text", text);
        QVERIFY(QMetaObject::invokeMethod(input(), "textEdited"));
    }
    // Raises the signal that Enter would cause, which needs neither window nor focus, and returns
    // when the submission is over.
    void enter()
    {
        QVERIFY(QMetaObject::invokeMethod(input(), "accepted"));
        settle();
    }
    // The error item can exist while hidden, so only its visibility counts.
    bool errorShown() const
    {
        auto* error = item("company-code-text")->findChild<QQuickItem*>("errorText");
        return error && error->isVisible();
    }
    bool continueEnabled() const { return item("submit-company-code-button")->isEnabled(); }

    // Everything the server has received since the world was made, in order of arrival, as in "GET
    // /api/v2/orgcode/DEMO". A request that never reached the server is not in it.
    QStringList paths() const
    {
        QStringList found;
        for (const auto& request : world.us.requests())
            found << request.method + " " + request.path;
        return found;
    }

    // Runs in the constructor's initialiser list, before world exists, and again for a restart. It
    // may therefore use only links and window, which are declared ahead of world.
    std::vector<Override> overrides() const
    {
        return {platform::appLinksProvider.overrideWithValue(links),
                platform::windowManagerProvider.overrideWithValue(std::shared_ptr<platform::WindowManager>(window))};
    }
    // Static, so that a test can also name the file kept aside, which is this path with
    // ".unreadable" added.
    static QString accountStorePath()
    {
        return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + u'/'
               + rest::QLInterceptorCache::databaseFileName();
    }

    // The order of the members matters: links and window come first because overrides() reads them
    // to build world, and the router follows the world it is read from.
    std::shared_ptr<platform::AppLinks> links;
    std::shared_ptr<platform::FakeWindowManager> window;
    LoginWorld world;
    std::shared_ptr<router::AppRouter> router;
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QQuickItem> page;
    // Owned by the page and gone with it.
    CompanyCodeState* state = nullptr;
};

} // namespace

class TestCompanyCodePage : public QObject {
    Q_OBJECT

    std::unique_ptr<ql::test::QmlTestTheme> m_texts;

private slots:
    // The types have to be registered before an engine loads the page. The theme and the language
    // in m_texts then serve all tests of the class, so a test that changes them must put them
    // back.
    void initTestCase()
    {
        qml_register_types_Quillorane_UiToolkit();
        qml_register_types_Quillorane_Localization();
        qml_register_types_Quillorane_Login();
        m_texts = std::make_unique<ql::test::QmlTestTheme>(true);
    }

    // What the member types, then Enter: the field's error, Continue, the toasts (normal, then the
    // lookup's error) and the requests.
    void typedCodeAndEnter_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Server>("server");
        QTest::addColumn<bool>("error");
        QTest::addColumn<bool>("continueOn");
        QTest::addColumn<QStringList>("toasts");
        QTest::addColumn<QStringList>("requests");
        QTest::addColumn<QString>("location");

        const QString lookupA = "GET /api/v2/orgcode/A";
        // Continue and Enter follow different rules: the button stays off for a single character,
        // but Enter still sends the lookup.
        QTest::newRow("one character: no error, Continue off, Enter looks it up")
            << "A" << Server::Sample << false << false << QStringList {"Unable to connect to Quillorane."}
            << QStringList {lookupA} << "/companyCode";
        const QString long33(33, 'a');
        // The format error warns without stopping anything, so two toasts come, first the one
        // about the format and then the one about the failed lookup.
        QTest::newRow("33 characters: format error, the toast, the lookup all the same")
            << long33 << Server::Sample << true << false
            << QStringList {"You must enter an Organization Code.", "Unable to connect to Quillorane."}
            << QStringList {"GET /api/v2/orgcode/" + long33} << "/companyCode";
        QTest::newRow("a blank is not allowed")
            << "DE MO" << Server::Sample << true << false
            << QStringList {"You must enter an Organization Code.", "Unable to connect to Quillorane."}
            << QStringList {"GET /api/v2/orgcode/DE MO"} << "/companyCode";
        // The body is what makes the difference: with it a 404 means that the code does not exist,
        // without it, as in the next row, the reply counts as a failed connection.
        QTest::newRow("reply body with status 404")
            << "NOSUCHORG" << Server::Sample << false << true << QStringList {"Organization Code does not exist."}
            << QStringList {"GET /api/v2/orgcode/NOSUCHORG"} << "/companyCode";
        QTest::newRow("bare 404") << "BARE" << Server::Bare404 << false << true
                                  << QStringList {"Unable to connect to Quillorane."} << QStringList {"GET /api/v2/orgcode/BARE"}
                                  << "/companyCode";
        // Nothing reaches a stopped server, so the list of requests stays empty although the
        // lookup was tried.
        QTest::newRow("server stopped") << "DEMO" << Server::Stopped << false << true << QStringList {"Network unavailable"}
                                        << QStringList {} << "/companyCode";
        // The network stack sends a request again once when its connection closes unanswered.
        QTest::newRow("connection closed unanswered")
            << "DEMO" << Server::Closed << false << true << QStringList {"Network unavailable"}
            << QStringList {"GET " + kOrgCodeDemo, "GET " + kOrgCodeDemo} << "/companyCode";
        QTest::newRow("password organisation")
            << "DEMO" << Server::Sample << false << true << QStringList {}
            << QStringList {"GET " + kOrgCodeDemo, "GET " + kOrgInfoDemo} << "/quilloraneLogin/1";
        // The route carries no id, unlike the password login; the records travel beside it, as
        // resolvedCodeIsStoredAndSsoGetsBothRecords checks.
        QTest::newRow("single-sign-on organisation")
            << "DEMOSSO" << Server::Sample << false << true << QStringList {}
            << QStringList {"GET /api/v2/orgcode/DEMOSSO", "GET /api/v2/organizations/information/fake-org-0002"} << "/ssoLogin";
        QTest::newRow("empty: nothing") << "" << Server::Sample << false << false << QStringList {} << QStringList {}
                                        << "/companyCode";
    }
    void typedCodeAndEnter()
    {
        QFETCH(QString, text);
        QFETCH(Server, server);
        QFETCH(bool, error);
        QFETCH(bool, continueOn);
        QFETCH(QStringList, toasts);
        QFETCH(QStringList, requests);
        QFETCH(QString, location);

        PageWorld world;
        world.firstFrame();
        // The server is changed only after the page is up. With no code given or stored, no
        // request has been sent by then, so the list still starts empty.
        if (server == Server::Bare404)
            world.world.us.on("GET", "/api/v2/orgcode/BARE", Reply {404, {}});
        if (server == Server::Stopped)
            world.world.us.stop();
        if (server == Server::Closed)
            world.world.us.on("GET", kOrgCodeDemo.toUtf8(), test::Action::close());
        QVERIFY(world.state->listening()); // the field started empty

        // A first edit, so that the row with the empty text is a real change from "x" to nothing
        // and not an edit that leaves the field as it was.
        world.type("x");
        world.type(text);
        QCOMPARE(world.errorShown(), error);
        QCOMPARE(world.continueEnabled(), continueOn);

        // The toast object serves the whole process and a spy does not see earlier signals: made
        // here, it records just what Enter causes.
        QSignalSpy shown(&ui::Toast::instance(), &ui::Toast::showRequested);
        world.enter();
        QStringList got;
        for (const auto& call : shown)
            got << call.at(0).toString();
        // Compares the order as well as the texts.
        QCOMPARE(got, toasts);
        QCOMPARE(world.paths(), requests);
        QCOMPARE(world.router->location(), location);
        QVERIFY(!world.state->submitting());
        // The member stays with the text as it was.
        QCOMPARE(world.input()->property("text").toString(), text);
    }

    // The account store unreadable at start (random bytes in its file, or an empty file): it is kept aside, the program
    // opens on this page and says once that the saved sign-in could not be read; a readable store says
    // nothing.
    void unreadableAccountStoreIsToldOnce_data()
    {
        QTest::addColumn<PageWorld::Restart>("restart");
        QTest::addColumn<bool>("told");
        QTest::newRow("first start") << PageWorld::Restart::none << false;
        QTest::newRow("readable store") << PageWorld::Restart::readable << false;
        QTest::newRow("random bytes") << PageWorld::Restart::randomBytes << true;
        QTest::newRow("emptied (a crash or a full disk)") << PageWorld::Restart::emptied << true;
    }
    void unreadableAccountStoreIsToldOnce()
    {
        QFETCH(PageWorld::Restart, restart);
        QFETCH(bool, told);
        // Made before the world, because the message may come while the page is still being
        // created.
        QSignalSpy shown(&ui::Toast::instance(), &ui::Toast::showRequested);
        PageWorld world({}, test::Json::object(), {}, restart);
        world.firstFrame();
        QStringList got;
        for (const auto& call : shown)
            got << call.at(0).toString();
        QCOMPARE(got,
                 told ? QStringList {QString("Your saved sign-in could not be read. Please sign in again.")} : QStringList {});
        // The unreadable file is renamed aside, not deleted, and a readable store or a first start
        // must leave no such file.
        QCOMPARE(QFile::exists(PageWorld::accountStorePath() + QString(".unreadable")), told);
        QCOMPARE(world.router->location(), QString("/companyCode"));

        // The page again (the member came back to it): nothing more is said.
        QQmlComponent component(world.engine.get(), QUrl("qrc:/qt/qml/Quillorane/Login/CompanyCodePage.qml"));
        // A second page on the same engine and session, made without the router. Declared after
        // world, it is destroyed before the engine.
        std::unique_ptr<QObject> again(component.createWithInitialProperties({{"companycode", QString()}}));
        QVERIFY2(again, qPrintable(component.errorString()));
        auto* secondState = again->findChild<CompanyCodeState*>("companyCodeState");
        QVERIFY(secondState);
        // Once the second page listens it is past its start, the point at which a repeated message
        // would have come.
        QVERIFY(test::spinUntil([&] { return secondState->listening(); }));
        QCOMPARE(shown.count(), told ? 1 : 0);
    }

    void resolvedCodeIsStoredAndSsoGetsBothRecords()
    {
        PageWorld world;
        world.firstFrame();
        world.type("DEMOSSO");
        // Goes through the button and not through Enter, which the table above covers.
        QVERIFY(QMetaObject::invokeMethod(world.item("submit-company-code-button"), "clicked"));
        world.settle();
        QCOMPARE(world.router->location(), QString("/ssoLogin"));
        // The single-sign-on route got its two records (else the router shows its error page).
        QVERIFY(world.router->top()->page.page != QLatin1String(router::kErrorPage));
        // Only one of the two records is read here; the check before it stands for both, since the
        // route shows the error page when either is absent.
        const QVariantMap extra = world.router->top()->state.extra.toMap();
        QCOMPARE(extra.value("companyCodeInfoModel").value<rest::QLCompanyCodeDto>().organizationCode, QString("DEMOSSO"));
        // The same key from which the page fills its field at the next start.
        QCOMPARE(world.world.session->keyValueStorage().getString("org_code"), QString("DEMOSSO"));
    }

    // Managed user name and password (no managed single sign-on): the password login even for a
    // single-sign-on organisation.
    void managedPasswordForcesThePasswordLogin()
    {
        // The managed settings are the only difference from the DEMOSSO row of typedCodeAndEnter,
        // which ends on "/ssoLogin".
        PageWorld world({}, {{"username", "demo.user"}, {"password", "pw"}});
        world.firstFrame();
        world.type("DEMOSSO");
        world.enter();
        QCOMPARE(world.router->location(), QString("/quilloraneLogin/fake-org-0002"));
    }

    // A given code: one frame with only a progress indicator, then it is sent; the page never listens.
    void givenCodeIsSentAfterOneFrame()
    {
        PageWorld world("DEMO");
        QVERIFY(world.state->givenCodePending());
        QVERIFY(world.item("givenCodeProgress")->isVisible());
        // The code must wait for the frame: at this point the page exists and shows the progress,
        // but nothing has been sent.
        QVERIFY(world.paths().isEmpty());
        world.firstFrame();
        QVERIFY(!world.item("givenCodeProgress")->isVisible());
        QCOMPARE(world.paths(), (QStringList {"GET " + kOrgCodeDemo, "GET " + kOrgInfoDemo}));
        QCOMPARE(world.router->location(), QString("/quilloraneLogin/1"));
        QCOMPARE(world.input()->property("text").toString(), QString("DEMO"));
        // Holds after the submission too, so a later link cannot replace the code that was given.
        QVERIFY(!world.state->listening());
    }

    // A stored code fills the field, which is validated after the first frame; no links are heard.
    void storedCodeIsValidatedAndLinksAreNotHeard()
    {
        // The code is 33 characters long so that validation shows: no error right after creation,
        // an error after the first frame.
        PageWorld world({}, test::Json::object(), QString(33, 'b'));
        QCOMPARE(world.input()->property("text").toString(), QString(33, 'b'));
        QVERIFY(!world.errorShown());
        world.firstFrame();
        QVERIFY(world.errorShown());
        QVERIFY(!world.state->listening());
        world.links->deliver("qlmobile://x?companycode=DEMO");
        // Gives a submission that should not happen the time to reach the server before the
        // requests are checked.
        world.settle();
        QVERIFY(world.paths().isEmpty());
    }

    // An organisation-code link while the empty page listens, also from under a login screen: that
    // screen is popped, the field shows the code, the code is resolved and the window comes forward.
    void linksWhileListening_data()
    {
        QTest::addColumn<QString>("onTop");
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("location");
        QTest::newRow("on the page") << ""
                                     << "qlmobile://x?companycode=DEMO"
                                     << "DEMO"
                                     << "/quilloraneLogin/1";
        // Also covers the second scheme of the flavour and another host part; only the query
        // parameter counts.
        QTest::newRow("under the password login") << "/quilloraneLogin/fake-org-0002"
                                                  << "qlcorvane://open?companycode=DEMO"
                                                  << "DEMO"
                                                  << "/quilloraneLogin/1";
        QTest::newRow("not a code link") << ""
                                         << "qlmobile://x?ssoCredential=abc"
                                         << ""
                                         << "/companyCode";
        // An empty value is treated like a link without a code: no lookup, and the window stays
        // where it is.
        QTest::newRow("empty code") << ""
                                    << "qlmobile://x?companycode="
                                    << ""
                                    << "/companyCode";
    }
    void linksWhileListening()
    {
        QFETCH(QString, onTop);
        QFETCH(QString, link);
        QFETCH(QString, field);
        QFETCH(QString, location);
        PageWorld world;
        world.firstFrame();
        if (!onTop.isEmpty())
            test::run(world.router->push(onTop));
        // Creating the world may have called the window manager already; after this a "show" can
        // only come from the link.
        world.window->calls.clear();
        world.links->deliver(link);
        world.settle();
        QCOMPARE(world.input()->property("text").toString(), field);
        QCOMPARE(world.router->location(), location);
        // Two is this page with the login on top. If the screen pushed before had not been popped,
        // the depth would be 3 in the second row.
        QCOMPARE(world.router->depth(), location == "/companyCode" ? 1 : 2);
        // The window comes forward only for a link that brings a code.
        QCOMPARE(world.window->calls.contains("show"), !field.isEmpty());
        // A link does not make the page busy.
        QVERIFY(!world.state->submitting());
    }

    void clearButtonEmptiesAndValidates()
    {
        PageWorld world;
        world.firstFrame();
        // Forty characters give a format error, so the test can see that clearing takes it away.
        world.type(QString(40, 'c'));
        QVERIFY(world.errorShown());
        auto* clear = world.item("company-code-text")->findChild<QQuickItem*>("fieldButton");
        QVERIFY(clear->isVisible());
        QVERIFY(QMetaObject::invokeMethod(clear, "clicked"));
        QCOMPARE(world.input()->property("text").toString(), QString());
        // Empty is no format error, yet it is not enough for Continue either. The clear button
        // hides as there is nothing left to clear.
        QVERIFY(!world.errorShown());
        QVERIFY(!clear->isVisible());
        QVERIFY(!world.continueEnabled());
    }

    void envSwitchExplanation_data()
    {
        QTest::addColumn<AppFlavor>("flavor");
        QTest::addColumn<QString>("text");
        QTest::newRow("prod") << AppFlavor::prod
                              << "You are currently on the prod build. Push Notifications will only work with "
                                 "Environment.prod, Environment.qa1";
        QTest::newRow("dev") << AppFlavor::dev
                             << "You are currently on the dev build. Push Notifications will only work with "
                                "Environment.dev3";
    }
    void envSwitchExplanation()
    {
        QFETCH(AppFlavor, flavor);
        QFETCH(QString, text);
        // Depends on the flavour alone, so no page or session is needed.
        QCOMPARE(login::envSwitchExplanation(flavor), text);
    }

    // Confirm stores the selection, then the region us for the session and the API, even unchanged.
    void envSwitchConfirm_data()
    {
        QTest::addColumn<QString>("selected");
        QTest::newRow("another environment") << "Environment.dev3";
        // An empty string means that the selection is left as it was and only confirmed.
        QTest::newRow("unchanged") << QString();
    }
    void envSwitchConfirm()
    {
        QFETCH(QString, selected);
        PageWorld world;
        world.firstFrame();
        // Both places that hold the region are set to eu first. Otherwise us after confirming
        // would prove nothing, as it might have been there before.
        const auto config = world.world.container().notifier(rest::qLDovrennaApiConfigProvider);
        config->setRegion(rest::QLRegion::eu);
        test::run(world.world.session->setDeviceRegion(rest::QLRegion::eu));
        world.type("DEMO");

        // The dialog's state is used directly, without the dialog, on the same container as the
        // page.
        login::EnvSwitchState envSwitch(&world.world.container());
        const QString before = envSwitch.selected();
        QCOMPARE(before, world.world.session->getEnv());
        QCOMPARE(envSwitch.environments(), (QStringList {"Environment.dev3", "Environment.qa1", "Environment.prod"}));
        if (!selected.isEmpty())
            envSwitch.setSelected(selected);
        QSignalSpy confirmed(&envSwitch, &login::EnvSwitchState::confirmed);
        envSwitch.confirm();
        // confirm() returns before its work is done; the signal marks the point from which the
        // stored values can be compared.
        QVERIFY(test::spinUntil([&] { return confirmed.size() == 1; }));
        // The session's own value and the one in storage are checked separately: the first counts
        // now, the second after a restart.
        QCOMPARE(world.world.session->getEnv(), selected.isEmpty() ? before : selected);
        QCOMPARE(world.world.session->keyValueStorage().getString("env"), selected.isEmpty() ? before : selected);
        QCOMPARE(world.world.session->deviceRegion(), rest::QLRegion::us);
        QCOMPARE(config->region(), rest::QLRegion::us);
        // The field keeps its text.
        QCOMPARE(world.input()->property("text").toString(), QString("DEMO"));
    }

    // The page is dark whatever the app's theme: its background, texts, field, buttons and logo.
    void darkWhateverTheAppTheme_data()
    {
        QTest::addColumn<bool>("appDark");
        QTest::newRow("light app theme") << false;
        QTest::newRow("dark app theme") << true;
    }
    void darkWhateverTheAppTheme()
    {
        QFETCH(bool, appDark);
        m_texts->colorScheme.setDark(appDark);
        // m_texts outlives this test, and a failing check returns early, so a scope guard puts the
        // scheme back on every way out.
        const auto restore = qScopeGuard([this] { m_texts->colorScheme.setDark(true); });
        // Makes sure the switch took effect; without it the light row could pass while the app was
        // still dark.
        QCOMPARE(m_texts->theme.dark(), appDark);
        PageWorld world;
        world.firstFrame();
        // This object is the dark theme whichever theme the app uses, so the same values are
        // expected in both rows.
        const ui::QLThemeDataObject* dark = m_texts->theme.darkThemeObject();
        const QVariantMap colors = dark->colors();
        QCOMPARE(world.item("companyCodeBackground")->property("color").value<QColor>(),
                 colors.value("background").value<QColor>());
        QCOMPARE(world.item("findOrgTitle")->property("color").value<QColor>(), dark->textColor("headlineMedium"));
        QCOMPARE(world.item("poweredBy")->property("color").value<QColor>(), dark->textColor("labelMedium"));
        // Compares the object itself and not its colours: these controls must have been handed the
        // dark theme, not one that happens to look alike.
        for (const char* name :
             {"companyCodeAppBar", "company-code-text", "submit-company-code-button", "company-code-learn-more-button"})
            QVERIFY2(world.item(name)->property("theme").value<QObject*>() == dark, name);
        QVERIFY(world.item("poweredByLogo")->property("source").toUrl().toString().endsWith("logo-dark.svg"));
    }

    // At first start typing goes to the code field; Tab then walks the page in reading order, and
    // Return on Continue sends the code.
    void keyboardOnlyCodeEntry()
    {
        PageWorld world;
        // Declared after world and so destroyed before it. setParentItem only places the page in
        // the window; world.page still owns it.
        QQuickWindow window;
        window.resize(440, 850);
        window.show();
        world.page->setParentItem(window.contentItem());
        // Key events go to the active window, so nothing is typed before the activation has
        // arrived.
        window.requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&window, ql::test::patienceMs()));
        world.firstFrame();
        QL_TRY_VERIFY(world.input()->hasActiveFocus());
        // Real key events this time: they reach the field only if it has the focus, which type()
        // would not show.
        test::typeText(&window, "DEMO");
        QCOMPARE(world.input()->property("text").toString(), QString("DEMO"));
        // The walk starts in the field, and its last entry shows that Tab comes back there, with
        // no other stop on the way.
        QCOMPARE(test::tabChain(&window, world.page.get()),
                 (QStringList {"submit-company-code-button", "company-code-learn-more-button", "input"}));
        world.item("submit-company-code-button")->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(&window, Qt::Key_Return);
        world.settle();
        QVERIFY2(world.paths().contains("GET " + kOrgCodeDemo), qPrintable(world.paths().join(", ")));
    }

    // In Arabic the page reads from the right: the field's icon and label at its right end.
    void mirroredInArabic_data()
    {
        QTest::addColumn<QString>("control");
        QTest::newRow("the field's icon") << "prefixIcon";
        QTest::newRow("the field's label") << "label";
    }
    void mirroredInArabic()
    {
        QFETCH(QString, control);
        PageWorld world;
        QQuickWindow window;
        window.resize(440, 850);
        // Sets up engine and window for mirroring as the program does; a bare window would not
        // follow the language.
        QVERIFY(test::mirrorLikeTheProgram(*world.engine, window));
        window.show();
        world.page->setParentItem(window.contentItem());
        QVERIFY(QTest::qWaitForWindowExposed(&window, ql::test::patienceMs()));
        world.firstFrame();
        QQuickItem* target = test::firstNamed(world.item("company-code-text"), control);
        QVERIFY(target);
        const test::EdgeGaps leftToRight = test::edgeGaps(target);
        // A centred control, say with 20 on either side, looks the same when mirrored and would
        // let the test pass without any mirroring.
        QVERIFY2(qAbs(leftToRight.left - leftToRight.right) > 2, "a control off the middle shows a mirror");
        m_texts->localization.switchLocale("ar");
        QCoreApplication::processEvents();
        const test::EdgeGaps rightToLeft = test::edgeGaps(target);
        // Put back before the check, because a failing QVERIFY2 returns at once and would leave
        // Arabic to the tests that follow.
        m_texts->localization.switchLocale(QString());
        QVERIFY2(test::mirrored(leftToRight, rightToLeft), qPrintable(QString("%1 %2 | %3 %4")
                                                                          .arg(leftToRight.left)
                                                                          .arg(leftToRight.right)
                                                                          .arg(rightToLeft.left)
                                                                          .arg(rightToLeft.right)));
    }

    // The dialog from five quick taps on the title: fixed English rows in order; Cancel closes it.
    void envSwitchDialogOpensFromTheTitle()
    {
        // The taps' times come from a clock that stands still.
        test::FakeClock clock;
        // With time standing still the five taps count as quick however slow the machine is. The
        // guard is declared after the clock, so the gesture lets go of it before it is destroyed.
        ui::HiddenFeatureGesture::setClock(&clock);
        const auto restore = qScopeGuard([] { ui::HiddenFeatureGesture::setClock(nullptr); });
        PageWorld world;
        world.firstFrame();
        // Dialogs open in a window.
        QQuickWindow window;
        window.resize(800, 800);
        window.show();
        world.page->setParentItem(window.contentItem());
        QVERIFY(QTest::qWaitForWindowExposed(&window, ql::test::patienceMs()));
        // Five taps on the title.
        QQuickItem* title = world.item("findOrgTitle");
        // Near the left end of the title and at half its height, in scene coordinates, which are
        // the window's own for mouseClick.
        const QPoint onTitle = title->mapToScene(QPointF(20, title->height() / 2)).toPoint();
        for (int tap = 0; tap < 5; ++tap)
            QTest::mouseClick(&window, Qt::LeftButton, {}, onTitle);
        QQuickItem* root = world.page.get();
        QObject* dialog = nullptr;
        // The dialog is looked up again on each turn of the loop, as it does not have to exist
        // when the fifth click returns.
        QVERIFY(test::spinUntil([&] {
            dialog = root->findChild<QObject*>("env-switch-dialog");
            return dialog != nullptr;
        }));
        QStringList rows;
        // The rows come from a delegate, so they are searched among the visual children. "missing"
        // in the list shows which one was not found.
        for (const char* name : {"Environment.dev3", "Environment.qa1", "Environment.prod"})
            rows << (findItem(qobject_cast<QQuickItem*>(dialog), QString("envSwitchRow_") + name) ? name : "missing");
        QCOMPARE(rows, (QStringList {"Environment.dev3", "Environment.qa1", "Environment.prod"}));
        QVERIFY(QMetaObject::invokeMethod(dialog->findChild<QQuickItem*>("envSwitchCancel"), "clicked"));
        QVERIFY(test::spinUntil([&] {
            // Qt does not carry out deleteLater() calls in every nested turn of the event loop, so
            // the pending deletions are sent explicitly; otherwise the closed dialog could stay
            // findable until the wait runs out.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return root->findChild<QObject*>("env-switch-dialog") == nullptr;
        }));
        // Takes the page out of the window before the window is destroyed, since world still owns
        // the page.
        world.page->setParentItem(nullptr);
    }

    // "Learn more" opens the explanation of the code; the dialog is made when it opens (not with the page)
    // and goes when its button closes it.
    void learnMoreDialogIsMadeWhenOpened()
    {
        PageWorld world;
        world.firstFrame();
        QQuickWindow window;
        window.resize(440, 850);
        window.show();
        world.page->setParentItem(window.contentItem());
        QVERIFY(QTest::qWaitForWindowExposed(&window, ql::test::patienceMs()));
        QQuickItem* root = world.page.get();
        // Has to be checked before the click, or a dialog made together with the page would pass
        // as well.
        QVERIFY(!root->findChild<QObject*>("companyCodeAboutDialog"));
        QVERIFY(QMetaObject::invokeMethod(world.item("company-code-learn-more-button"), "clicked"));
        QObject* dialog = nullptr;
        QVERIFY(test::spinUntil([&] {
            dialog = root->findChild<QObject*>("companyCodeAboutDialog");
            return dialog != nullptr;
        }));
        QCOMPARE(dialog->property("titleText").toString(), QString("Organization Code"));
        QVERIFY(dialog->property("message").toString().startsWith("Your Organization Code will ensure"));
        auto* message = dialog->findChild<QQuickItem*>("dialogMessage");
        // A width above 0 shows that the message is really laid out, not just present as a
        // property.
        QVERIFY(message && message->isVisible() && message->width() > 0);
        QVERIFY(QMetaObject::invokeMethod(dialog->findChild<QQuickItem*>("primaryButton"), "clicked"));
        QVERIFY(test::spinUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return root->findChild<QObject*>("companyCodeAboutDialog") == nullptr;
        }));
        // It opens again, anew.
        QVERIFY(QMetaObject::invokeMethod(world.item("company-code-learn-more-button"), "clicked"));
        // The wait above has seen the first dialog disappear, so what is found here is a new one.
        QVERIFY(test::spinUntil([&] { return root->findChild<QObject*>("companyCodeAboutDialog") != nullptr; }));
        world.page->setParentItem(nullptr);
    }
};

#include "tst_company_code_page.moc"

} // namespace QL_FILE_SCOPE

// Makes a GUI application, which the windows and Quick items here need.
QTEST_MAIN(QL_FILE_SCOPE::TestCompanyCodePage)
