/*
 * Checks how the page frame and the home page behave in a real Qt Quick window, by reading items
 * out of the visual tree and sending mouse and key events. Each test goes through the same steps
 * in order: startRun() builds the session and puts its container and navigation object in global
 * reach, showStack() sets the route, and show() compiles a small QML harness around the frame.
 * Results are then read from the items, from the container's providers or from the router. The
 * run, navigation, engine and window belong to one test and are torn down in cleanup(), while the
 * texts and theme are made once and shared by all tests.
 */
#include "home_page_fixture.h"
#include "kernel/qml_setup.h"
#include "kit/capture_sink.h"
#include "kit/isolates.h"
#include "kit/keyboard_and_mirroring.h"
#include "kit/patience.h"
#include "kit/qml_test_theme.h"
#include "ql_logging/ql_logger.h"
#include "router/navigation_state.h"
#include "ui/mobile/home/home_navigation.h"
#include "ui/mobile/home/home_page_state.h"

#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

// These functions come from Qt's QML type registration and are global, so they are declared by
// hand outside the namespace; inside it they would name different functions and fail to link.
void qml_register_types_Quillorane_UiToolkit();
void qml_register_types_Quillorane_Localization();
void qml_register_types_Quillorane_Safety();
void qml_register_types_Quillorane_Home();
void qml_register_types_Quillorane_AlertComponents();
void qml_register_types_Quillorane_AlertForms();
void qml_register_types_Quillorane_DesktopPages();

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;

/// The page frame and the home page offscreen: which navigation form stands where, by width, route and
/// session, and what pressing its parts does. With QL_HOME_SCREENSHOTS naming a folder, the screenshots
/// slot saves the home page at the four widths in both themes (under Xvfb).
class TestHomeScaffold : public QObject {
    Q_OBJECT

    std::shared_ptr<ql::test::CaptureSink> m_sink = std::make_shared<ql::test::CaptureSink>();
    // Made once in initTestCase() and not reset by cleanup(), so a locale or theme switched in one
    // test carries over to the next unless that test switches it back.
    std::unique_ptr<ql::test::QmlTestTheme> m_texts;

    // Each of these four leans on the ones above it. Members are destroyed in reverse order, so
    // the window goes first and the run last, the same order cleanup() follows.
    std::unique_ptr<ql::test::HomeRun> m_home;
    std::unique_ptr<ql::home::HomeNavigation> m_navigation;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;

    /// A signed-in run (unless `signedIn` is false) whose organisation offers SOS with a system button.
    /// Unless `setUp` is false the member has done the safety set-up, so no tip covers the page.
    void startRun(bool signedIn = true, bool sos = true, bool setUp = true, std::vector<ql::Override> extra = {})
    {
        // Assigning here destroys any earlier run, so cleanup() has to come between two calls: the
        // earlier navigation object was built on the old run's container.
        m_home = std::make_unique<ql::test::HomeRun>(std::move(extra));
        if (signedIn)
            m_home->signIn();
        m_home->setOrgSettings(ql::test::safetySettings(true, sos, {ql::test::button(u"System SOS"_s, u"SOS"_s, true)}));
        // Both steps are needed for a finished set-up. Skipping them leaves the safety tip
        // pending, which the tip tests ask for with `setUp` false.
        if (setUp) {
            ql::test::run(m_home->session->setDuressCode(u"1234"_s));
            ql::test::run(m_home->session->setSafetyFeatureOnboardingComplete());
        }
        // The navigation object and the container are handed over as plain pointers, so ownership
        // stays with this fixture. Both are in place before show() creates any QML.
        m_navigation = std::make_unique<ql::home::HomeNavigation>(m_home->container());
        ql::home::HomeNavigation::setInstance(m_navigation.get());
        ql::setQmlProviderContainer(&m_home->container());
    }

