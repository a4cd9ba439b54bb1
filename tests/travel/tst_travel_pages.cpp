// The travel pages in a real QML engine (offscreen) against the kit's fake member API: the list with
// its banner and toggle, an itinerary's timeline with a layover, and the hotel sheet. With
// QL_TRAVEL_SCREENSHOTS set and a display, writes the pages in both themes to that folder.

#include "kernel/qml_setup.h"
#include "kit/keyboard_and_mirroring.h"
#include "kit/patience.h"
#include "kit/qml_test_theme.h"
#include "kit/quick_items.h"
#include "kit/text_overlaps.h"
#include "ql_logging/ql_logger.h"
#include "router/app_router.h"
#include "travel_fixture.h"
#include "travel_samples.h"

#include <QDir>
#include <QGuiApplication>
#include <QLocale>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

// Qt's build generates one such function for a QML module, and no header declares it, so they are
// declared by hand. They stand outside the file's namespace because the generated definitions are
// global.
void qml_register_types_Quillorane_UiToolkit();
void qml_register_types_Quillorane_Localization();
void qml_register_types_Quillorane_Router();
void qml_register_types_Quillorane_Travel();

namespace QL_FILE_SCOPE {

using ql::test::collectNamed;
using ql::test::visibleTexts;
using namespace Qt::StringLiterals;
using ql::test::Reply;
using ql::test::TravelWorld;

namespace {

/// Whether a text item's painted line ends at its own right edge (within 2 pixels): where a mirrored
/// page starts a line, whatever the text's script.
bool startsAtRight(QQuickItem* text)
{
    // Both rectangles are in scene coordinates. The painted line must be more than 4 pixels
    // narrower than its box, since a line filling the box touches both edges and tells nothing
    // about its side. With a box from 0 to 200, a line painted from 120 to 199 passes (79 wide, 1
    // pixel off the edge), while one from 0 to 80 fails (120 pixels off).
    const QRectF painted = ql::test::paintedTextRect(text);
    const QRectF box = text->mapRectToScene(QRectF(0, 0, text->width(), text->height()));
    return painted.width() > 0 && painted.width() < box.width() - 4 && qAbs(painted.right() - box.right()) <= 2;
}

/// The object name of the focused item or of its nearest named ancestor.
QString focusedName(QQuickWindow* window)
{
    // Focus often sits on an unnamed inner item, so the walk starts at the focused item itself and
    // climbs the visual parents. With nothing focused, or no named ancestor, the result is empty.
    for (const QQuickItem* at = window->activeFocusItem(); at; at = at->parentItem())
        if (!at->objectName().isEmpty())
            return at->objectName();
    return {};
}

} // namespace

// Each test gets a fresh world from init(), then calls show() or showDetails() to load one page
// into a window of its own, and finds items by object name through items(). Page data arrives
// asynchronously from the fake server, so tests wait for rows or a status before reading texts.
// The theme, the log sink and the two layout switches outlive a single test, so a test that
// changes them affects those after it.
class TestTravelPages : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The expected texts, such as "Thursday, March 20, 2025", are US English, so the default
        // locale is fixed rather than taken from the machine.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        ql::QLLogger::initialize({m_logs});
        // Calling the registration functions also makes the linker keep them when the modules are
        // static libraries; the pages' imports need these types before the first engine loads
        // anything.
        qml_register_types_Quillorane_UiToolkit();
        qml_register_types_Quillorane_Localization();
        qml_register_types_Quillorane_Router();
        qml_register_types_Quillorane_Travel();
    }

    void init()
    {
        // The world comes first because the router and the provider container handed to the QML
        // side below belong to it. Both are passed as raw pointers, so they are valid only as long
        // as this world lives.
        m_world = std::make_unique<TravelWorld>();
        m_world->signIn();
        ql::router::AppRouter::setInstance(m_world->router.get());
        ql::setQmlProviderContainer(&m_world->container());
        // The reply for the upcoming list: two trips, both after the fake clock's 15 March 2025.
        // It names no query, unlike the next one.
        m_world->server.on(
            "GET", "/api/v2/travel/itineraries",
            Reply::json(200, ql::test::travelListJson(
                                 ql::test::itineraryJson("PNR1", "2025-03-20T07:05:00Z", "2025-03-22T10:00:00Z") + ","
                                 + ql::test::itineraryJson("PNR2", "2025-04-02T07:05:00Z", "2025-04-06T10:00:00Z"))));
        // The past list shares the path and differs only by its query: dates before now, newest
        // first. Its single trip lets a test tell the tabs apart by row count, one against two.
        m_world->server.on("GET", "/api/v2/travel/itineraries",
                           Reply::json(200, ql::test::travelListJson(
                                                ql::test::itineraryJson("OLD1", "2025-01-02T07:05:00Z", "2025-01-04T10:00:00Z"))),
                           ql::test::FakeApiServer::PathMatch::Decoded,
                           {{u"dateComparison"_s, u"lt"_s}, {u"orderBy"_s, u"desc"_s}});
        // The path carries the locator PNR1, the same one showDetails() gives its itinerary, so
        // the banner's next leg and the timeline draw on the same segments.
        m_world->server.on("GET", "/api/v2/travel/itineraries/PNR1/segments",
                           Reply::json(200, ql::test::segmentsJson(ql::test::tripSegmentsJson())));
    }

    void cleanup()
    {
        // Teardown runs opposite to the setup: the window goes before the engine that created its
        // objects, and the global pointers are cleared before the world they point into is
        // destroyed.
        m_window.reset();
        m_engine.reset();
        ql::setQmlProviderContainer(nullptr);
        ql::router::AppRouter::setInstance(nullptr);
        m_world.reset();
    }

    // The list: the banner with the next leg, the first row's status highlighted, the toggle.
    void travelPage()
    {
        QVERIFY(show(u"TravelItinerariesPage.qml"_s));
        QQuickItem* page = this->page();
        // The banner loads apart from the list, so its status and the row count are waited for
        // separately before the texts are read once.
        QVERIFY(
            QTest::qWaitFor([&] { return page->property("pageState").value<QObject*>()->property("bannerStatus") == u"data"_s; },
                            ql::test::patienceMs()));
        QVERIFY(QTest::qWaitFor([&] { return items(u"travelListItem"_s).size() == 2; }, ql::test::patienceMs()));
        const QStringList shown = visibleTexts(m_window->contentItem());
        QVERIFY2(shown.contains(u"Trip to Paris, FR"_s), qPrintable(shown.join(u'|')));
        // From the fake now, 15 March 09:30 in Berlin (08:30 UTC), to the departure on 20 March at
        // 07:05 UTC is 4 days, 22 hours and 35 minutes. The text shows the 4 whole days, although
        // the calendar dates lie 5 apart.
        QVERIFY(shown.contains(u"In 4 days"_s));
        QVERIFY(shown.contains(u"NEXT"_s));
        QVERIFY(shown.contains(u"Thursday, March 20, 2025"_s));
        QVERIFY(shown.contains(u"Frankfurt Airport (FRA)"_s));
        const auto statuses = items(u"tripStatusText"_s);
        QCOMPARE(statuses.size(), 2);
        // The highlight belongs to the first row only, so the second row is checked for not having
        // this colour; without that, a list colouring both rows would pass.
        QCOMPARE(statuses[0]->property("color").value<QColor>(), QColor(0x41, 0xA7, 0x16));
        QVERIFY(statuses[1]->property("color").value<QColor>() != QColor(0x41, 0xA7, 0x16));

        // The past tab: the first row's status would be highlighted too, but an ended trip has none.
        ql::test::tap(items(u"segmentPast"_s).value(0));
        QVERIFY(QTest::qWaitFor([&] { return items(u"travelListItem"_s).size() == 1; }, ql::test::patienceMs()));
        QVERIFY(!items(u"tripStatus"_s)[0]->isVisible());

        ql::test::tap(items(u"travelListItem"_s).value(0));
        QVERIFY(QTest::qWaitFor([&] { return m_world->router->location() == u"/travel/details"_s; }, ql::test::patienceMs()));
        // The route builds the itinerary's page from the itinerary tapped.
        QCOMPARE(m_world->router->topPage(), QString::fromLatin1(ql::router::kItineraryDetailsPage));
        // The locator proves that the tapped record travelled with the navigation: OLD1 exists
        // only in the past list's reply.
        const QVariant handed = m_world->router->topProperties().value(u"itinerary"_s);
        QCOMPARE(handed.value<ql::data::travel::Itinerary>().pnrLocator, u"OLD1"_s);
    }

    void emptyAndFailed_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("no trips") << 200 << u"No trips"_s;
        QTest::newRow("failed") << 500 << u"Something went wrong"_s;
    }
    void emptyAndFailed()
    {
        QFETCH(int, status);
        QFETCH(QString, message);
        // Takes the place of the reply init() gave for this path. Both rows send the same empty
        // list, so the status code alone separates "No trips" from the failure text. It must be
        // set before show(), since the page asks for its list once loaded.
        m_world->server.on("GET", "/api/v2/travel/itineraries", Reply::json(status, ql::test::travelListJson()));
        QVERIFY(show(u"TravelItinerariesPage.qml"_s));
        QVERIFY(QTest::qWaitFor([&] { return visibleTexts(m_window->contentItem()).contains(message); }, ql::test::patienceMs()));
        // An empty row list would also hold while loading, so this check is meaningful only after
        // the message has appeared.
        QVERIFY(items(u"travelListItem"_s).isEmpty());
        // No upcoming trip: no banner at all; a failed list: the banner's own message.
        QVERIFY(QTest::qWaitFor(
            [&] { return page()->property("pageState").value<QObject*>()->property("bannerStatus") != u"loading"_s; },
            ql::test::patienceMs()));
        QCOMPARE(items(u"nextLegBar"_s)[0]->isVisible(), false);
    }

    // The timeline: two days' worth of rows with a layover, and the hotel sheet.
    void timeline()
    {
        QVERIFY(showDetails());
        QVERIFY(QTest::qWaitFor([&] { return !items(u"segmentRow"_s).isEmpty(); }, ql::test::patienceMs()));
        const QStringList shown = visibleTexts(m_window->contentItem());
        QVERIFY2(shown.contains(u"Layover"_s), qPrintable(shown.join(u'|')));
        // The layover lies between the arrival in Amsterdam at 08:20 UTC and the departure at
        // 10:55 UTC, which is 2 hours 35 minutes.
        QVERIFY(shown.contains(u"2 hr 35 min"_s));
        QVERIFY(shown.contains(u"Your Trip PNR1"_s));
        // These places come from the itinerary handed to the page, not from its segments, which
        // run from Frankfurt to London. Boston has a state and shows MA; Paris has none and shows
        // its country code.
        QVERIFY(shown.contains(u"From Boston, MA to Paris, FR"_s));
        // The segments touch two dates: 20 March with the flights and the hotel's start, and 22
        // March with the hotel's end.
        QCOMPARE(items(u"timelineSection"_s).size(), 2);

        // The hotel's check-in row opens the hotel sheet; its address opens the map search.
        ql::test::ScopedHostsFile hosts("{\"webMapSearch\": \"https://maps.example.org/search\"}"_ba);
        QQuickItem* hotelRow = nullptr;
        for (QQuickItem* row : items(u"segmentRow"_s))
            if (row->property("row").toMap().value(u"kind"_s) == u"Hotel"_s)
                hotelRow = row;
        ql::test::tap(hotelRow);
        QVERIFY(QTest::qWaitFor([&] { return !items(u"segmentHotelDetails"_s).isEmpty(); }, ql::test::patienceMs()));
        // The number is wrapped in the Unicode isolates U+2066 and U+2069, which keep the plus
        // sign and digits in left-to-right order inside right-to-left text. A comparison with the
        // bare number would fail.
        QVERIFY(visibleTexts(items(u"segmentHotelDetails"_s)[0]).contains(u"\u2066+442071234567\u2069"_s));
        ql::test::tap(items(u"hotelAddress"_s)[0]->childItems().value(1));
        QVERIFY(QTest::qWaitFor([&] { return !m_world->launcher.launched.isEmpty(); }, ql::test::patienceMs()));
        // The query joins street, city, postal code and country code with a comma and a space. The
        // fully encoded form is compared so that the escapes stay visible: %20 for a space and %2C
        // for a comma.
        QCOMPARE(m_world->launcher.launched[0].toString(QUrl::FullyEncoded),
                 u"https://maps.example.org/search?q=12%20Riverside%20Walk%2C%20London%2C%20SE1%209PX%2C%20GB"_s);
    }

    // In Arabic, mirrored from the window's root, at 440 and 900 wide: no text of the list (locator
    // chip, status, banner) or of the timeline (section titles and their arrows, rows) is drawn over
    // another, and the chip stands at the start (right) of its line. With QL_TRAVEL_SCREENSHOTS set and
    // a display, the pages are written to that folder.
    void rightToLeft_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("440") << 440;
        QTest::newRow("900") << 900;
    }
    void rightToLeft()
    {
        QFETCH(int, width);
        // The width and the mirroring must be set before show(), which writes them into the
        // window's QML source; changing them later has no effect on an open window.
        m_width = width;
        m_mirrored = true;
        m_theme.language.switchLocale(ql::LocaleId::parse(u"ar"_s));
        // A failing QVERIFY returns from the function at once, so the shared switches are put back
        // by a guard rather than by lines at the end.
        const auto restore = qScopeGuard([&] {
            m_theme.language.switchLocale(std::nullopt);
            m_mirrored = false;
            m_width = 900;
        });
        // Offscreen the folder stays empty, which skips the image files while the layout checks
        // still run.
        const QString folder =
            QGuiApplication::platformName() == u"offscreen"_s ? QString() : qEnvironmentVariable("QL_TRAVEL_SCREENSHOTS");
        QVERIFY(show(u"TravelItinerariesPage.qml"_s));
        QVERIFY(QTest::qWaitFor(
            [&] { return page()->property("pageState").value<QObject*>()->property("bannerStatus") == u"data"_s; },
            ql::test::patienceMs()));
        QVERIFY(QTest::qWaitFor([&] { return items(u"travelListItem"_s).size() == 2; }, ql::test::patienceMs()));
        // The layout settles: no two texts overlap.
        QStringList overlaps;
        // The assignment sits inside the retried condition, so the list is measured anew on each
        // try and the failure message names the overlaps last found.
        QL_TRY_VERIFY2((overlaps = ql::test::overlappingTexts(m_window->contentItem())).isEmpty(),
                       qPrintable(overlaps.join(u"; "_s)));
        for (QQuickItem* row : items(u"travelListItem"_s)) {
            QQuickItem* chip = ql::test::firstNamed(row, u"pnrChip"_s);
            QQuickItem* status = ql::test::firstNamed(row, u"tripStatus"_s);
            // Chip and status may have different parents, so both are mapped to the scene before
            // their edges are compared.
            const QRectF chipAt = chip->mapRectToScene(QRectF(0, 0, chip->width(), chip->height()));
            const QRectF statusAt = status->mapRectToScene(QRectF(0, 0, status->width(), status->height()));
            QVERIFY(!chipAt.intersects(statusAt));
            QVERIFY(chipAt.left() > statusAt.right());
        }
        // Latin place lines (the next leg's row) start at the right edge, as the Arabic around them.
        for (QQuickItem* place : items(u"segmentPlace"_s))
            if (place->isVisible())
                QVERIFY2(startsAtRight(place), qPrintable(place->property("text").toString()));
        if (!folder.isEmpty()) {
            QDir().mkpath(folder);
            m_window->grabWindow().save(u"%1/travel-ar-%2.png"_s.arg(folder).arg(width));
        }

        // Loads a new window and destroys the list page, so item pointers collected above must not
        // be used from here on.
        QVERIFY(showDetails());
        QVERIFY(QTest::qWaitFor([&] { return !items(u"segmentRow"_s).isEmpty(); }, ql::test::patienceMs()));
        QL_TRY_VERIFY2((overlaps = ql::test::overlappingTexts(m_window->contentItem())).isEmpty(),
                       qPrintable(overlaps.join(u"; "_s)));
        if (!folder.isEmpty())
            m_window->grabWindow().save(u"%1/timeline-ar-%2.png"_s.arg(folder).arg(width));
        // The lines are counted because the loop would also pass if it found nothing to check.
        int placeLines = 0;
        for (const QString& name : {u"segmentPlace"_s, u"segmentSecond"_s, u"segmentThird"_s})
            for (QQuickItem* line : items(name))
                if (line->isVisible() && !line->property("text").toString().isEmpty()) {
                    ++placeLines;
                    QVERIFY2(startsAtRight(line), qPrintable(name + u": "_s + line->property("text").toString()));
                }
        QVERIFY(placeLines > 0);
        for (QQuickItem* row : items(u"segmentRow"_s))
            if (row->property("row").toMap().value(u"kind"_s) == u"Hotel"_s) {
                ql::test::tap(row);
                break;
            }
        QVERIFY(QTest::qWaitFor([&] { return !items(u"segmentHotelDetails"_s).isEmpty(); }, ql::test::patienceMs()));
        // The sheet exists before it has finished opening, and positions measured during the
        // transition would not be the final ones.
        QVERIFY(QTest::qWaitFor([&] { return ql::test::popupOpened(items(u"segmentHotelDetails"_s).first()); },
                                ql::test::patienceMs()));
        // Only the overlay is searched for overlaps. The sheet lies above the page, so a search of
        // the whole window would set the sheet's texts against the page's texts underneath.
        QQuickItem* overlay = nullptr;
        for (QQuickItem* layer : m_window->contentItem()->childItems())
            if (layer->inherits("QQuickOverlay"))
                overlay = layer;
        QVERIFY(overlay);
        overlaps = ql::test::overlappingTexts(overlay);
        QVERIFY2(overlaps.isEmpty(), qPrintable(overlaps.join(u"; "_s)));
        if (!folder.isEmpty())
            m_window->grabWindow().save(u"%1/hotel-ar-%2.png"_s.arg(folder).arg(width));
    }

    void screenshots()
    {
        const QString folder = qEnvironmentVariable("QL_TRAVEL_SCREENSHOTS");
        // Both conditions are needed: a folder to write to, and a real display rather than the
        // offscreen platform.
        if (folder.isEmpty() || QGuiApplication::platformName() == u"offscreen"_s)
            QSKIP("Set QL_TRAVEL_SCREENSHOTS to a folder and run under a display");
        QDir().mkpath(folder);
        for (const QString& theme : {u"light"_s, u"dark"_s}) {
            m_theme.theme.setThemeMode(theme);
            QVERIFY(show(u"TravelItinerariesPage.qml"_s));
            QVERIFY(QTest::qWaitFor([&] { return items(u"travelListItem"_s).size() == 2; }, ql::test::patienceMs()));
            // The rows exist by now, but nothing signals that the drawing has settled, so a fixed
            // pause comes before the grab.
            QTest::qWait(300);
            m_window->grabWindow().save(u"%1/travel-%2.png"_s.arg(folder, theme));
            QVERIFY(showDetails());
            QVERIFY(QTest::qWaitFor([&] { return !items(u"segmentRow"_s).isEmpty(); }, ql::test::patienceMs()));
            QTest::qWait(300);
            m_window->grabWindow().save(u"%1/timeline-%2.png"_s.arg(folder, theme));
            for (QQuickItem* row : items(u"segmentRow"_s))
                if (row->property("row").toMap().value(u"kind"_s) == u"Hotel"_s) {
                    ql::test::tap(row);
                    break;
                }
            QTest::qWait(500);
            m_window->grabWindow().save(u"%1/hotel-%2.png"_s.arg(folder, theme));
            for (QQuickItem* row : items(u"segmentRow"_s))
                if (row->property("row").toMap().value(u"kind"_s) == u"Air"_s) {
                    // The hotel sheet has not been closed at this point, so the flight row's
                    // signal is raised directly instead of through a tap. A QML signal with an
                    // untyped parameter takes a QVariant, hence the argument type.
                    QMetaObject::invokeMethod(items(u"segmentSheet"_s).isEmpty() ? row : row, "detailsRequested",
                                              Q_ARG(QVariant, row->property("row")));
                    break;
                }
            QTest::qWait(500);
            m_window->grabWindow().save(u"%1/flight-%2.png"_s.arg(folder, theme));
        }
    }
    // With the keyboard alone: Tab walks the list page in reading order (Back, the next leg's row, the two
    // tabs, the trips), Space switches the tab and Return opens a trip; on a trip's page Tab reaches the
    // day sections and their rows, and Return opens a row's sheet.
    void keyboardWalk()
    {
        QVERIFY(show(u"TravelItinerariesPage.qml"_s));
        QVERIFY(QTest::qWaitFor(
            [&] { return page()->property("pageState").value<QObject*>()->property("bannerStatus") == u"data"_s; },
            ql::test::patienceMs()));
        QVERIFY(QTest::qWaitFor([&] { return items(u"travelListItem"_s).size() == 2; }, ql::test::patienceMs()));
        QStringList chain;
        // Tab goes round in a circle: the seventh press lands on the back button again, equals the
        // first name and ends the loop, leaving six names. The limit of 12 stops a chain that
        // never returns to its start.
        for (int i = 0; i < 12; ++i) {
            QTest::keyClick(m_window.get(), Qt::Key_Tab);
            const QString name = focusedName(m_window.get());
            if (!chain.isEmpty() && name == chain.first())
                break;
            chain << name;
        }
        QCOMPARE(chain, (QStringList {u"appBarBack"_s, u"segmentRowArea"_s, u"segmentChoiceUpcoming"_s, u"segmentChoicePast"_s,
                                      u"travelListItemArea"_s, u"travelListItemArea"_s}));
        // The walk ended on the back button, so neither trip may still show its focus ring.
        for (QQuickItem* area : items(u"travelListItemArea"_s))
            QVERIFY(!ql::test::firstNamed(area, u"focusRing"_s)->isVisible());
        // Three presses lead from the back button to this tab. The loop has no limit of its own
        // and relies on the chain checked above containing the name.
        while (focusedName(m_window.get()) != u"segmentChoicePast"_s)
            QTest::keyClick(m_window.get(), Qt::Key_Tab);
        QTest::keyClick(m_window.get(), Qt::Key_Space);
        QVERIFY(QTest::qWaitFor([&] { return items(u"travelListItem"_s).size() == 1; }, ql::test::patienceMs()));
        QTest::keyClick(m_window.get(), Qt::Key_Tab);
        QCOMPARE(focusedName(m_window.get()), u"travelListItemArea"_s);
        QVERIFY(ql::test::firstNamed(m_window->activeFocusItem(), u"focusRing"_s)->isVisible());
        QTest::keyClick(m_window.get(), Qt::Key_Return);
        QVERIFY(QTest::qWaitFor([&] { return m_world->router->location() == u"/travel/details"_s; }, ql::test::patienceMs()));

        // The window holds a single page and does not follow the router, so the itinerary's page
        // is loaded separately.
        QVERIFY(showDetails());
        QVERIFY(QTest::qWaitFor([&] { return !items(u"segmentRow"_s).isEmpty(); }, ql::test::patienceMs()));
        QStringList reached;
        // The loop stops at the first row reached and leaves the focus there, which the Return key
        // below depends on. The limit of 30 turns an unreachable row into a failed check instead
        // of an endless loop.
        for (int i = 0; i < 30 && !reached.contains(u"segmentRowArea"_s); ++i) {
            QTest::keyClick(m_window.get(), Qt::Key_Tab);
            reached << focusedName(m_window.get());
        }
        QVERIFY2(reached.contains(u"sectionToggle"_s) && reached.contains(u"segmentRowArea"_s),
                 qPrintable(reached.join(u", "_s)));
        QVERIFY(reached.indexOf(u"sectionToggle"_s) < reached.indexOf(u"segmentRowArea"_s));
        QTest::keyClick(m_window.get(), Qt::Key_Return);
        // Either sheet will do: which one opens depends on the kind of the row that Tab reached
        // first.
        QVERIFY(
            QTest::qWaitFor([&] { return !items(u"segmentDetails"_s).isEmpty() || !items(u"segmentHotelDetails"_s).isEmpty(); },
                            ql::test::patienceMs()));
    }

    // In Arabic both travel pages read from the right, mirrored with the whole window (no page of its own).
    void mirroredInArabic_data()
    {
        QTest::addColumn<bool>("details");
        QTest::newRow("the list's back button") << false;
        QTest::newRow("the itinerary's back button") << true;
    }
    void mirroredInArabic()
    {
        QFETCH(bool, details);
        QVERIFY(details ? showDetails() : show(u"TravelItinerariesPage.qml"_s));
        // The mirroring is attached to the window while m_mirrored stays false, so what is tested
        // is whether it reaches the page from outside.
        QVERIFY(ql::test::mirrorLikeTheProgram(*m_engine, *m_window));
        QQuickItem* back = items(u"appBarBack"_s).value(0);
        QVERIFY(back);
        const ql::test::EdgeGaps leftToRight = ql::test::edgeGaps(back);
        // A centred control has equal gaps on both sides and looks the same when mirrored, so the
        // test first makes sure that this one stands off the middle.
        QVERIFY2(qAbs(leftToRight.left - leftToRight.right) > 2, "a control off the middle shows a mirror");
        m_theme.localization.switchLocale(u"ar"_s);
        // Lets the layout changes queued by the language switch take effect before the second
        // measurement. The locale is then switched again before the check, because a failing check
        // returns at once.
        QCoreApplication::processEvents();
        const ql::test::EdgeGaps rightToLeft = ql::test::edgeGaps(back);
        m_theme.localization.switchLocale(QString());
        QVERIFY2(
            ql::test::mirrored(leftToRight, rightToLeft),
            qPrintable(
                u"%1 %2 | %3 %4"_s.arg(leftToRight.left).arg(leftToRight.right).arg(rightToLeft.left).arg(rightToLeft.right)));
    }

