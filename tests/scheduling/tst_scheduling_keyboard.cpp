// The scheduling pages with the keyboard alone: Tab reaches every control in reading order (a control
// that takes no focus breaks the walk), Space and Return press what Tab reached, the arrow keys move the
// month grid's day, and a month chosen in the month picker reaches nothing under the dialog. The lists
// scroll with the keyboard, a key acts only on a row in sight, and a closed sheet gives the keyboard back.
#include "scheduling_screens.h"

#include <QPointer>
#include <QSet>

namespace QL_FILE_SCOPE {

namespace {

/// The control that owns `item`: the nearest of it and its ancestors whose name is one of `names`; the
/// item's own name (or class) when none is.
QString ownerName(const QQuickItem* item, const QStringList& names)
{
    for (const QQuickItem* at = item; at; at = at->parentItem())
        if (names.contains(at->objectName()))
            return at->objectName();
    return item->objectName().isEmpty() ? QString::fromLatin1(item->metaObject()->className()) : item->objectName();
}

/// The controls Tab reaches under `scope`, each named by `ownerName`, one entry per control even when
/// several of its items take the focus in turn.
QStringList walk(QQuickWindow* window, const QQuickItem* scope, const QStringList& names, int limit = 40)
{
    QStringList chain;
    const QQuickItem* first = nullptr;
    for (int i = 0; i < limit; ++i) {
        QTest::keyClick(window, Qt::Key_Tab);
        const QQuickItem* focused = window->activeFocusItem();
        if (!focused || !test::isWithin(focused, scope))
            continue;
        if (focused == first)
            break;
        if (!first)
            first = focused;
        const QString name = ownerName(focused, names);
        if (chain.isEmpty() || chain.last() != name)
            chain << name;
    }
    return chain;
}

/// Tabs until `name` has the focus; false after `limit` presses.
bool tabTo(SchedulingScreens& screens, const QString& name, int limit = 40)
{
    for (int i = 0; i < limit; ++i) {
        QTest::keyClick(screens.window.get(), Qt::Key_Tab);
        const QQuickItem* focused = screens.window->activeFocusItem();
        for (const QQuickItem* at = focused; at; at = at->parentItem())
            if (at->objectName() == name)
                return true;
    }
    return false;
}

/// The calendar-choice row (a calendar's or an organisation's heading) that holds `item`; empty when none does.
QString choiceRowOf(const QQuickItem* item)
{
    for (const QQuickItem* at = item; at; at = at->parentItem())
        if (at->objectName().startsWith(u"calendarRow-"_s) || at->objectName().startsWith(u"organisationSection-"_s))
            return at->objectName();
    return {};
}

/// Whether the month picker is open: its content takes the keyboard once it has opened.
bool pickerHasTheKeyboard(SchedulingScreens& screens)
{
    const QQuickItem* focused = screens.window->activeFocusItem();
    return focused && screens.overlay() && test::isWithin(focused, screens.overlay())
           && test::firstNamed(screens.overlay(), u"month2"_s);
}

/// Whether `item` shows whole inside `view`, below the `covered` strip at its top (a sticky label).
bool shownIn(const QQuickItem* item, const QQuickItem* view, qreal covered = 0)
{
    const QRectF at = item->mapRectToItem(view, QRectF(0, 0, item->width(), item->height()));
    return item->isVisible() && at.top() >= covered - 0.5 && at.bottom() <= view->height() + 0.5;
}

QString placeOf(const QQuickItem* item, const QQuickItem* view)
{
    const QRectF at = item->mapRectToItem(view, QRectF(0, 0, item->width(), item->height()));
    return u"%1 at %2..%3 of %4"_s.arg(item->objectName()).arg(at.top()).arg(at.bottom()).arg(view->height());
}

/// The two ways the keyboard walks a list on and back: Tab and Shift+Tab, Down and Up.
void walksOnAndBack()
{
    QTest::addColumn<int>("onward");
    QTest::addColumn<int>("back");
    QTest::addColumn<int>("backModifiers");
    QTest::newRow("Tab") << int(Qt::Key_Tab) << int(Qt::Key_Tab) << int(Qt::ShiftModifier);
    QTest::newRow("arrows") << int(Qt::Key_Down) << int(Qt::Key_Up) << int(Qt::NoModifier);
}

/// Whether the focus ring under `item` (its own) shows.
bool ringShown(QQuickItem* item)
{
    QQuickItem* ring = test::firstNamed(item, u"focusRing"_s);
    return ring && ring->isVisible();
}

} // namespace

class TestSchedulingKeyboard : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_logs = test::captureLogs();
        QLocale::setDefault(QLocale(u"en_US"_s));
    }

    // The calendar page: Back, the month picker's button, ⋮, the calendars button, refresh, the day grid,
    // then the day list's items and their menus, in this order; each shows its ring.
    void calendarPageWalk()
    {
        SchedulingScreens screens;
        QVERIFY(screens.show(u"CalendarPage"_s, 1280, 800));
        QVERIFY(screens.loadMonth());
        screens.tap(screens.item(u"day-2025-3-10"_s));
        QVERIFY(spinUntil([&] { return !screens.items(u"eventMenuButton"_s).isEmpty(); }));
        QQuickItem* dayList = screens.item(u"schedulingEventList"_s);
        QVERIFY(spinUntil([&] { return !dayList->property("programMove").toBool(); })); // the list's move to the day
        const QStringList names {
            u"appBarBack"_s,    u"monthPickerButton"_s, u"scheduleMenuButton"_s, u"calendarSelectionButton"_s,
            u"refreshButton"_s, u"calendarDayGrid"_s,   u"eventItem"_s,          u"eventMenuButton"_s};
        const QStringList chain = walk(screens.window.get(), screens.item(u"page"_s), names);
        QVERIFY2(chain.size() >= 8, qPrintable(chain.join(u", "_s)));
        QCOMPARE(chain.mid(0, 6), names.mid(0, 6));
        QVERIFY2(chain.mid(6).contains(u"eventItem"_s) && chain.mid(6).contains(u"eventMenuButton"_s),
                 qPrintable(chain.join(u", "_s)));
        QCOMPARE(chain.indexOf(u"eventMenuButton"_s), chain.indexOf(u"eventItem"_s, chain.indexOf(u"eventMenuButton"_s) - 1) + 1);
        // From the grid one Tab reaches the day list: no stop in between that shows nothing.
        screens.window->contentItem()->forceActiveFocus();
        QVERIFY(tabTo(screens, u"calendarDayGrid"_s));
        QCOMPARE(screens.window->activeFocusItem()->objectName(), u"calendarDayGrid"_s);
        QTest::keyClick(screens.window.get(), Qt::Key_Tab);
        QCOMPARE(ownerName(screens.window->activeFocusItem(), names), u"eventItem"_s);
        for (const char* name : {"monthPickerButton", "scheduleMenuButton", "calendarSelectionButton", "refreshButton"}) {
            QQuickItem* control = screens.item(QString::fromLatin1(name));
            QVERIFY(!ringShown(control));
            QVERIFY(tabTo(screens, QString::fromLatin1(name)));
            QVERIFY2(ringShown(control), name);
        }
    }

    // What Tab reached acts on Space and Return: refresh asks again, the calendars button opens its
    // sheet (Escape closes it), ⋮ opens its menu whose entry Return chooses, an event opens its details.
    void calendarPageKeys()
    {
        SchedulingScreens screens;
        QVERIFY(screens.show(u"CalendarPage"_s, 1280, 800));
        QVERIFY(screens.loadMonth());
        const auto calendarsAsked = [&] { return screens.fixture->requestsTo("GET", u"/api/v2/scheduling/calendars"_s).size(); };

        QVERIFY(tabTo(screens, u"refreshButton"_s));
        const qsizetype before = screens.fixture->requestsTo("GET", u"/api/v2/scheduling/staff-substitutions"_s).size();
        QTest::keyClick(screens.window.get(), Qt::Key_Space);
        QVERIFY(spinUntil(
            [&] { return screens.fixture->requestsTo("GET", u"/api/v2/scheduling/staff-substitutions"_s).size() > before; }));
        Q_UNUSED(calendarsAsked);
        QVERIFY(screens.loadMonth());

        auto* button = screens.item(u"calendarSelectionButton"_s);
        QObject* sheet = button->property("sheet").value<QObject*>();
        QVERIFY(tabTo(screens, u"calendarSelectionButton"_s));
        QTest::keyClick(screens.window.get(), Qt::Key_Return);
        QVERIFY(spinUntil([&] { return sheet->property("opened").toBool(); }));
        // The sheet has the keyboard: Tab walks its check boxes, Escape closes it.
        QTest::keyClick(screens.window.get(), Qt::Key_Tab);
        QVERIFY(test::isWithin(screens.window->activeFocusItem(), sheet->property("contentItem").value<QQuickItem*>()));
        QTest::keyClick(screens.window.get(), Qt::Key_Escape);
        QVERIFY(spinUntil([&] { return !sheet->property("visible").toBool(); }));

        screens.window->contentItem()->forceActiveFocus();
        QVERIFY(tabTo(screens, u"scheduleMenuButton"_s));
        QTest::keyClick(screens.window.get(), Qt::Key_Return);
        QQuickItem* entry = nullptr;
        QVERIFY(spinUntil([&] {
            entry = screens.overlay() ? test::firstNamed(screens.overlay(), u"manageUnavailabilityItem"_s) : nullptr;
            return entry && entry->isVisible() && entry->width() > 0;
        }));
        QObject* menu = entry->property("menu").value<QObject*>();
        QVERIFY(menu);
        QVERIFY(spinUntil([&] { return menu->property("opened").toBool(); }));
        QTest::keyClick(screens.window.get(), Qt::Key_Down);
        QTest::keyClick(screens.window.get(), Qt::Key_Return);
        QVERIFY(spinUntil([&] { return screens.router->location() == u"/manageUnavailability"_s; }));
    }

    // The day list longer than its view, walked by Tab or the arrows and back: every event the keyboard
    // reaches shows whole below the sticky day label, so the list scrolls with the focus both ways.
    void dayListFollowsTheKeyboard_data() { walksOnAndBack(); }
    void dayListFollowsTheKeyboard()
    {
        QFETCH(int, onward);
        QFETCH(int, back);
        QFETCH(int, backModifiers);
        SchedulingScreens screens(QDateTime(QDate(2025, 3, 15), QTime(14, 29, 59, 250)),
                                  scheduling_screens::dailyShifts(QDate(2025, 2, 1), QDate(2025, 4, 30), QDate()));
        QVERIFY(screens.show(u"CalendarPage"_s, 1280, 800));
        QVERIFY(screens.loadMonth());
        QQuickWindow* window = screens.window.get();
        QQuickItem* list = screens.item(u"schedulingEventList"_s);
        const qreal covered = list->property("sectionHeight").toReal();
        QVERIFY(spinUntil([&] { return !list->property("programMove").toBool() && !screens.items(u"eventItem"_s).isEmpty(); }));
        QVERIFY(tabTo(screens, u"calendarDayGrid"_s));
        QTest::keyClick(window, Qt::Key_Tab);
        QCOMPARE(window->activeFocusItem()->objectName(), u"eventItem"_s);
        // The list builds its rows anew as it scrolls: the first event is known by its day.
        const int firstDay = window->activeFocusItem()->property("dayIndex").toInt();
        const auto atFirst = [&] {
            const QQuickItem* focused = window->activeFocusItem();
            return focused && focused->objectName() == u"eventItem"_s && focused->property("dayIndex").toInt() == firstDay;
        };
        const qreal top = list->property("contentY").toReal();

        // Onward past the rows first shown.
        QList<const QQuickItem*> events;
        for (int i = 0; i < 16; ++i) {
            const QQuickItem* focused = window->activeFocusItem();
            QVERIFY(focused && test::isWithin(focused, list));
            QVERIFY2(shownIn(focused, list, covered), qPrintable(placeOf(focused, list)));
            if (focused->objectName() == u"eventItem"_s && !events.contains(focused)) {
                QVERIFY(ringShown(const_cast<QQuickItem*>(focused)));
                events << focused;
            }
            QTest::keyClick(window, Qt::Key(onward));
        }
        QVERIFY2(events.size() >= 6, qPrintable(QString::number(events.size())));
        QVERIFY(list->property("contentY").toReal() > top + list->height());

        // And back to the first event.
        for (int i = 0; i < 40 && !atFirst(); ++i) {
            QTest::keyClick(window, Qt::Key(back), Qt::KeyboardModifiers(backModifiers));
            const QQuickItem* focused = window->activeFocusItem();
            QVERIFY2(focused && test::isWithin(focused, list), qPrintable(focused ? focused->objectName() : u"nothing"_s));
            QVERIFY2(shownIn(focused, list, covered), qPrintable(placeOf(focused, list)));
        }
        QVERIFY(atFirst());
    }

    // Return on an event the list scrolled away (the wheel) opens nothing: it brings the event back into
    // sight, and the next Return opens its details.
    void pressActsOnlyOnAShownEvent()
    {
        SchedulingScreens screens(QDateTime(QDate(2025, 3, 15), QTime(14, 29, 59, 250)),
                                  scheduling_screens::dailyShifts(QDate(2025, 2, 1), QDate(2025, 4, 30), QDate()));
        QVERIFY(screens.show(u"CalendarPage"_s, 1280, 800));
        QVERIFY(screens.loadMonth());
        QQuickWindow* window = screens.window.get();
        QQuickItem* list = screens.item(u"schedulingEventList"_s);
        QVERIFY(spinUntil([&] { return !list->property("programMove").toBool() && !screens.items(u"eventItem"_s).isEmpty(); }));
        QVERIFY(tabTo(screens, u"calendarDayGrid"_s));
        QTest::keyClick(window, Qt::Key_Tab);
        QPointer<QQuickItem> event = window->activeFocusItem();
        QCOMPARE(event->objectName(), u"eventItem"_s);
        QObject* details = screens.item(u"page"_s)->property("detailsSheet").value<QObject*>();

        const QRectF at = event->mapRectToItem(list, QRectF(0, 0, event->width(), event->height()));
        list->setProperty("contentY", list->property("contentY").toReal() + at.bottom() + 10);
        QVERIFY(event && window->activeFocusItem() == event);
        QVERIFY(!shownIn(event, list));
        QTest::keyClick(window, Qt::Key_Return);
        QVERIFY(!details->property("visible").toBool());
        QVERIFY2(shownIn(event, list, list->property("sectionHeight").toReal()), qPrintable(placeOf(event, list)));
        QTest::keyClick(window, Qt::Key_Return);
        QVERIFY(spinUntil([&] { return details->property("opened").toBool(); }));
    }

    // A sheet closed by Escape or by its own button gives the keyboard back to what opened it, ring and
    // all: the next Tab goes on from there.
    void sheetGivesTheKeyboardBack_data()
    {
        QTest::addColumn<bool>("details");
        QTest::addColumn<QString>("closer");
        QTest::newRow("details, Escape") << true << QString();
        QTest::newRow("details, Close") << true << u"detailsClose"_s;
        QTest::newRow("calendar choice, Escape") << false << QString();
        QTest::newRow("calendar choice, Done") << false << u"calendarChoiceDone"_s;
    }
    void sheetGivesTheKeyboardBack()
    {
        QFETCH(bool, details);
        QFETCH(QString, closer);
        SchedulingScreens screens;
        QVERIFY(screens.show(u"CalendarPage"_s, 1280, 800));
        QVERIFY(screens.loadMonth());
        QQuickWindow* window = screens.window.get();
        QObject* sheet = nullptr;
        if (details) {
            QQuickItem* list = screens.item(u"schedulingEventList"_s);
            QVERIFY(
                spinUntil([&] { return !list->property("programMove").toBool() && !screens.items(u"eventItem"_s).isEmpty(); }));
            QVERIFY(tabTo(screens, u"calendarDayGrid"_s));
            QTest::keyClick(window, Qt::Key_Tab);
            sheet = screens.item(u"page"_s)->property("detailsSheet").value<QObject*>();
        } else {
            QVERIFY(tabTo(screens, u"calendarSelectionButton"_s));
            sheet = screens.item(u"calendarSelectionButton"_s)->property("sheet").value<QObject*>();
        }
        QQuickItem* opener = window->activeFocusItem();
        QTest::keyClick(window, Qt::Key_Tab);
        QPointer<QQuickItem> afterOpener = window->activeFocusItem();
        QTest::keyClick(window, Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(window->activeFocusItem(), opener);
        QTest::keyClick(window, Qt::Key_Return);
        QVERIFY(spinUntil([&] { return sheet->property("opened").toBool(); }));
        if (closer.isEmpty()) {
            QTest::keyClick(window, Qt::Key_Escape);
        } else {
            QVERIFY(tabTo(screens, closer));
            QTest::keyClick(window, Qt::Key_Space);
        }
        QVERIFY(spinUntil([&] { return !sheet->property("visible").toBool(); }));
        QCOMPARE(window->activeFocusItem(), opener);
        QVERIFY(ringShown(opener));
        QTest::keyClick(window, Qt::Key_Tab);
        QVERIFY(afterOpener);
        QCOMPARE(window->activeFocusItem(), afterOpener.data());
    }

    // The grid moves by the arrow keys: right a day on, down a week on, Page Down a month on; the list
    // follows. Mirrored, left is the day after.
    void gridArrows_data()
    {
        QTest::addColumn<bool>("mirrored");
        QTest::newRow("left to right") << false;
        QTest::newRow("mirrored") << true;
    }
    void gridArrows()
    {
        QFETCH(bool, mirrored);
        SchedulingScreens screens;
        QVERIFY(screens.show(u"CalendarPage"_s, 1280, 800,
                             mirrored ? u"LayoutMirroring.enabled: true; LayoutMirroring.childrenInherit: true"_s : QString()));
        QVERIFY(screens.loadMonth());
        CalendarPageState* state = screens.calendarState();
        QCOMPARE(state->selectedDay(), QDate(2025, 3, 15));
        QVERIFY(tabTo(screens, u"calendarDayGrid"_s));
        const auto press = [&](Qt::Key key) { QTest::keyClick(screens.window.get(), key); };
        press(mirrored ? Qt::Key_Left : Qt::Key_Right);
        QCOMPARE(state->selectedDay(), QDate(2025, 3, 16));
        press(Qt::Key_Down);
        QCOMPARE(state->selectedDay(), QDate(2025, 3, 23));
        press(mirrored ? Qt::Key_Right : Qt::Key_Left);
        QCOMPARE(state->selectedDay(), QDate(2025, 3, 22));
        press(Qt::Key_Up);
        QCOMPARE(state->selectedDay(), QDate(2025, 3, 15));
        // Over the month's end: the grid shows April.
        press(Qt::Key_PageDown);
        QCOMPARE(state->selectedDay(), QDate(2025, 4, 15));
        QCOMPARE(state->focusedMonth(), 3);
        // The ring is on the selected day.
        screens.settle();
        QQuickItem* cell = screens.item(u"day-2025-4-15"_s);
        QVERIFY(cell);
        QVERIFY(test::firstNamed(cell, u"dayFocusRing"_s)->isVisible());
        QVERIFY(!test::firstNamed(screens.item(u"day-2025-4-16"_s), u"dayFocusRing"_s)->isVisible());
    }

    // Choosing a month in the picker lying over an event card turns the grid and opens nothing under
    // it; the keyboard chooses a month too.
    void monthPickerChoiceStaysInTheDialog()
    {
        SchedulingScreens screens;
        QVERIFY(screens.show(u"CalendarPage"_s, 480, 900));
        QVERIFY(screens.loadMonth());
        CalendarPageState* state = screens.calendarState();
        screens.tap(screens.item(u"monthPickerButton"_s));
        QQuickItem* october = nullptr;
        QVERIFY(spinUntil([&] {
            october = screens.overlay() ? test::firstNamed(screens.overlay(), u"month9"_s) : nullptr;
            return october && october->isVisible() && october->width() > 0;
        }));
        QVERIFY(spinUntil([&] { return pickerHasTheKeyboard(screens); }));
        // An event card lies under October.
        const QPointF at = october->mapToScene(QPointF(october->width() / 2, october->height() / 2));
        bool overCard = false;
        for (QQuickItem* item : screens.items(u"eventItem"_s))
            overCard =
                overCard || (item->isVisible() && item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).contains(at));
        QString cards;
        for (QQuickItem* item : screens.items(u"eventItem"_s))
            cards += u" %1,%2 %3x%4 %5"_s.arg(item->mapToScene({0, 0}).x())
                         .arg(item->mapToScene({0, 0}).y())
                         .arg(item->width())
                         .arg(item->height())
                         .arg(item->isVisible());
        QVERIFY2(overCard, qPrintable(u"no event card under the month at %1,%2:"_s.arg(at.x()).arg(at.y()) + cards));
        QTest::mouseClick(screens.window.get(), Qt::LeftButton, {}, at.toPoint());
        QVERIFY(spinUntil([&] { return state->focusedMonth() == 9; }));
        // The picker has closed: what the click could have opened under it would be open by now.
        QVERIFY(spinUntil([&] {
            const QQuickItem* month = test::firstNamed(screens.overlay(), u"month9"_s);
            return !month || !month->isVisible();
        }));
        auto* page = screens.item(u"page"_s);
        QObject* details = page->property("detailsSheet").value<QObject*>();
        QVERIFY(!details->property("visible").toBool());

        // By keys: the button, Return, Tab to a month, Space.
        screens.window->contentItem()->forceActiveFocus();
        QVERIFY(tabTo(screens, u"monthPickerButton"_s));
        QTest::keyClick(screens.window.get(), Qt::Key_Return);
        QVERIFY(spinUntil([&] { return screens.overlay() && test::firstNamed(screens.overlay(), u"month2"_s); }));
        QVERIFY(spinUntil([&] { return pickerHasTheKeyboard(screens); }));
        bool reached = false;
        for (int i = 0; i < 20 && !reached; ++i) {
            QTest::keyClick(screens.window.get(), Qt::Key_Tab);
            reached = screens.window->activeFocusItem() && screens.window->activeFocusItem()->parentItem()
                      && screens.window->activeFocusItem()->parentItem()->objectName() == u"month2"_s;
        }
        QVERIFY(reached);
        QTest::keyClick(screens.window.get(), Qt::Key_Space);
        QVERIFY(spinUntil([&] { return state->focusedMonth() == 2; }));
    }

    // The editor: Back, All Day, the start date and time, the end date and time, the repeat pickers,
    // End repeat, the Calendar and Replacement cards and Save, in this order. Return on the calendar
    // card opens the calendar choice; Space on the replacement card opens the contact search.
    void editorWalk()
    {
        SchedulingScreens screens;
        screens.fixture->watch(unavailabilityControllerProvider);
        auto editor = screens.fixture->container().notifier(unavailabilityControllerProvider);
        editor->updateRepeats({.updateFrequency = RepeatsFrequency::weekly});
        QVERIFY(screens.show(u"MakeUnavailabilityPage"_s, 480, 700));
        screens.settle();
        const QStringList names {u"appBarBack"_s,   u"allDaySwitch"_s,   u"startDateField"_s,  u"startTimeField"_s,
                                 u"endDateField"_s, u"endTimeField"_s,   u"frequencyPicker"_s, u"everyPicker"_s,
                                 u"daysPicker"_s,   u"endRepeatField"_s, u"calendarCard"_s,    u"replacementCard"_s,
                                 u"saveButton"_s};
        const QStringList chain = walk(screens.window.get(), screens.item(u"page"_s), names);
        QCOMPARE(chain, names);

        // The card Tab reached is in sight, and shows its ring.
        auto* card = screens.item(u"calendarCard"_s);
        QVERIFY(tabTo(screens, u"calendarCard"_s));
        QVERIFY(ringShown(card));
        auto* scroller = card->parentItem()->parentItem();
        const QRectF inView = card->mapRectToItem(scroller, QRectF(0, 0, card->width(), card->height()));
        QVERIFY2(inView.top() >= 0 && inView.bottom() <= scroller->height(),
                 qPrintable(u"card at %1..%2 of %3"_s.arg(inView.top()).arg(inView.bottom()).arg(scroller->height())));
        QTest::keyClick(screens.window.get(), Qt::Key_Return);
        QVERIFY(spinUntil([&] { return screens.router->location() == u"/unavailbilityCalendars"_s; }));

        editor->updateCalendarVisbility(12, true);
        // The replacement card opens its page once the ticked calendar's organisation is known.
        auto* replacementCard = screens.item(u"replacementCard"_s);
        QVERIFY(spinUntil([&] { return !replacementCard->property("disabled").toBool(); }));
        QVERIFY(tabTo(screens, u"replacementCard"_s));
        QTest::keyClick(screens.window.get(), Qt::Key_Space);
        QVERIFY(spinUntil([&] { return screens.router->location() == u"/replacements"_s; }));
    }

    // The calendar choices by keyboard alone: Space on a calendar's box or on an organisation's all-on /
    // all-off button ticks, and the keyboard stays on that control (its ring shown), so the next Tab goes
    // on from it; on the editor's calendar page and in the calendar page's sheet.
    void calendarChoiceKeepsTheKeyboard_data()
    {
        QTest::addColumn<bool>("sheet");
        QTest::newRow("editor's calendar page") << false;
        QTest::newRow("calendar page's sheet") << true;
    }
    void calendarChoiceKeepsTheKeyboard()
    {
        QFETCH(bool, sheet);
        SchedulingScreens screens;
        QQuickWindow* window = screens.window.get();
        ProviderContainer& container = screens.fixture->container();
        screens.fixture->watch(unavailabilityControllerProvider);
        screens.fixture->watch(calendarVisibilitiesProvider);
        const auto ticked = [&](qint64 id) {
            return sheet ? container.notifier(calendarVisibilitiesProvider)->isCalendarVisible(id)
                         : container.notifier(unavailabilityControllerProvider)->isCalendarVisible(id);
        };
        std::unique_ptr<QSignalSpy> resets;
        if (sheet) {
            QVERIFY(screens.show(u"CalendarPage"_s, 480, 900));
            QVERIFY(screens.loadMonth());
            window = screens.window.get();
            QObject* choiceSheet = screens.item(u"calendarSelectionButton"_s)->property("sheet").value<QObject*>();
            QVERIFY(tabTo(screens, u"calendarSelectionButton"_s));
            QTest::keyClick(window, Qt::Key_Return);
            QVERIFY(spinUntil([&] { return choiceSheet->property("opened").toBool(); }));
        } else {
            QVERIFY(screens.show(u"UnavailabilityCalendarPage"_s, 480, 760));
            window = screens.window.get();
        }
        const auto shownBoxes = [&] {
            qsizetype shown = 0;
            for (QQuickItem* box : screens.items(u"calendarCheck"_s))
                shown += box->isVisible() ? 1 : 0;
            return shown;
        };
        QVERIFY(spinUntil([&] { return shownBoxes() == 3; }));
        screens.settle();
        // The ticks below change rows, never the whole list.
        if (!sheet) {
            auto* rows =
                screens.item(u"page"_s)->property("pageState").value<QObject*>()->property("rows").value<QAbstractItemModel*>();
            QVERIFY(rows);
            resets = std::make_unique<QSignalSpy>(rows, &QAbstractItemModel::modelReset);
        }

        // A calendar's box.
        QVERIFY(tabTo(screens, u"calendarRow-12"_s));
        QQuickItem* box = window->activeFocusItem();
        bool before = ticked(12);
        QTest::keyClick(window, Qt::Key_Space);
        QVERIFY(spinUntil([&] { return ticked(12) != before; }));
        screens.settle();
        QCOMPARE(window->activeFocusItem(), box);
        QVERIFY(ringShown(box));
        QTest::keyClick(window, Qt::Key_Space);
        QVERIFY(spinUntil([&] { return ticked(12) == before; }));
        screens.settle();
        QCOMPARE(window->activeFocusItem(), box);
        QTest::keyClick(window, Qt::Key_Tab);
        QCOMPARE(choiceRowOf(window->activeFocusItem()), u"calendarRow-13"_s);

        // The second organisation's all-on / all-off button: its calendar turns, its label with it.
        QVERIFY(tabTo(screens, u"organisationSection-9"_s));
        QQuickItem* all = window->activeFocusItem();
        QQuickItem* allButton = test::firstNamed(screens.item(u"organisationSection-9"_s), u"allButton"_s);
        const QString label = allButton->property("text").toString();
        before = ticked(20);
        QTest::keyClick(window, Qt::Key_Space);
        QVERIFY(spinUntil([&] { return ticked(20) != before; }));
        screens.settle();
        QCOMPARE(window->activeFocusItem(), all);
        QVERIFY(allButton->property("text").toString() != label);
        QTest::keyClick(window, Qt::Key_Tab);
        QCOMPARE(choiceRowOf(window->activeFocusItem()), u"calendarRow-20"_s);
        if (resets)
            QCOMPARE(resets->size(), 0);
    }

    // Back from the page a card opened by keyboard, that card has the keyboard again (its ring shown), not
    // the top of the editor: the next Tab goes on from it.
    void editorCardTakesTheKeyboardBack_data()
    {
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("next");
        QTest::newRow("calendar") << u"calendarCard"_s << u"/unavailbilityCalendars"_s << u"replacementCard"_s;
        QTest::newRow("replacement") << u"replacementCard"_s << u"/replacements"_s << u"saveButton"_s;
    }
    void editorCardTakesTheKeyboardBack()
    {
        QFETCH(QString, card);
        QFETCH(QString, route);
        QFETCH(QString, next);
        SchedulingScreens screens;
        screens.fixture->watch(unavailabilityControllerProvider);
        screens.fixture->container().notifier(unavailabilityControllerProvider)->updateCalendarVisbility(12, true);
        // The editor in a stack, as the app shows it; the page a card opens stands in as a cover that takes the keyboard.
        QVERIFY(screens.show(u"StackView"_s, 480, 700,
                             u"initialItem: MakeUnavailabilityPage {}\n"
                             "property Component coverPage: Rectangle { objectName: \"cover\"; activeFocusOnTab: true }\n"
                             "function cover() { push(coverPage) }\n"
                             "function uncover() { pop() }"_s));
        QQuickItem* stack = screens.item(u"page"_s);
        screens.settle();
        QQuickItem* opener = screens.item(card);
        // The replacement card opens its page once the ticked calendar's organisation is known.
        QVERIFY(spinUntil([&] { return !opener->property("disabled").toBool(); }));
        QVERIFY(tabTo(screens, card));
        QCOMPARE(screens.window->activeFocusItem(), opener);
        QTest::keyClick(screens.window.get(), Qt::Key_Return);
        QVERIFY(spinUntil([&] { return screens.router->location() == route; }));

        QMetaObject::invokeMethod(stack, "cover");
        QVERIFY(spinUntil([&] { return !stack->property("busy").toBool() && screens.item(u"cover"_s); }));
        screens.item(u"cover"_s)->forceActiveFocus(Qt::TabFocusReason);
        QMetaObject::invokeMethod(stack, "uncover");
        QVERIFY(spinUntil([&] { return !stack->property("busy").toBool() && !screens.item(u"cover"_s); }));
        QVERIFY(spinUntil([&] { return screens.window->activeFocusItem() == opener; }));
        QVERIFY(ringShown(opener));
        QTest::keyClick(screens.window.get(), Qt::Key_Tab);
        QCOMPARE(ownerName(screens.window->activeFocusItem(), {next}), next);
    }

    // The replacement list: Tab reaches "No Replacement" and each contact; Space checks the one reached.
    void replacementRows()
    {
        SchedulingScreens screens;
        screens.fixture->watch(unavailabilityControllerProvider);
        QVERIFY(screens.show(u"ReplacementsPage"_s, 480, 760, u"text: \"7\"; flag: true"_s));
        QVERIFY(spinUntil([&] { return screens.items(u"contactRow"_s).size() == 2; }));
        screens.settle();
        const QStringList chain = walk(screens.window.get(), screens.item(u"page"_s),
                                       {u"appBarBack"_s, u"replacementSearch"_s, u"noReplacementRow"_s, u"contactRow"_s});
        QCOMPARE(chain, (QStringList {u"appBarBack"_s, u"replacementSearch"_s, u"noReplacementRow"_s, u"contactRow"_s}));
        QVERIFY(tabTo(screens, u"contactRow"_s));
        QTest::keyClick(screens.window.get(), Qt::Key_Tab);
        QTest::keyClick(screens.window.get(), Qt::Key_Space);
        QVERIFY(spinUntil([&] {
            const auto& chosen = screens.fixture->container().notifier(unavailabilityControllerProvider)->state().replacements;
            return chosen.size() == 1 && chosen.first().second.id == std::optional<QString>(u"78"_s);
        }));
    }

    // The replacement list taller than its view, walked by Tab, by Shift+Tab round from Back and by the
    // arrows: the row the keyboard reaches shows whole, and Space picks that row.
    void replacementListFollowsTheKeyboard_data() { walksOnAndBack(); }
    void replacementListFollowsTheKeyboard()
    {
        QFETCH(int, onward);
        QFETCH(int, back);
        QFETCH(int, backModifiers);
        SchedulingScreens screens;
        screens.fixture->watch(unavailabilityControllerProvider);
        QVERIFY(screens.show(u"ReplacementsPage"_s, 480, 250, u"text: \"7\"; flag: true"_s));
        QVERIFY(spinUntil([&] { return screens.items(u"contactRow"_s).size() == 2; }));
        QQuickWindow* window = screens.window.get();
        QQuickItem* list = screens.item(u"replacementList"_s);
        QVERIFY(spinUntil([&] { return list->isVisible() && list->height() > 0; }));
        // Taller than its view: the last row starts below it.
        QVERIFY2(!shownIn(screens.items(u"contactRow"_s).last(), list),
                 qPrintable(placeOf(screens.items(u"contactRow"_s).last(), list)));

        QVERIFY(tabTo(screens, u"noReplacementRow"_s));
        QList<const QQuickItem*> rows {window->activeFocusItem()};
        for (int i = 0; i < 2; ++i) {
            QTest::keyClick(window, Qt::Key(onward));
            const QQuickItem* focused = window->activeFocusItem();
            QCOMPARE(focused->objectName(), u"contactRow"_s);
            QVERIFY2(shownIn(focused, list), qPrintable(placeOf(focused, list)));
            rows << focused;
        }
        QCOMPARE(QSet<const QQuickItem*>(rows.begin(), rows.end()).size(), 3);
        for (int i = 0; i < 2; ++i) {
            QTest::keyClick(window, Qt::Key(back), Qt::KeyboardModifiers(backModifiers));
            QCOMPARE(window->activeFocusItem(), rows.at(1 - i));
            QVERIFY2(shownIn(rows.at(1 - i), list), qPrintable(placeOf(rows.at(1 - i), list)));
        }

        // Shift+Tab from Back goes round to the list's last row, shown; Space picks it.
        QVERIFY(tabTo(screens, u"appBarBack"_s));
        QTest::keyClick(window, Qt::Key_Tab, Qt::ShiftModifier);
        const QQuickItem* last = window->activeFocusItem();
        QCOMPARE(last->objectName(), u"contactRow"_s);
        QVERIFY2(shownIn(last, list), qPrintable(placeOf(last, list)));
        QTest::keyClick(window, Qt::Key_Space);
        QVERIFY(spinUntil([&] {
            const auto& chosen = screens.fixture->container().notifier(unavailabilityControllerProvider)->state().replacements;
            return chosen.size() == 1 && chosen.first().second.id == std::optional<QString>(u"78"_s);
        }));
    }

private:
    std::shared_ptr<test::CaptureSink> m_logs;
};

#include "tst_scheduling_keyboard.moc"

} // namespace QL_FILE_SCOPE

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    QL_FILE_SCOPE::TestSchedulingKeyboard test;
    return QTest::qExec(&test, argc, argv);
}