    /// A window `width` wide with the page frame around `page` ("home" or a plain page).
    void show(int width, const QString& page = u"home"_s)
    {
        m_engine = std::make_unique<QQmlEngine>();
        ql::configureQmlEngine(*m_engine);
        // Only "home" builds the real HomePage. Any other value gives an empty rectangle, so the
        // frame can be tested on a route without that route's own page.
        const QString content = page == u"home"_s ? u"HomePage { anchors.fill: parent }"_s
                                                  : u"Rectangle { objectName: \"plainPage\"; anchors.fill: parent }"_s;
        QQmlComponent component(m_engine.get());
        // The first arg() fills %1 and the second %2, so a width of 599 gives "Window { width:
        // 599; ..." with the page placed inside the scaffold.
        component.setData((u"import QtQuick\nimport Quillorane.Home\nWindow { width: %1; height: 720; visible: true\n"
                           u"NavigationScaffold { anchors.fill: parent\n%2 } }"_s)
                              .arg(width)
                              .arg(content)
                              .toUtf8(),
                          QUrl(u"qrc:/tst_home_scaffold/Harness.qml"_s));
        // create() returns null when the QML does not compile or build, and errorString() then
        // puts the reason in the test output.
        QObject* made = component.create();
        QVERIFY2(made, qPrintable(component.errorString()));
        // The root object has no parent, so the caller owns it and the unique_ptr takes it over.
        // The cast gives null if the root is not a window.
        m_window.reset(qobject_cast<QQuickWindow*>(made));
        QVERIFY(m_window);
        // Mouse events and visibility checks need a window that is really on screen, so nothing
        // goes on until it is exposed.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get(), ql::test::patienceMs()));
    }

    /// Every item named `name` in the window's visual tree (delegates have no object parent).
    static void collect(QQuickItem* from, const QString& name, QList<QQuickItem*>& found)
    {
        // Goes depth first and adds a parent before its children, so the result is in tree order.
        // Hidden items are included; callers that care must filter them.
        if (from->objectName() == name)
            found.append(from);
        for (QQuickItem* child : from->childItems())
            collect(child, name, found);
    }
    QList<QQuickItem*> items(const QString& name)
    {
        QList<QQuickItem*> found;
        collect(m_window->contentItem(), name, found);
        return found;
    }
    // Gives the first match in tree order, or null if there is none. That match may be hidden even
    // when a later one of the same name is visible.
    QQuickItem* item(const char* name)
    {
        const QList<QQuickItem*> found = items(QString::fromLatin1(name));
        return found.isEmpty() ? nullptr : found.first();
    }
    // An item counts as shown only if it exists, is visible together with its ancestors, and has
    // some width; one collapsed to zero width counts as hidden.
    bool shown(const char* name)
    {
        QQuickItem* found = item(name);
        return found && found->isVisible() && found->width() > 0;
    }

    /// The dialog popups shown in the window, by their `dismissible` flag.
    QList<bool> dialogsDismissible()
    {
        // Popups are objects rather than visual items, so collect() would not meet them. They are
        // recognised by having a `dismissible` property, whatever their type. The list length
        // matters too: comparing with {false} proves that exactly one such dialog is open and that
        // it is not dismissible.
        QList<bool> flags;
        for (QObject* object : m_window->findChildren<QObject*>())
            if (object->metaObject()->indexOfProperty("dismissible") >= 0 && object->property("visible").toBool())
                flags.append(object->property("dismissible").toBool());
        return flags;
    }

    // Clicks the window at the item's centre rather than the item itself, so whatever lies on top
    // at that point gets the event, as with a real user. Only events already queued are processed
    // here; later effects have to be waited for by the caller.
    void press(QQuickItem* target)
    {
        QVERIFY(target);
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, centre.toPoint());
        QCoreApplication::processEvents();
    }

