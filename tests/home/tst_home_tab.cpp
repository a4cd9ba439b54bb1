// The home tab in a real QML engine (offscreen): tile sizes by width, the recent unread messages as
// cards or carousel, the overlay and tiles around a refresh, and the automatic check-in tile.

#include "../location/scripted_tracker.h"
#include "home_tab_fixture.h"
#include "kit/capture_sink.h"
#include "kit/fake_api_server.h"
#include "kit/patience.h"
#include "kit/task_outcome.h"
#include "ql_logging/ql_logger.h"
#include "router/app_router.h"
#include "router/navigation_state.h"
#include "router/router_providers.h"
#include "ui/mobile/home/home_parts.h"
#include "ui/mobile/home/home_tab_state.h"
#include "ui/mobile/safety/custom_form_input.h"
#include "ui/mobile/safety/safety_actions.h"

#include <QSignalSpy>
#include <QTest>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using namespace ql;
using namespace ql::home;
using ql::test::alert;
using ql::test::HomeTabWorld;

namespace {

// The base most tests start from: with these properties the tab shows three tiles, Comms, Report
// and check-in. Several tests compare exact counts and positions, so a tile added here shifts the
// numbers they expect.
HomeIconProperties demoProperties()
{
    HomeIconProperties properties;
    properties.orgSettings.organizationName = u"Demo Organisation"_s;
    properties.reportsEnabled = true;
    // This button gives the check-in tile; tapping that tile hands over a button of this same
    // type.
    rest::QLCustomButton checkIn;
    checkIn.type = u"Location"_s;
    checkIn.classic = true;
    rest::QLAccountSafetySettings account;
    account.customButtons = {checkIn};
    rest::QLOrganizationSafetySettings safety;
    safety.accountSafetySettings = {account};
    properties.orgSettings.organizationSafetySetting = safety;
    return properties;
}

/// The demo's tiles with two custom form buttons (ids 55 and 56), whose tiles come last.
HomeIconProperties formProperties()
{
    HomeIconProperties properties = demoProperties();
    for (qint64 id : {55, 56}) {
        rest::QLCustomButton form;
        form.id = id;
        form.name = u"Form "_s + QString::number(id);
        form.type = u"CustomForm"_s;
        // Appending after the check-in button keeps the forms last. The setting is an optional and
        // the account list must have an entry: demoProperties() fills both, and without them this
        // access would be undefined.
        properties.orgSettings.organizationSafetySetting->accountSafetySettings.first().customButtons.append(form);
    }
    return properties;
}

// Builds an inbox with the unread messages first. inboxOf(5, 2) holds ids 1 to 5, then read-1 and
// read-2, so no id occurs twice.
alerts::MessageListState inboxOf(int unread, int read = 0)
{
    alerts::MessageListState state;
    for (int i = 0; i < unread; ++i)
        state.messages.append(alert(QString::number(i + 1)));
    for (int i = 0; i < read; ++i)
        state.messages.append(alert(u"read-"_s + QString::number(i + 1), true));
    return state;
}

} // namespace

