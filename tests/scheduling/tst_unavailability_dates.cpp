// The editor's date fields keep the day the member chose, in the zone the program runs in: picked in
// the calendar or typed, through focus moving in and out of the field, and in the body sent. The program
// runs once per zone (TZ set before it starts: JavaScript reads the zone once), west and east of
// Greenwich and where the clocks change at midnight; the days include each zone's clock changes.
#include "scheduling_screens.h"

#include "kernel/json/json.h"

namespace QL_FILE_SCOPE {

namespace {

enum class Field { start, end, endRepeat };
enum class Entry { picked, typed };

QString fieldName(Field field)
{
    switch (field) {
    case Field::start:
        return u"startDateField"_s;
    case Field::end:
        return u"endDateField"_s;
    case Field::endRepeat:
        return u"endRepeatField"_s;
    }
    return {};
}

/// The text an en_US date field shows for `day`.
QString shown(QDate day)
{
    return day.toString(u"MM-dd-yyyy"_s);
}

} // namespace

class TestUnavailabilityDates : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_logs = test::captureLogs();
        QLocale::setDefault(QLocale(u"en_US"_s));
    }

    void dateFields_data()
    {
        QTest::addColumn<Field>("field");
        QTest::addColumn<Entry>("entry");
        QTest::addColumn<QDate>("day");
        // A Sunday before Christmas; the clock changes of Los Angeles, Auckland, Santiago (at midnight:
        // that day begins at 01:00) and Berlin; a new year three days after the field's former day.
        const QList<QDate> days {QDate(2026, 12, 20), QDate(2026, 3, 8),   QDate(2026, 11, 1),
                                 QDate(2026, 4, 5),   QDate(2026, 9, 27),  QDate(2026, 9, 6),
                                 QDate(2026, 3, 29),  QDate(2026, 10, 25), QDate(2027, 1, 1)};
        const QList<QDate> some {QDate(2026, 12, 20), QDate(2026, 9, 6), QDate(2027, 1, 1)};
        for (const Entry entry : {Entry::picked, Entry::typed}) {
            const char* how = entry == Entry::picked ? "picked" : "typed";
            for (const QDate day : days)
                QTest::addRow("start, %s, %s", how, qPrintable(day.toString(Qt::ISODate))) << Field::start << entry << day;
            for (const QDate day : some) {
                QTest::addRow("end, %s, %s", how, qPrintable(day.toString(Qt::ISODate))) << Field::end << entry << day;
                QTest::addRow("end repeat, %s, %s", how, qPrintable(day.toString(Qt::ISODate)))
                    << Field::endRepeat << entry << day;
            }
        }
    }

    void dateFields()
    {
        QFETCH(Field, field);
        QFETCH(Entry, entry);
        QFETCH(QDate, day);
        SchedulingScreens screens(QDateTime(QDate(2026, 12, 10), QTime(9, 0)));
        auto& api = screens.fixture->api;
        api.on("POST", test::kApi + "/staff-substitutions", Reply::json(200, "{\"data\":[]}"));
        screens.fixture->watch(unavailabilityControllerProvider);
        auto editor = screens.fixture->container().notifier(unavailabilityControllerProvider);
        // Three days before the day: the field's former day (the month before it for the new year).
        const QDate before = day.addDays(-3);
        editor->update({.startTime = QTime(9, 0), .endTime = QTime(17, 0), .startDate = before, .endDate = before});
        editor->updateCalendarVisbility(12, true);
        if (field == Field::endRepeat)
            editor->updateRepeats({.updateFrequency = RepeatsFrequency::weekly, .updateEndRepeat = before});
        QVERIFY(screens.show(u"MakeUnavailabilityPage"_s, 480, 1000));
        screens.settle();
        QQuickItem* dateField = screens.item(fieldName(field));
        QVERIFY(dateField && dateField->isVisible());
        auto* input = dateField->property("field").value<QQuickItem*>();
        QVERIFY(input);
        QCOMPARE(input->property("text").toString(), shown(before));
        QQuickItem* elsewhere = screens.item(u"startTimeField"_s)->property("field").value<QQuickItem*>();

        if (entry == Entry::picked) {
            screens.tap(test::firstNamed(dateField, u"fieldButton"_s));
            QQuickItem* grid = nullptr;
            QVERIFY(spinUntil([&] {
                grid = screens.overlay() ? test::firstNamed(screens.overlay(), u"dayGrid"_s) : nullptr;
                return grid && grid->isVisible() && grid->width() > 0;
            }));
            QVERIFY(spinUntil([&] { return test::popupOpened(grid); })); // the dialog's opening transition
            // The calendar opens on the field's day.
            QQuickItem* former = test::firstNamed(grid, u"day"_s + QString::number(before.day()));
            QVERIFY(former && former->property("chosen").toBool());
            if (before.month() != day.month())
                screens.tap(test::firstNamed(screens.overlay(), u"nextMonth"_s));
            screens.settle();
            screens.tap(test::firstNamed(grid, u"day"_s + QString::number(day.day())));
            screens.tap(test::firstNamed(screens.overlay(), u"pickerOk"_s));
            QVERIFY(spinUntil([&] { return !test::firstNamed(screens.overlay(), u"dayGrid"_s); }));
        } else {
            screens.tap(input);
            QVERIFY(input->hasActiveFocus());
            QTest::keyClick(screens.window.get(), Qt::Key_A, Qt::ControlModifier);
            test::typeText(screens.window.get(), day.toString(u"MMddyyyy"_s));
            QCOMPARE(input->property("text").toString(), shown(day));
            QTest::keyClick(screens.window.get(), Qt::Key_Tab);
            QVERIFY(!input->hasActiveFocus());
        }
        const auto stateDay = [&] {
            const auto& state = editor->state();
            return field == Field::start ? state.startDate : field == Field::end ? state.endDate : state.repeats.endRepeat;
        };
        QCOMPARE(stateDay(), day);
        QCOMPARE(input->property("text").toString(), shown(day));

        // Focus in and out, by the pointer and by Tab: the day stays.
        for (int round = 0; round < 3; ++round) {
            screens.tap(input);
            QVERIFY(input->hasActiveFocus());
            if (round % 2 == 0)
                screens.tap(elsewhere);
            else
                QTest::keyClick(screens.window.get(), Qt::Key_Tab);
            QVERIFY(!input->hasActiveFocus());
            QCOMPARE(stateDay(), day);
            QCOMPARE(input->property("text").toString(), shown(day));
        }

        // The body sent.
        screens.tap(screens.item(u"saveButton"_s));
        QVERIFY(spinUntil(
            [&] { return !screens.fixture->requestsTo("POST", u"/api/v2/scheduling/staff-substitutions"_s).isEmpty(); }));
        // The save runs to its end (the reload it asks for included) before the page goes.
        QObject* pageState = screens.item(u"page"_s)->property("pageState").value<QObject*>();
        QVERIFY(spinUntil([&] { return !pageState->property("saving").toBool(); }));
        QTest::qWait(200);
        const auto body =
            ql::json::parse(screens.fixture->requestsTo("POST", u"/api/v2/scheduling/staff-substitutions"_s).first().body);
        const auto recurrence = body.at("data").at(0).at("recurrence");
        const auto text = [](const auto& value) { return QString::fromStdString(value.template get<std::string>()); };
        const QString from = text(recurrence.at("datesApplicable").at("from"));
        const QString to = text(recurrence.at("datesApplicable").at("to"));
        const QString start = text(recurrence.at("event").at("start"));
        const QString end = text(recurrence.at("event").at("end"));
        const QString iso = day.toString(Qt::ISODate);
        const QString beforeIso = before.toString(Qt::ISODate);
        switch (field) {
        case Field::start: // later than the end: both move to it
            QCOMPARE(from, iso);
            QCOMPARE(to, iso);
            QCOMPARE(start, iso + u"T09:00:00"_s);
            QCOMPARE(end, iso + u"T17:00:00"_s);
            break;
        case Field::end:
            QCOMPARE(from, beforeIso);
            QCOMPARE(to, iso);
            QCOMPARE(end, iso + u"T17:00:00"_s);
            break;
        case Field::endRepeat:
            QCOMPARE(from, beforeIso);
            QCOMPARE(to, iso);
            QVERIFY2(text(recurrence.at("rrule")).contains(u"UNTIL="_s + day.toString(u"yyyyMMdd"_s) + u"T000000Z"_s),
                     qPrintable(text(recurrence.at("rrule"))));
            break;
        }
    }

private:
    std::shared_ptr<test::CaptureSink> m_logs;
};

#include "tst_unavailability_dates.moc"

} // namespace QL_FILE_SCOPE

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    QL_FILE_SCOPE::TestUnavailabilityDates test;
    return QTest::qExec(&test, argc, argv);
}