private:
    // Replaces whatever page was open, so earlier item pointers become invalid. The old window
    // must go before its engine is replaced. Returns false, with the QML errors logged, when the
    // window or the page cannot be created, and false as well when the window is not exposed in
    // time.
    bool show(const QString& file, const QVariantMap& properties = {})
    {
        m_window.reset();
        m_engine = std::make_unique<QQmlEngine>();
        ql::configureQmlEngine(*m_engine);
        QQmlComponent frame(m_engine.get());
        // The page goes into a root item that mirrors its children when the test asks for right to left;
        // otherwise it sets nothing, so the window's own mirroring still reaches the page.
        const QString mirroring =
            m_mirrored ? u"LayoutMirroring.enabled: true; LayoutMirroring.childrenInherit: true "_s : QString();
        frame.setData(u"import QtQuick\nimport QtQuick.Controls\nimport Quillorane.UiToolkit\nApplicationWindow { width: %1; "
                      "height: 800; visible: true; color: QLTheme.theme.colors.background\n"
                      "Item { objectName: \"mirrorRoot\"; anchors.fill: parent; %2} }"_s.arg(m_width)
                          .arg(mirroring)
                          .toUtf8(),
                      QUrl(u"qrc:/tst_travel/Harness.qml"_s));
        // The cast gives null both when creation failed and when the root is not a window. On
        // success m_window owns the window.
        m_window.reset(qobject_cast<QQuickWindow*>(frame.create()));
        if (!m_window) {
            qWarning() << frame.errorString();
            return false;
        }
        QQmlComponent component(m_engine.get(), QUrl(u"qrc:/qt/qml/Quillorane/Travel/"_s + file));
        // The properties are set while the object is being created, so required ones are satisfied
        // and bindings see them from the start; setting them afterwards would be too late for
        // that.
        QObject* made = component.createWithInitialProperties(properties);
        if (!made) {
            qWarning() << component.errorString();
            return false;
        }
        auto* item = qobject_cast<QQuickItem*>(made);
        // Two parents serve two purposes: the QObject parent makes the window delete the page, and
        // the parent item makes the page visible and lets it inherit the mirroring. The size is
        // copied once and does not follow later resizing.
        item->setParent(m_window.get());
        item->setParentItem(items(u"mirrorRoot"_s).value(0));
        item->setSize(m_window->size());
        // This name is how page() finds the page again, and it replaces any name the page's own
        // root had.
        item->setObjectName(u"pageUnderTest"_s);
        return QTest::qWaitForWindowExposed(m_window.get(), ql::test::patienceMs());
    }

    bool showDetails()
    {
        // The itinerary is passed in memory, so only its segments are fetched, by the locator PNR1
        // that init() has a reply for.
        return show(u"ItineraryDetailsPage.qml"_s,
                    {{u"itinerary"_s, QVariant::fromValue(ql::test::itinerary(u"PNR1"_s, ql::test::utc(2025, 3, 20, 7, 5),
                                                                              ql::test::utc(2025, 3, 22, 10, 0)))}});
    }

    QQuickItem* page() const { return items(u"pageUnderTest"_s).value(0); }

    QList<QQuickItem*> items(const QString& name) const
    {
        // Searches afresh on each call, so a waiting condition sees items as they are created.
        // Open popups hang under the overlay, which is therefore searched too when the window
        // offers one. Needs an open window.
        QList<QQuickItem*> found;
        collectNamed(m_window->contentItem(), name, found);
        if (QQuickItem* overlay = m_window->property("overlay").value<QQuickItem*>())
            collectNamed(overlay, name, found);
        return found;
    }

    std::shared_ptr<ql::test::CaptureSink> m_logs = std::make_shared<ql::test::CaptureSink>();
    // show() reads these two when it builds the window; a test that changes them has to restore
    // them, as the test object is shared by all tests.
    int m_width = 900;
    bool m_mirrored = false;
    ql::test::QmlTestTheme m_theme;
    // Members are destroyed in reverse order of declaration, so window, engine and world go in the
    // same order as in cleanup().
    std::unique_ptr<TravelWorld> m_world;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
};

#include "tst_travel_pages.moc"

} // namespace QL_FILE_SCOPE

// Stands outside the namespace because it defines the program's main(), which must be global;
// hence the qualified class name.
QTEST_MAIN(QL_FILE_SCOPE::TestTravelPages)