// Each test configures the world's fields first, then calls start() with the properties to
// publish, then show() with a width if it needs the QML items. Tests of the state object alone
// leave show() out.
class TestHomeTab : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and again before each data row, so inbox,
    // overrides and settings from one row do not reach the next.
    void init() { m_world = std::make_unique<HomeTabWorld>(); }
    // Runs after the test function has returned, so a local HomeTabState that refers to the
    // world's container is already gone when the container goes.
    void cleanup() { m_world.reset(); }

    // The sizes agree with four tiles to a row: 436 less two margins of 10 leaves 416, four times
    // 100 plus 4; 300 leaves 280, four times 66 plus 4. At 1000 the tile stays at 100 instead of
    // growing with the window.
    void tileWidths_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<double>("tile");
        QTest::newRow("436") << 436 << 100.0;
        QTest::newRow("300") << 300 << 66.0;
        QTest::newRow("1000") << 1000 << 100.0;
    }

    void tileWidths()
    {
        QFETCH(int, width);
        QFETCH(double, tile);
        m_world->start(demoProperties());
        QVERIFY(m_world->show(width));
        const QList<QQuickItem*> tiles = m_world->items(u"tile_"_s);
        QCOMPARE(tiles.size(), 3); // Comms, Report, check-in
        for (QQuickItem* item : tiles)
            QCOMPARE(item->property("size").toDouble(), tile);
        // Left to right in rows, 4 apart, inside a margin of 10.
        QCOMPARE(tiles[0]->x(), 0.0);
        // x() is relative to the tile's parent, so it is 0 for the first tile; only mapped to the
        // tab does the margin show up.
        QCOMPARE(tiles[0]->mapToItem(m_world->tab, QPointF(0, 0)).x(), 10.0);
    }

    // A row expects either cards or carousel pages, with 0 for the layout that must be absent.
    // Five unread messages give two or three cards by width, but three carousel pages at 599; a
    // single page has no dots.
    void recentMessages_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("unread");
        QTest::addColumn<int>("cards");
        QTest::addColumn<int>("pages");
        QTest::addColumn<bool>("dots");
        QTest::addColumn<QString>("heading");
        QTest::newRow("five at 850: two cards") << 850 << 5 << 2 << 0 << false << u"Recent Comms"_s;
        QTest::newRow("five at 1200: three cards") << 1200 << 5 << 3 << 0 << false << u"Recent Comms"_s;
        QTest::newRow("five at 599: carousel of three") << 599 << 5 << 0 << 3 << true << u"Demo Organisation"_s;
        QTest::newRow("one at 599: no dots") << 599 << 1 << 0 << 1 << false << u"Demo Organisation"_s;
        // Thousands of unread alerts give the block no more cards than a wide window shows.
        QTest::newRow("2,000 at 7,000: sixteen cards") << 7000 << 2000 << 16 << 0 << false << u"Recent Comms"_s;
    }

    void recentMessages()
    {
        QFETCH(int, width);
        QFETCH(int, unread);
        QFETCH(int, cards);
        QFETCH(int, pages);
        QFETCH(bool, dots);
        QFETCH(QString, heading);
        // The two read messages must not count. In the row with one unread message at 599,
        // counting them would give three pages with dots instead of one page without.
        m_world->inbox = alerts::MessageListValue::data(inboxOf(unread, 2));
        m_world->start(demoProperties());
        QVERIFY(m_world->show(width));
        QL_TRY_COMPARE(m_world->items(u"recentCard"_s).size(), cards);
        // Only the presence of page items is compared here. The exact number is read from the
        // list's own count below, because a view need not have built an item for each entry.
        QL_TRY_COMPARE(m_world->items(u"carouselPage"_s).size() > 0, pages > 0);
        if (pages > 0) {
            QQuickItem* list = m_world->item(u"carousel"_s);
            QCOMPARE(list->property("count").toInt(), pages);
            QCOMPARE(list->height(), 210.0);
            // A page takes nine tenths of the window, rounded to three decimals: 599 gives 539.1.
            QCOMPARE(m_world->items(u"carouselPage"_s).first()->width(), qRound(width * 0.9 * 1000) / 1000.0);
        }
        // The dots and the heading are looked up in both layouts, so their items must exist even
        // where they are hidden; a missing item would be a null pointer here.
        QCOMPARE(m_world->item(u"carouselDots"_s)->isVisible(), dots);
        QCOMPARE(m_world->item(u"recentHeading"_s)->property("text").toString(), heading);
    }

    // A card shows an alert's body as text: tags are not rendered and nothing they name is fetched
    // before the member opens the alert.
    void cardBodiesAreText_data()
    {
        // The two layouts use different items for the body, so each needs its own row and object
        // name.
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("bodyName");
        QTest::newRow("card at 850") << 850 << u"cardBody"_s;
        QTest::newRow("carousel at 599") << 599 << u"carouselCardBody"_s;
    }

    void cardBodiesAreText()
    {
        QFETCH(int, width);
        QFETCH(QString, bodyName);
        // The image tag points at this local server, which records its requests: if the card
        // fetched the image, the request would be listed here.
        ql::test::FakeApiServer images;
        QVERIFY(images.start() != 0);
        const QString html = u"<b>Bold</b><img src=\""_s + images.origin() + u"/pixel.png\">"_s;
        // The message is built from JSON and not with alert(), because the test needs its own body
        // with markup in it.
        nlohmann::ordered_json model = {{"id", "h"}, {"title", "Markup"}, {"body", html.toStdString()}};
        alerts::MessageListState state;
        state.messages.append(data::toEntity(data::MessageDetailModel::fromJson(model)));
        m_world->inbox = alerts::MessageListValue::data(state);
        m_world->start(demoProperties());
        QVERIFY(m_world->show(width));
        QL_TRY_VERIFY(m_world->item(bodyName));
        QQuickItem* body = m_world->item(bodyName);
        QVERIFY(body);
        // The text property holds the raw string whatever the format, so it alone would not show
        // that the tags stay unrendered. The format check after it does that.
        QCOMPARE(body->property("text").toString(), html);
        QCOMPARE(body->property("textFormat").toInt(), int(Qt::PlainText));
        QTest::qWait(300); // checks an absence: no image is fetched
        // The failure text tests for an empty list again because it may be evaluated even when the
        // check passes, and first() needs at least one entry.
        QVERIFY2(images.requests().isEmpty(), images.requests().isEmpty() ? "" : images.requests().first().rawPath.constData());
    }

    // A card's title takes the card's width: a short title whole, with or without the priority badge,
    // in the carousel and in the row of cards; a long one cut only at the card's end.
    void cardTitlesUseTheWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("titleName");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("priority");
        QTest::addColumn<bool>("cut");
        // The short title must fit with and without the badge, and the long one must not. Three
        // rows share the width 440, so that only the badge and the length differ between them.
        const QString shortTitle = u"Building evacuation"_s;
        const QString longTitle = u"Severe weather warning for the whole northern district until tomorrow evening"_s;
        QTest::newRow("carousel at 440, badge") << 440 << u"carouselCardTitle"_s << shortTitle << true << false;
        QTest::newRow("carousel at 440") << 440 << u"carouselCardTitle"_s << shortTitle << false << false;
        QTest::newRow("carousel at 440, long title, badge") << 440 << u"carouselCardTitle"_s << longTitle << true << true;
        QTest::newRow("cards at 1280, badge") << 1280 << u"cardTitle"_s << shortTitle << true << false;
    }
    void cardTitlesUseTheWidth()
    {
        QFETCH(int, width);
        QFETCH(QString, titleName);
        QFETCH(QString, title);
        QFETCH(bool, priority);
        QFETCH(bool, cut);
        nlohmann::ordered_json model = {
            {"id", "t"}, {"title", title.toStdString()}, {"body", "Leave by the nearest exit."}, {"priority", priority}};
        alerts::MessageListState state;
        state.messages.append(data::toEntity(data::MessageDetailModel::fromJson(model)));
        m_world->inbox = alerts::MessageListValue::data(state);
        m_world->start(demoProperties());
        QVERIFY(m_world->show(width));
        // The cards are built again while the layout settles: each check looks the title up anew.
        const auto text = [&] { return m_world->item(titleName); };
        // Waits for a real width first, since a title that is not laid out yet says nothing about
        // whether it gets cut.
        QL_TRY_VERIFY(text() && text()->width() > 0);
        // The property keeps the whole title even when the display is shortened, which is why the
        // cut is read separately from "truncated".
        QCOMPARE(text()->property("text").toString(), title);
        QL_TRY_COMPARE(text()->property("truncated").toBool(), cut);
        if (cut) {
            // Cut at the card's end: the title and what follows it reach the card's inner width.
            const QString cardName = titleName == u"cardTitle"_s ? u"recentCard"_s : u"carouselPage"_s;
            // Gives the title's right edge as a fraction of the card's width: an edge at 300 in a
            // card 400 wide gives 0.75. While the card or title is missing or has no width it
            // gives -1, which fails the check and lets it be tried again.
            const auto reach = [&] {
                const QList<QQuickItem*> cards = m_world->items(cardName);
                QQuickItem* title = text();
                if (cards.isEmpty() || !title || cards.first()->width() <= 0)
                    return -1.0;
                return title->mapToItem(cards.first(), QPointF(title->width(), 0)).x() / cards.first()->width();
            };
            // The limit is 0.6 and not close to 1 because the badge and the card's padding also
            // take room to the right of the title.
            QL_TRY_VERIFY2(reach() > 0.6, qPrintable(QString::number(reach())));
        }
    }

    // Tab walks the carousel's pages: each page the keyboard reaches comes into view, without the
    // focus and the current page chasing each other.
    void tabWalksTheCarousel()
    {
        // Makes a binding loop warning fail the test. It has to be set before the tab is loaded,
        // since such a warning can come as soon as the bindings are first evaluated.
        QTest::failOnWarning(QRegularExpression(u"Binding loop"_s));
        m_world->inbox = alerts::MessageListValue::data(inboxOf(5, 2));
        m_world->start(demoProperties());
        QVERIFY(m_world->show(599));
        // Keyboard focus goes to items only in an active window, so the key presses below must
        // wait for it.
        QVERIFY(QTest::qWaitForWindowActive(m_world->window.get(), ql::test::patienceMs()));
        QQuickItem* list = m_world->item(u"carousel"_s);
        QL_TRY_COMPARE(list->property("count").toInt(), 3);
        QCOMPARE(list->property("currentIndex").toInt(), 0);
        // Returns the index of the page with the keyboard focus, or -1 if there is none. It reads
        // the page's own index property, because the order in which items are found need not be
        // the order of the pages.
        const auto focusedPage = [&]() {
            const QList<QQuickItem*> pages = m_world->items(u"carouselPage"_s);
            for (int i = 0; i < pages.size(); ++i)
                if (pages[i]->property("keyFocus").toBool())
                    return pages[i]->property("index").toInt();
            return -1;
        };
        // The first Tab lands on page 0, which is already current. From then on focus and current
        // page must move together, one step per key.
        for (int page = 0; page < 3; ++page) {
            QTest::keyClick(m_world->window.get(), Qt::Key_Tab);
            QL_TRY_COMPARE(focusedPage(), page);
            QL_TRY_COMPARE(list->property("currentIndex").toInt(), page);
        }
        // Starts at 1 because the walk forward left the focus on page 2, the last one.
        for (int page = 1; page >= 0; --page) {
            QTest::keyClick(m_world->window.get(), Qt::Key_Backtab, Qt::ShiftModifier);
            QL_TRY_COMPARE(focusedPage(), page);
            QL_TRY_COMPARE(list->property("currentIndex").toInt(), page);
        }
    }

    // In a window too short for the whole tab, each control the keyboard reaches is scrolled fully into view
    // (the tiles below the fold took the focus unseen), going down with Tab and up again with Shift+Tab.
    void tabKeepsTheFocusedControlInView()
    {
        m_world->inbox = alerts::MessageListValue::data(inboxOf(3));
        m_world->start(demoProperties());
        QVERIFY(m_world->show(440, 420));
        QVERIFY(QTest::qWaitForWindowActive(m_world->window.get(), ql::test::patienceMs()));
        QQuickItem* scroller = m_world->item(u"homeScroll"_s);
        QVERIFY(scroller);
        QL_TRY_COMPARE(m_world->items(u"tile_"_s).size(), 3);
        // If the tab fitted the window, each control would be in view without scrolling and the
        // checks below would prove nothing.
        QVERIFY2(scroller->property("contentHeight").toReal() > scroller->height() + 50, "the tab does not fit");
        // Compares the item's box in the scroller's coordinates, top and bottom only, with half a
        // pixel allowed for rounding. With a scroller 400 high, an item from 380 to 440 is not in
        // view.
        const auto inView = [&](QQuickItem* item) {
            const QRectF box = item->mapRectToItem(scroller, QRectF(0, 0, item->width(), item->height()));
            return box.top() >= -0.5 && box.bottom() <= scroller->height() + 0.5;
        };
        QStringList reached;
        for (int i = 0; i < 9; ++i) {
            QTest::keyClick(m_world->window.get(), Qt::Key_Tab);
            // The focused item is taken once after the key press; only its position is then
            // checked repeatedly, as scrolling may take a while.
            QQuickItem* focused = m_world->window->activeFocusItem();
            QVERIFY(focused);
            reached << focused->objectName();
            QL_TRY_VERIFY2(inView(focused), qPrintable(focused->objectName()));
        }
        // Makes sure the walk really got down to the tiles. Without this, nine presses that stayed
        // among the upper controls would pass.
        QVERIFY2(reached.contains(u"tile_checkIn"_s), qPrintable(reached.join(u' ')));
        for (int i = 0; i < 9; ++i) {
            QTest::keyClick(m_world->window.get(), Qt::Key_Backtab, Qt::ShiftModifier);
            QQuickItem* focused = m_world->window->activeFocusItem();
            QVERIFY(focused);
            QL_TRY_VERIFY2(inView(focused), qPrintable(focused->objectName()));
        }
    }

    void noUnreadNoBlock()
    {
        // The inbox is not empty: three read messages are there, at a width where unread ones
        // would show as cards, so the block must hide for want of unread messages.
        m_world->inbox = alerts::MessageListValue::data(inboxOf(0, 3));
        m_world->start(demoProperties());
        QVERIFY(m_world->show(850));
        QVERIFY(!m_world->item(u"recentMessages"_s)->isVisible());
        QCOMPARE(m_world->items(u"recentCard"_s).size(), 0);
    }

    void aRefreshHidesTheTilesAndAFailedOneBringsThemBack()
    {
        m_world->start(demoProperties());
        QVERIFY(m_world->show(436));
        QCOMPARE(m_world->items(u"tile_"_s).size(), 3);
        // The refresh is simulated by publishing properties straight to the notifier, so both of
        // its states are held still while they are checked.
        const auto notifier = m_world->container->notifier(homeNotifierProvider);
        HomeIconProperties refreshing = demoProperties();
        refreshing.refreshing = true;
        notifier->publish(refreshing);
        QL_TRY_COMPARE(m_world->items(u"tile_"_s).size(), 0);
        QVERIFY(m_world->item(u"loadingBarrier"_s)->isVisible());
        // What a failed refresh publishes: the previous properties, not refreshing.
        notifier->publish(demoProperties());
        QL_TRY_COMPARE(m_world->items(u"tile_"_s).size(), 3);
        QVERIFY(!m_world->item(u"loadingBarrier"_s)->isVisible());
    }

    void withoutPropertiesOnlyTheLogo()
    {
        // Having no properties is a different state from refreshing: the apps area is hidden, but
        // the loading barrier must not appear either.
        m_world->start(std::nullopt);
        QVERIFY(m_world->show(436));
        QVERIFY(m_world->item(u"organizationLogo"_s)->isVisible());
        QVERIFY(!m_world->item(u"homeMyApps"_s)->isVisible());
        QVERIFY(!m_world->item(u"loadingBarrier"_s)->isVisible());
        QCOMPARE(m_world->item(u"poweredBy"_s)->property("text").toString(), u"POWERED BY QUILLORANE"_s);
    }

    /// A custom form taken off the screen half-filled (kept, not sent) is said under its own tile, and
    /// only while it is kept.
    void aHalfFilledFormIsSaidAtItsButton()
    {
        m_world->start(formProperties());
        QVERIFY(m_world->show(436));
        // A second state object on the same container as the tab. It sees the same tiles, so its
        // list gives the indexes used in the QML object names.
        HomeTabState state(*m_world->container);
        const QList<HomeTile> tiles = state.tileList();
        QVERIFY(tiles.size() >= 2);
        // The forms are the last two tiles. With the demo's three tiles in front the list has
        // five, so form 55 is at index 3 and form 56 at index 4.
        const int kept = int(tiles.size()) - 2;
        const QString keptNote = u"formNotSent_"_s + QString::number(kept);
        const QString otherNote = u"formNotSent_"_s + QString::number(kept + 1);
        // Both notes exist from the start and only their visibility changes, so the later checks
        // can tell a hidden note from one not yet built.
        QL_TRY_VERIFY(m_world->item(keptNote) && m_world->item(otherNote));
        QVERIFY(!m_world->item(keptNote)->isVisible());

        const auto forms = m_world->container->notifier(safety::keptCustomFormsProvider);
        forms->keep(55, safety::KeptCustomForm {{1, 2}, {}, 1});
        QL_TRY_VERIFY(m_world->item(keptNote)->isVisible());
        QCOMPARE(m_world->item(keptNote)->property("text").toString(), Localization::current().customFormNotSent());
        QVERIFY(!m_world->item(otherNote)->isVisible());

        forms->forget(55); // sent, or left by its exit dialog
        QL_TRY_VERIFY(!m_world->item(keptNote)->isVisible());
    }

    // The settings error matters only while the check-in is on. There it replaces the text with an
    // icon; the two "off" rows expect the same badge with or without it.
    void autoCheckInBadge_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("error");
        QTest::addColumn<QRgb>("color");
        QTest::addColumn<QString>("text");
        QTest::newRow("on, settings error") << true << true << QRgb(0xFFE8A81C) << QString();
        QTest::newRow("on") << true << false << QRgb(0xFFE5E8EF) << u"autoCheckInBadgeEnabled"_s;
        QTest::newRow("off") << false << false << QRgb(0xFF1D2330) << u"autoCheckInBadgeDisabled"_s;
        QTest::newRow("off, settings error") << false << true << QRgb(0xFF1D2330) << u"autoCheckInBadgeDisabled"_s;
    }

    void autoCheckInBadge()
    {
        QFETCH(bool, enabled);
        QFETCH(bool, error);
        QFETCH(QRgb, color);
        QFETCH(QString, text);
        const AutoCheckInBadge badge = home::autoCheckInBadge(enabled, error);
        QCOMPARE(badge.color, QColor::fromRgba(color));
        QCOMPARE(badge.textKey, text);
        // An empty text key is what stands for the icon, so a badge has one or the other, not
        // both.
        QCOMPARE(badge.showsIcon(), text.isEmpty());
    }

    // The tracker column lists the calls in order. Switching on stops before it starts; with a
    // settings error the preference is stored but the tracker is left alone. On with an error
    // changes no setting and only opens the location page.
    void autoCheckInTap_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("error");
        QTest::addColumn<bool>("after");
        QTest::addColumn<QString>("logged");
        QTest::addColumn<QString>("pushed");
        QTest::addColumn<QStringList>("tracker");
        QTest::newRow("on with an error: location settings, still on")
            << true << true << true << u"device location is not always allowed, so redirect to app location settings"_s
            << u"/location"_s << QStringList {};
        QTest::newRow("on: switched off, tracking stops")
            << true << false << false << u"Switching auto check in to false"_s << QString() << QStringList {u"stop"_s};
        QTest::newRow("off: switched on, tracking starts")
            << false << false << true << u"Switching auto check in to true"_s << QString() << QStringList {u"stop"_s, u"start"_s};
        QTest::newRow("off with an error: switched on")
            << false << true << true << u"Switching auto check in to true, but device location setting is not ALWAYS"_s
            << QString() << QStringList {};
    }

    void autoCheckInTap()
    {
        QFETCH(bool, enabled);
        QFETCH(bool, error);
        QFETCH(bool, after);
        QFETCH(QString, logged);
        QFETCH(QString, pushed);
        QFETCH(QStringList, tracker);
        // The logger is shared by the whole process, so it is reset and given a fresh sink; lines
        // from an earlier row would spoil the counts below.
        QLLogger::resetForTesting();
        auto sink = std::make_shared<test::CaptureSink>();
        QLLogger::initialize({sink});
        m_world->settingsError = error;
        m_world->autoCheckInByOrganization = true;
        const auto scripted = std::make_shared<test::ScriptedTracker>();
        // The override has to be in place before start(), which sets up the container that the
        // providers are read from.
        m_world->extraOverrides = {
            location::locationTrackerProvider.overrideWithValue(std::shared_ptr<location::ILocationTracker>(scripted))};
        m_world->start(demoProperties());
        // Sets the row's starting value through the provider itself, so the stored preference and
        // the provider agree before the tap.
        test::run(m_world->container->notifier(location::autoCheckinEnabledProvider)->setEnabled(enabled));
        const auto router = m_world->container->read(router::appRouterProvider);
        const QString before = router->location();

        HomeTabState state(*m_world->container);
        const QList<HomeTile> tiles = state.tileList();
        QCOMPARE(tiles.last().kind, TileKind::AutoCheckIn);
        // Setting the starting value may already have called the tracker. Clearing here leaves
        // only the calls made by the tap.
        scripted->calls.clear();
        // Runs the task to its end, so the results below can be compared at once without waiting.
        test::run(home::autoCheckInTap(m_world->container.get()));

        QCOMPARE(m_world->container->read(location::autoCheckinEnabledProvider), after);
        // The stored value is checked as well as the provider's, so a change that was made only in
        // memory would fail.
        QCOMPARE(m_world->storage->getBool(location::AutoCheckinEnabled::kKey), after);
        QCOMPARE(sink->lines().filter(u"HomePageAutoCheckIn"_s).size(), 1);
        QVERIFY2(sink->lines().filter(logged).size() == 1, qPrintable(sink->lines().join(u'\n')));
        // An empty column means that the tap must not navigate, so the location has to be the one
        // from before.
        QCOMPARE(router->location(), pushed.isEmpty() ? before : pushed);
        QCOMPARE(scripted->calls, tracker);
    }

    // The block hears of its cards only when one differs: the carousel's page changing, or any other
    // change of the tab, does not hand it a new list (which made the carousel start anew).
    void recentCardsAnnouncedOnlyWhenTheyDiffer()
    {
        m_world->inbox = alerts::MessageListValue::data(inboxOf(3, 1));
        m_world->start(demoProperties());
        HomeTabState state(*m_world->container);
        QCOMPARE(state.recentMessages().size(), 3);
        QSignalSpy recent(&state, &HomeTabState::recentMessagesChanged);
        QSignalSpy changed(&state, &HomeTabState::changed);
        state.setSliderIndex(1);
        // Waits for the general signal first. Checking at once that the other spy is empty would
        // prove nothing, as the notification might still be on its way.
        QL_TRY_VERIFY(changed.size() > 0);
        QCOMPARE(recent.size(), 0);
        // Emptying the inbox makes the list really differ, which must be announced exactly once.
        m_world->container->notifier(alerts::messageListProvider)->logout(); // the inbox empties
        QL_TRY_COMPARE(recent.size(), 1);
        QVERIFY(state.recentMessages().isEmpty());
    }

    void tapsRunTheirActions()
    {
        // Stands in for the real safety actions and keeps the button it is given. The co_return
        // makes the function a coroutine, as its return type needs, and it finishes without
        // waiting for anything.
        struct RecordingSafety final : safety::SafetyActions {
            QCoro::Task<void> performAction(rest::QLCustomButton button) override
            {
                performed.append(button);
                co_return;
            }
            QList<rest::QLCustomButton> performed;
        };
        struct RecordingForm final : alerts::MessageFormOpener {
            void showCreateMessageForm() override { ++shown; }
            int shown = 0;
        };
        auto safetyActions = std::make_shared<RecordingSafety>();
        auto form = std::make_shared<RecordingForm>();
        m_world->extraOverrides = {safety::safetyActionsProvider.overrideWithValue(safetyActions),
                                   alerts::messageFormOpenerProvider.overrideWithValue(form)};
        // The Scheduling tile comes from the session's settings and the Travel tile from the
        // properties, so both have to be set before start().
        m_world->sessionSettings = rest::QLOrganizationSettingsDto {};
        m_world->sessionSettings->enableScheduling = true;
        HomeIconProperties properties = demoProperties();
        properties.travelEnabled = true;
        m_world->start(properties);
        HomeTabState state(*m_world->container);
        const QList<HomeTile> tiles = state.tileList();
        QCOMPARE(tiles.size(), 5); // Comms, Travel, Scheduling, Report, check-in
        const auto router = m_world->container->read(router::appRouterProvider);
        // Taps by position in tileList(), so the indexes below follow the order of the five tiles
        // named above.
        const auto tap = [&state](int index) { state.tapTile(index); };

        tap(0);
        // Comms switches the home tab to index 1, while Travel and Scheduling change the router's
        // location.
        QL_TRY_COMPARE(m_world->container->read(navigation::homeTabProvider), 1);
        tap(1);
        QL_TRY_COMPARE(router->location(), u"/travel"_s);
        tap(2);
        QL_TRY_COMPARE(router->location(), u"/calendar"_s);
        tap(3);
        QL_TRY_COMPARE(form->shown, 1);
        tap(4);
        QL_TRY_COMPARE(safetyActions->performed.size(), 1);
        // The check-in tile must pass on the organisation's own button. Its type is an optional,
        // so the expected value is wrapped to match.
        QCOMPARE(safetyActions->performed.first().type, std::optional(u"Location"_s));
    }

private:
    // Holds a world only between init() and cleanup(), and is null outside a test.
    std::unique_ptr<HomeTabWorld> m_world;
};

#include "tst_home_tab.moc"

} // namespace QL_FILE_SCOPE

// Placed outside the namespace because the macro defines main(), which must be at global scope;
// hence the qualified class name.
QTEST_MAIN(QL_FILE_SCOPE::TestHomeTab)
