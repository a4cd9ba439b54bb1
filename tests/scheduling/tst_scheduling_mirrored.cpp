// The scheduling pages in Arabic, mirrored from the page's root: no text drawn over another, Latin
// names and titles starting at the right edge, and the calendar page's menu inside the window and in
// the dark theme's colours. Built a second time for a display, it writes PNGs of the mirrored pages:
// build/<preset>/tests/scheduling/scheduling-rtl-<page>-<width>.png.
#include "scheduling_screens.h"

namespace QL_FILE_SCOPE {

namespace {

/// Whether a text item's painted line ends at its own right edge (within 2 pixels): where a mirrored
/// page starts a line.
bool startsAtRight(QQuickItem* text)
{
    const QRectF painted = test::paintedTextRect(text);
    const QRectF box = text->mapRectToScene(QRectF(0, 0, text->width(), text->height()));
    return painted.width() > 0 && painted.width() < box.width() - 4 && qAbs(painted.right() - box.right()) <= 2;
}

/// Arabic for the window, undone when the test ends.
struct InArabic {
    explicit InArabic(SchedulingScreens& screens) : m_screens(screens)
    {
        screens.theme.language.switchLocale(LocaleId::parse(u"ar"_s));
    }
    ~InArabic() { m_screens.theme.language.switchLocale(std::nullopt); }
    SchedulingScreens& m_screens;
};

const QString kMirrored = u"LayoutMirroring.enabled: true; LayoutMirroring.childrenInherit: true"_s;

} // namespace

class TestSchedulingMirrored : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_logs = test::captureLogs();
        QLocale::setDefault(QLocale(u"en_US"_s));
    }

    // In Arabic, mirrored from the page's root, at 440 and 1280 wide: no text of the calendar page,
    // the unavailability list, the editor or the replacement search is drawn over another; the
    // calendar page's menu opens inside the window.
    void rightToLeft_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<int>("width");
        for (const int width : {440, 1280}) {
            for (const char* page : {"CalendarPage", "ManageUnavailabilityPage", "MakeUnavailabilityPage", "ReplacementsPage"})
                QTest::addRow("%s %d", page, width) << QString::fromLatin1(page) << width;
        }
    }
    void rightToLeft()
    {
        QFETCH(QString, page);
        QFETCH(int, width);
        SchedulingScreens screens;
        InArabic arabic(screens);
        screens.fixture->watch(unavailabilityControllerProvider);
        QString properties = kMirrored;
        if (page == u"ReplacementsPage"_s)
            properties += u"; text: \"7\"; flag: false"_s;
        QVERIFY(screens.show(page, width, 800, properties));
        if (page == u"CalendarPage"_s) {
            QVERIFY(screens.loadMonth());
            screens.tap(screens.item(u"day-2025-3-10"_s));
            QVERIFY(spinUntil([&] { return screens.items(u"eventItem"_s).size() >= 2; }));
            QVERIFY(screens.listLandedOn(QDate(2025, 3, 10)));
        } else if (page == u"ManageUnavailabilityPage"_s) {
            QVERIFY(spinUntil([&] { return !screens.items(u"entryMenuButton"_s).isEmpty(); }));
        } else if (page == u"MakeUnavailabilityPage"_s) {
            auto editor = screens.fixture->container().notifier(unavailabilityControllerProvider);
            editor->updateCalendarVisbility(12, true);
            editor->updateRepeats({.updateFrequency = RepeatsFrequency::weekly});
        } else {
            QVERIFY(spinUntil([&] { return screens.items(u"contactRow"_s).size() == 2; }));
        }
        screens.settle();
        const QStringList overlaps = test::overlappingTexts(screens.window->contentItem());
        QVERIFY2(overlaps.isEmpty(), qPrintable(overlaps.join(u"; "_s)));
        screens.savePicture(u"rtl-"_s + page + u'-' + QString::number(width));

        if (page == u"CalendarPage"_s) {
            // The page's title stands at the right, its back arrow too.
            const QRectF title = test::paintedTextRect(screens.item(u"monthTitle"_s));
            QVERIFY(title.center().x() > width / 2.0);
            screens.tap(screens.item(u"scheduleMenuButton"_s));
            QQuickItem* entry = nullptr;
            QVERIFY(spinUntil([&] {
                entry = screens.overlay() ? test::firstNamed(screens.overlay(), u"manageUnavailabilityItem"_s) : nullptr;
                return entry && entry->isVisible() && entry->width() > 0;
            }));
            QVERIFY(spinUntil([&] { return test::popupOpened(entry); })); // the menu's opening transition
            const QRectF at = entry->mapRectToScene(QRectF(0, 0, entry->width(), entry->height()));
            QVERIFY2(at.left() >= 0 && at.right() <= width && at.bottom() <= 800,
                     qPrintable(u"menu item at %1..%2"_s.arg(at.left()).arg(at.right())));
            screens.savePicture(u"rtl-menu-"_s + QString::number(width));
        }
    }

    // Latin names start at the right edge of a mirrored page: the calendar names of the unavailability
    // list and of the calendar choice, the event's lines, and every line of the Details sheet.
    void latinTextStartsAtTheRight()
    {
#ifdef QL_SCHEDULING_PICTURES
        QSKIP("Checked offscreen");
#endif
        SchedulingScreens screens;
        InArabic arabic(screens);
        screens.fixture->watch(unavailabilityControllerProvider);
        // Mirrored as the program mirrors its window: from the root item, sheets and menus included.
        QVERIFY(screens.show(u"ManageUnavailabilityPage"_s, 480, 800));
        QVERIFY(test::mirrorLikeTheProgram(*screens.engine, *screens.window));
        QVERIFY(spinUntil([&] { return !screens.items(u"entryCalendar"_s).isEmpty(); }));
        screens.settle();
        for (const char* name : {"entryCalendar", "entryReplacement"}) {
            for (QQuickItem* line : screens.items(QString::fromLatin1(name)))
                QVERIFY2(startsAtRight(line),
                         qPrintable(QString::fromLatin1(name) + u": "_s + line->property("text").toString()));
        }

        QVERIFY(screens.show(u"CalendarPage"_s, 480, 800));
        QVERIFY(test::mirrorLikeTheProgram(*screens.engine, *screens.window));
        QVERIFY(screens.loadMonth());
        screens.tap(screens.item(u"day-2025-3-10"_s));
        QQuickItem* event = nullptr;
        QVERIFY(spinUntil([&] {
            for (QQuickItem* item : screens.items(u"eventItem"_s))
                if (item->isVisible()
                    && test::firstNamed(item, u"eventTitle"_s)->property("text").toString().contains(u"Ann Lee"_s))
                    event = item;
            return event != nullptr;
        }));
        QVERIFY(screens.listLandedOn(QDate(2025, 3, 10)));
        screens.settle();
        QVERIFY(startsAtRight(test::firstNamed(event, u"eventCalendar"_s)));
        screens.tap(event);
        QQuickItem* sheet = nullptr;
        QVERIFY(spinUntil([&] {
            sheet = screens.overlay() ? test::firstNamed(screens.overlay(), u"detailsCalendar"_s) : nullptr;
            return sheet && sheet->isVisible() && sheet->width() > 0;
        }));
        QVERIFY(spinUntil([&] { return test::popupOpened(sheet); }));
        for (const char* name : {"detailsFirstLine", "detailsCalendar", "detailsOrganization"}) {
            QQuickItem* line = test::firstNamed(screens.overlay(), QString::fromLatin1(name));
            QVERIFY2(line && startsAtRight(line), name);
        }
        QQuickItem* title = test::firstNamed(screens.overlay(), u"detailsTitle"_s);
        QVERIFY(title);
        const QRectF painted = test::paintedTextRect(title);
        const QRectF box = title->mapRectToScene(QRectF(0, 0, title->width(), title->height()));
        QVERIFY2(qAbs(painted.center().x() - box.center().x()) <= 2 || qAbs(painted.right() - box.right()) <= 2,
                 qPrintable(title->property("text").toString()));
    }

    // The calendar page's menu in the dark theme: a dark surface with light text.
    void menuFollowsTheDarkTheme()
    {
#ifdef QL_SCHEDULING_PICTURES
        QSKIP("Checked offscreen");
#endif
        SchedulingScreens screens;
        screens.theme.theme.setThemeMode(u"dark"_s);
        QVERIFY(screens.show(u"CalendarPage"_s, 480, 800));
        QVERIFY(screens.loadMonth());
        screens.tap(screens.item(u"scheduleMenuButton"_s));
        QQuickItem* entry = nullptr;
        QVERIFY(spinUntil([&] {
            entry = screens.overlay() ? test::firstNamed(screens.overlay(), u"manageUnavailabilityItem"_s) : nullptr;
            return entry && entry->isVisible() && entry->width() > 0;
        }));
        QObject* menu = entry->property("menu").value<QObject*>();
        QVERIFY(menu);
        auto* background = menu->property("background").value<QQuickItem*>();
        QVERIFY(background);
        const QColor surface = background->property("color").value<QColor>();
        const QColor text = entry->property("contentItem").value<QQuickItem*>()->property("color").value<QColor>();
        QVERIFY2(surface.lightnessF() < 0.3, qPrintable(surface.name()));
        QVERIFY2(text.lightnessF() > 0.7, qPrintable(text.name()));
    }

private:
    std::shared_ptr<test::CaptureSink> m_logs;
};

#include "tst_scheduling_mirrored.moc"

} // namespace QL_FILE_SCOPE

QL_SCHEDULING_SCREENS_MAIN(QL_FILE_SCOPE::TestSchedulingMirrored)