private slots:
    void initTestCase()
    {
        ql::QLLogger::initialize({m_sink});
        // The types must be registered before show() loads the harness, which imports
        // Quillorane.Home.
        qml_register_types_Quillorane_UiToolkit();
        qml_register_types_Quillorane_Localization();
        qml_register_types_Quillorane_Safety();
        qml_register_types_Quillorane_Home();
        qml_register_types_Quillorane_AlertComponents();
        qml_register_types_Quillorane_AlertForms();
        qml_register_types_Quillorane_DesktopPages();
        m_texts = std::make_unique<ql::test::QmlTestTheme>(false);
    }

    // Runs after every test and every data row. The window goes before the engine its QML runs in,
    // and the engine before the navigation object and container its QML can reach. The global
    // container pointer is cleared before the run that owns the container is destroyed.
    void cleanup()
    {
        m_window.reset();
        m_engine.reset();
        m_navigation.reset();
        ql::setQmlProviderContainer(nullptr);
        m_home.reset();
    }

    // The rows stand on both sides of each limit: the bar up to 599, the rail from 600 to 1279,
    // the drawer from 1280. Three routes and a signed-out session have no navigation even at 1280,
    // while "/about" keeps the rail.
    void formByWidthAndRoute_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("location");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("form");
        QTest::newRow("599: bar") << 599 << u"/home"_s << true << u"bar"_s;
        QTest::newRow("600: rail") << 600 << u"/home"_s << true << u"rail"_s;
        QTest::newRow("1279: rail") << 1279 << u"/home"_s << true << u"rail"_s;
        QTest::newRow("1280: drawer") << 1280 << u"/home"_s << true << u"drawer"_s;
        QTest::newRow("1280 /companyCode: none") << 1280 << u"/companyCode"_s << true << u"none"_s;
        QTest::newRow("1280 /emergency/1: none") << 1280 << u"/emergency/1"_s << true << u"none"_s;
        QTest::newRow("1280 /quilloraneLogin/7: none") << 1280 << u"/quilloraneLogin/7"_s << true << u"none"_s;
        QTest::newRow("800 /about: rail") << 800 << u"/about"_s << true << u"rail"_s;
        QTest::newRow("1280 signed out: none") << 1280 << u"/home"_s << false << u"none"_s;
    }
    void formByWidthAndRoute()
    {
        QFETCH(int, width);
        QFETCH(QString, location);
        QFETCH(bool, signedIn);
        QFETCH(QString, form);
        startRun(signedIn);
        m_home->showStack({location});
        show(width, location == u"/home"_s ? u"home"_s : u"plain"_s);
        QCOMPARE(shown("navigationRail"), form == u"rail"_s);
        QCOMPARE(shown("navigationDrawer"), form == u"drawer"_s);
        // The bar is looked for only on "/home", the one location for which show() builds the
        // HomePage.
        if (location == u"/home"_s)
            QCOMPARE(shown("homeNavigationBar"), form == u"bar"_s);
        // The page takes the rest of the width.
        QQuickItem* page = item("scaffoldPage");
        QVERIFY(page);
        // item() cannot be null here, because the comparisons above have already ended the test if
        // the expected rail or drawer is not shown. With the bar or no navigation the side is 0,
        // so at 599 the page must start at 0 and be 599 wide.
        const qreal side = form == u"rail"_s     ? item("navigationRail")->width()
                           : form == u"drawer"_s ? item("navigationDrawer")->width()
                                                 : 0;
        QCOMPARE(page->x(), side);
        QCOMPARE(page->width(), width - side);
    }

    void selectedMessageHidesTheBar()
    {
        startRun();
        m_home->showStack({u"/home"_s});
        show(599);
        QVERIFY(shown("homeNavigationBar"));
        m_home->container()
            .notifier(ql::navigation::messageIdProvider)
            ->setState(ql::navigation::MessageId {u"m-1"_s, std::nullopt, false, std::nullopt});
        // Nothing processes events between the state change and this check, so the bar has to
        // follow the provider at once.
        QVERIFY(!shown("homeNavigationBar"));
        m_home->container().notifier(ql::navigation::messageIdProvider)->setState(std::nullopt);
        QVERIFY(shown("homeNavigationBar"));
    }

    void bodyFollowsTheTab()
    {
        startRun();
        m_home->showStack({u"/home"_s});
        show(599);
        QVERIFY(shown("homeTab"));
        // The press is checked at both ends: the provider must hold the new index, and the body
        // must show the tab that belongs to it.
        press(item("barDestination1"));
        QCOMPARE(m_home->container().read(ql::navigation::homeTabProvider), 1);
        QVERIFY(shown("commsTab"));
        press(item("barDestination2"));
        QVERIFY(shown("settingsTab"));
        QVERIFY(!shown("homeTab"));
    }

    void sosEntries_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("pressed");
        QTest::addColumn<bool>("opensSos");
        QTest::newRow("bar: the button") << 599 << u"sosButton"_s << true;
        QTest::newRow("rail: the button") << 800 << u"sosButton"_s << true;
        QTest::newRow("rail: beside the button") << 800 << u"railSosDestination"_s << true;
        // In the drawer the round button and the label area behave differently: a click on the
        // button must leave the route alone, and only the label area opens SOS.
        QTest::newRow("drawer: the round button does nothing") << 1280 << u"drawerSosButton"_s << false;
        QTest::newRow("drawer: the label area") << 1280 << u"drawerSosDestination"_s << true;
    }
    void sosEntries()
    {
        QFETCH(int, width);
        QFETCH(QString, pressed);
        QFETCH(bool, opensSos);
        startRun();
        m_home->showStack({u"/home"_s});
        show(width);
        QQuickItem* target = nullptr;
        // Several items can share the name, and item() might return a hidden one, so the search
        // keeps the last visible match.
        for (QQuickItem* candidate : items(pressed))
            if (candidate->isVisible())
                target = candidate;
        QVERIFY(target);
        if (pressed == u"railSosDestination"_s) {
            // Beside the round button, still inside the destination.
            const QPointF corner = target->mapToScene(QPointF(2, 2));
            QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, corner.toPoint());
        } else if (pressed == u"drawerSosDestination"_s) {
            // Aims 20 pixels in from the right edge at half height, to hit the label area; in a
            // destination 200 wide that is x = 180.
            const QPointF right = target->mapToScene(QPointF(target->width() - 20, target->height() / 2));
            QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, right.toPoint());
        } else {
            press(target);
        }
        QL_TRY_COMPARE(m_home->router->location() == u"/safety/sos"_s, opensSos);
        // SOS is a route and not a tab, so the selected tab stays 0 whether or not SOS opened.
        QCOMPARE(m_home->container().read(ql::navigation::homeTabProvider), 0);
    }

    void noSosEntryWithoutUseSos()
    {
        startRun(true, false);
        m_home->showStack({u"/home"_s});
        // One width for each form: bar, rail and drawer. A button may be absent or merely hidden;
        // both pass.
        for (int width : {599, 800, 1280}) {
            show(width);
            for (QQuickItem* button : items(u"sosButton"_s))
                QVERIFY(!button->isVisible());
        }
    }

    void drawerParts()
    {
        startRun();
        // "/about" lies on top of "/home", so the destination pressed below has a pushed page to
        // leave.
        m_home->showStack({u"/home"_s, u"/about"_s});
        show(1280, u"plain"_s);
        QQuickItem* logo = item("drawerLogo");
        QVERIFY(logo);
        QCOMPARE(logo->size(), QSizeF(110, 50));
        QCOMPARE(item("poweredBy")->property("text").toString(), u"POWERED BY QUILLORANE"_s);
        // A destination chosen beside a pushed page goes back to "/home" with that tab.
        press(item("drawerDestination2"));
        QL_TRY_COMPARE(m_home->router->location(), u"/home"_s);
        QCOMPARE(m_home->container().read(ql::navigation::homeTabProvider), 2);
    }

    /// The tip stays over a press outside; its button, Return and Escape each answer it and open the
    /// safety settings.
    void safetyTipStaysUntilItsButton_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::newRow("button clicked") << u"click"_s;
        QTest::newRow("Return") << u"return"_s;
        QTest::newRow("Escape") << u"escape"_s;
    }
    void safetyTipStaysUntilItsButton()
    {
        QFETCH(QString, answer);
        // The last argument leaves the safety set-up undone, which is what makes the tip appear.
        startRun(true, true, false);
        m_home->showStack({u"/home"_s});
        show(1280);
        // The tip is not there as soon as the window is, so the test waits for it before touching
        // anything.
        QL_TRY_VERIFY(item("safetyTipDialog") && item("safetyTipDialog")->isVisible());
        QCOMPARE(item("dialogMessage")->property("text").toString(),
                 ql::test::withIsolates(u"'[Harbour Trust]' has enabled some safety features that require your attention."_s));
        // A press outside the dialog leaves it open.
        QCOMPARE(dialogsDismissible(), QList<bool> {false});
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, QPoint(5, 5));
        QCoreApplication::processEvents();
        QVERIFY(item("safetyTipDialog") && item("safetyTipDialog")->isVisible());
        QCOMPARE(m_home->router->location(), u"/home"_s);
        if (answer == u"click"_s) {
            press(item("primaryButton"));
        } else {
            // Key events go to the focused item of the active window, so the window must be active
            // before the key is sent.
            m_window->requestActivate();
            QVERIFY(QTest::qWaitForWindowActive(m_window.get(), ql::test::patienceMs()));
            QTest::keyClick(m_window.get(), answer == u"return"_s ? Qt::Key_Return : Qt::Key_Escape);
            QCoreApplication::processEvents();
        }
        QL_TRY_COMPARE(m_home->router->location(), u"/safetySetting"_s);
        // Waits until the dialog has left the visual tree altogether, not just until it is hidden.
        QL_TRY_VERIFY(!item("safetyTipDialog"));
    }

    // The tip's popup is made when a tip is pending, not with the page: a member whose safety set-up is
    // done gets none at all.
    void safetyTipMadeOnlyWhenPending_data()
    {
        QTest::addColumn<bool>("setUp");
        QTest::newRow("set up: no tip") << true;
        QTest::newRow("not set up: the tip") << false;
    }
    void safetyTipMadeOnlyWhenPending()
    {
        QFETCH(bool, setUp);
        startRun(true, true, setUp);
        m_home->showStack({u"/home"_s});
        show(1280);
        QQuickItem* page = item("homePage");
        QVERIFY(page);
        if (setUp) {
            // The push registration, after which the tip is decided, has run.
            QL_TRY_COMPARE(m_home->run->push->permissionRequests().size(), 1);
            QTest::qWait(100); // checks an absence: no tip shows
            // The popup is looked for among the page's child objects and its content in the visual
            // tree, so neither a popup that was made but never opened nor an open dialog goes
            // unnoticed.
            QVERIFY(page->findChildren<QObject*>(u"safetyTipPopup"_s).isEmpty());
            QVERIFY(!item("safetyTipDialog"));
            return;
        }
        QL_TRY_VERIFY(item("safetyTipDialog") && item("safetyTipDialog")->isVisible());
        QCOMPARE(page->findChildren<QObject*>(u"safetyTipPopup"_s).size(), 1);
    }

    // In a narrow window the dialog keeps inside it.
    void safetyTipFitsANarrowWindow()
    {
        startRun(true, true, false);
        m_home->showStack({u"/home"_s});
        show(440);
        QL_TRY_VERIFY(item("safetyTipDialog") && item("safetyTipDialog")->isVisible());
        // The rectangle is mapped to window coordinates to compare its edges with the window's. A
        // dialog 400 wide and centred in 440 spans 20 to 420 and passes; one 480 wide would span
        // -20 to 460 and fail.
        const QRectF shown = item("safetyTipDialog")->mapRectToScene(QRectF(QPointF(0, 0), item("safetyTipDialog")->size()));
        QVERIFY2(shown.left() >= 0 && shown.right() <= 440, qPrintable(QString::number(shown.width())));
    }

    void emergencyLocationDialogAsksAndStores()
    {
        // Stands in for the real lookup and answers Germany straight away, so the result does not
        // depend on where the test runs.
        class Germany final : public ql::home::CurrentCountryLookup {
        public:
            QCoro::Task<std::optional<QString>> countryName() override { co_return std::optional(QStringLiteral("Germany")); }
        };
        startRun(true, true, true, {ql::home::currentCountryLookupProvider.overrideWithValue(std::make_shared<Germany>())});
        // Replaces the settings startRun() installed with ones that also turn on emergency calls.
        // first() needs at least one account entry in the list.
        auto settings = ql::test::safetySettings(true, true);
        settings.organizationSafetySetting->accountSafetySettings.first().useEmergencyCall = true;
        m_home->setOrgSettings(settings);
        // The stored country is France while the lookup says Germany; this mismatch is what the
        // dialog asks about.
        ql::test::run(m_home->session->setEmergencyCountry(ql::CountryModel {u"France"_s, u"France"_s, u"fr"_s, u"+33"_s}));
        m_home->showStack({u"/home"_s});
        show(800);
        QL_TRY_VERIFY(item("emergencyLocationDialog") && item("emergencyLocationDialog")->isVisible());
        QCOMPARE(item("dialogMessage")->property("text").toString(), u"It looks like you're in Germany.\nIs this correct?"_s);
        QCOMPARE(dialogsDismissible(), QList<bool> {false});
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, QPoint(5, 5));
        QCoreApplication::processEvents();
        QVERIFY(item("emergencyLocationDialog") && item("emergencyLocationDialog")->isVisible());
        // Emits the button's signal directly, so this step does not depend on where the button
        // lies in the window.
        QVERIFY(QMetaObject::invokeMethod(item("primaryButton"), "clicked"));
        // Storing may take a moment. Until a country is present, value_or() gives an empty model,
        // whose name simply does not match yet.
        QL_TRY_COMPARE(m_home->session->getEmergencyCountry().value_or(ql::CountryModel {}).name, u"Germany"_s);
        QL_TRY_VERIFY(!item("emergencyLocationDialog"));
    }

    /// Tab walks the frame's destinations in reading order (the bar, the rail or the drawer), each of
    /// which Return chooses. (The round SOS button is left out: its own tests
    /// cover its keys.)
    void focusChain_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QStringList>("chain");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("bar") << 599 << QStringList {u"barDestination0Tap"_s, u"barDestination1Tap"_s, u"barDestination2Tap"_s}
                             << u"barDestination2Tap"_s;
        QTest::newRow("rail") << 800 << QStringList {u"railDestination0Tap"_s, u"railDestination1Tap"_s, u"railDestination2Tap"_s}
                              << u"railDestination1Tap"_s;
        QTest::newRow("drawer") << 1280
                                << QStringList {u"drawerDestination0Tap"_s, u"drawerDestination1Tap"_s,
                                                u"drawerDestination2Tap"_s, u"drawerSosDestinationTap"_s}
                                << u"drawerDestination2Tap"_s;
    }
    void focusChain()
    {
        QFETCH(int, width);
        QFETCH(QStringList, chain);
        QFETCH(QString, chosen);
        startRun();
        m_home->showStack({u"/home"_s});
        show(width);
        m_window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get(), ql::test::patienceMs()));
        QStringList reached;
        // Drops names containing "sos" in any case, unless they start with "drawerSos". So
        // "sosButton" is left out, "drawerSosDestinationTap" stays, and "drawerSosButton" would
        // stay too and break the comparison if Tab ever reached it.
        for (const QString& name : ql::test::tabChain(m_window.get(), m_window->contentItem()))
            if (!name.contains(u"sos"_s, Qt::CaseInsensitive) || name.startsWith(u"drawerSos"_s))
                reached << name;
        QCOMPARE(reached, chain);
        // Return on a destination chooses it; its ring shows meanwhile.
        QQuickItem* target = item(chosen.toLatin1().constData());
        QVERIFY(target);
        // The Tab reason makes the focus count as coming from the keyboard, the case in which the
        // ring is expected.
        target->forceActiveFocus(Qt::TabFocusReason);
        QVERIFY(ql::test::firstNamed(target, u"focusRing"_s)->isVisible());
        QTest::keyClick(m_window.get(), Qt::Key_Return);
        QCoreApplication::processEvents();
        // The expected tab is read from the name: "railDestination1Tap" gives 1 and anything
        // without a 1 gives 2. A row choosing destination 0 would need this changed.
        QCOMPARE(m_home->container().read(ql::navigation::homeTabProvider), chosen.contains(u'1') ? 1 : 2);
    }

    /// In Arabic the frame reads from the right: the side navigation at the right edge, the bar's first
    /// destination at the right.
    void mirroredInArabic_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("control");
        QTest::newRow("bar: first destination") << 599 << u"barDestination0"_s;
        QTest::newRow("rail") << 800 << u"navigationRail"_s;
        QTest::newRow("rail: the page beside it") << 800 << u"scaffoldPage"_s;
        QTest::newRow("drawer") << 1280 << u"navigationDrawer"_s;
        QTest::newRow("drawer: the logo") << 1280 << u"drawerLogo"_s;
    }
    void mirroredInArabic()
    {
        QFETCH(int, width);
        QFETCH(QString, control);
        startRun();
        m_home->showStack({u"/home"_s});
        show(width);
        // Mirroring is connected before the first measurement, so the locale switch is the only
        // thing that differs between the two.
        QVERIFY(ql::test::mirrorLikeTheProgram(*m_engine, *m_window));
        QQuickItem* target = item(control.toLatin1().constData());
        QVERIFY(target);
        QCoreApplication::processEvents();
        const ql::test::EdgeGaps leftToRight = ql::test::edgeGaps(target);
        // A centred control has equal gaps on both sides and looks the same when mirrored, so it
        // could not prove anything; the gaps must differ by more than 2.
        QVERIFY2(qAbs(leftToRight.left - leftToRight.right) > 2, "a control off the middle shows a mirror");
        m_texts->localization.switchLocale(u"ar"_s);
        QCoreApplication::processEvents();
        // The bar's destinations are made anew for the new texts.
        const ql::test::EdgeGaps rightToLeft = ql::test::edgeGaps(item(control.toLatin1().constData()));
        // Arabic is switched off before the check, because a failing check leaves the test at once
        // and the shared texts would stay Arabic for later tests. A mirrored control swaps its
        // gaps: 0 and 1200 become 1200 and 0.
        m_texts->localization.switchLocale(QString());
        QVERIFY2(
            ql::test::mirrored(leftToRight, rightToLeft),
            qPrintable(
                u"%1 %2 | %3 %4"_s.arg(leftToRight.left).arg(leftToRight.right).arg(rightToLeft.left).arg(rightToLeft.right)));
    }

    void screenshots()
    {
        const QString folder = qEnvironmentVariable("QL_HOME_SCREENSHOTS");
        if (folder.isEmpty() || QGuiApplication::platformName() == u"offscreen"_s)
            QSKIP("Set QL_HOME_SCREENSHOTS to a folder and run under a display");
        QDir().mkpath(folder);
        // Gives 0 when the variable is unset or not a number, and then there is no pause after a
        // shot.
        const int hold = qEnvironmentVariableIntValue("QL_HOME_HOLD_MS");
        for (const QString& theme : {u"light"_s, u"dark"_s}) {
            m_texts->theme.setThemeMode(theme);
            QCoreApplication::processEvents();
            const QList<std::pair<int, QString>> shots {{599, u"/home"_s},
                                                        {600, u"/home"_s},
                                                        {1279, u"/home"_s},
                                                        {1280, u"/home"_s},
                                                        {1280, u"/companyCode"_s},
                                                        {1280, u"/emergency/1"_s},
                                                        {1280, u"/quilloraneLogin/7"_s}};
            for (const auto& [width, location] : shots) {
                startRun();
                m_home->showStack({location});
                show(width, location == u"/home"_s ? u"home"_s : u"plain"_s);
                // Gives the page time to settle before it is grabbed.
                QTest::qWait(200);
                // Makes the route usable as a file name: "/emergency/1" loses its first slash and
                // becomes "emergency_1", saved for example as "emergency_1-1280-dark.png".
                const QString name = QString(location).remove(0, 1).replace(u'/', u'_');
                m_window->grabWindow().save(u"%1/%2-%3-%4.png"_s.arg(folder, name).arg(width).arg(theme));
                if (hold > 0) {
                    qInfo("showing %s %d %s", qPrintable(name), width, qPrintable(theme));
                    QTest::qWait(hold); // time for an outside screenshot of the display
                }
                // The test framework calls cleanup() only after the whole slot, but each round
                // here starts a new run, so it is called by hand.
                cleanup();
            }
        }
    }
};

#include "tst_home_scaffold.moc"

} // namespace QL_FILE_SCOPE

// Supplies the program's main(), so it has to stand outside the namespace and name the class in
// full.
QTEST_MAIN(QL_FILE_SCOPE::TestHomeScaffold)
