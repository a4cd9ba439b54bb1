import QtQuick
import QtTest
import Quillorane.TestSupport
import Quillorane.UiToolkit

// The toolkit's date field and pickers keep the day in the zone the test runs in (TZ set before it
// starts: west and east of Greenwich, and where a day begins at 01:00). A day from C++ arrives as a
// Date at midnight UTC; one made in QML at a local midnight: both read as the same day.
Item {
    id: page
    width: 900
    height: 800

    // Stands in for a page's C++ state: the day it holds goes into the field, the field's answer back.
    property date held: QLDays.date(2026, 12, 19)
    property var answers: []

    Component {
        id: dateField
        QLDateField {
            pattern: "M/d/y"
            firstDate: QLDays.date(2021, 1, 1)
            lastDate: QLDays.date(2031, 12, 31)
            initialDate: page.held
            label: "Date"
            changeAction: function (d) {
                page.answers.push(QLDays.iso(d))
                page.held = d
            }
        }
    }

    Component {
        id: datePicker
        QLDatePickerDialog {
            firstDate: QLDays.date(2021, 1, 1)
            lastDate: QLDays.date(2031, 12, 31)
        }
    }

    TestCase {
        name: "DateDays"
        when: windowShown

        function findNamed(item, name) {
            if (!item)
                return null
            if (item.objectName === name)
                return item
            const children = item.children || []
            for (let i = 0; i < children.length; ++i) {
                const found = findNamed(children[i], name)
                if (found)
                    return found
            }
            return null
        }

        function overlayNamed(name) { return findNamed(page.Window.window.contentItem, name) }

        function init() {
            page.held = QLDays.date(2026, 12, 19)
            page.answers = []
        }

        function test_days_data() {
            return [
                { tag: "UTC midnight, as from C++", value: new Date(Date.UTC(2026, 11, 20)), iso: "2026-12-20" },
                { tag: "local midnight, as made in QML", value: new Date(2026, 11, 20), iso: "2026-12-20" },
                { tag: "made by QLDays", value: QLDays.date(2026, 12, 20), iso: "2026-12-20" },
                { tag: "first of a month", value: QLDays.date(2026, 3, 1), iso: "2026-03-01" },
                { tag: "month 13 carries over", value: QLDays.date(2026, 13, 1), iso: "2027-01-01" },
                { tag: "day 0 is the day before", value: QLDays.date(2026, 3, 0), iso: "2026-02-28" },
                { tag: "Santiago's day that begins at 01:00", value: QLDays.date(2026, 9, 6), iso: "2026-09-06" },
            ]
        }
        function test_days(data) {
            compare(QLDays.iso(data.value), data.iso)
            const parts = data.iso.split("-")
            compare(QLDays.year(data.value), Number(parts[0]))
            compare(QLDays.month(data.value), Number(parts[1]))
            compare(QLDays.dayOfMonth(data.value), Number(parts[2]))
        }

        // The day picked is the day the field shows and hands over; focus moving out hands the same day
        // again, never the day before.
        function test_pickedDayStays() {
            const field = createTemporaryObject(dateField, page)
            compare(field.field.text, "12-19-2026")
            field.openDatePicker()
            tryVerify(function () { return overlayNamed("dayGrid") !== null }, TestPatience.ms)
            const grid = overlayNamed("dayGrid")
            waitForRendering(grid)
            verify(findNamed(grid, "day19").chosen)
            mouseClick(findNamed(grid, "day20"))
            mouseClick(overlayNamed("pickerOk"))
            tryVerify(function () { return overlayNamed("dayGrid") === null }, TestPatience.ms)
            compare(page.answers, ["2026-12-20"])
            compare(field.field.text, "12-20-2026")
            for (let i = 0; i < 3; ++i) {
                field.field.forceActiveFocus()
                page.forceActiveFocus()
            }
            compare(page.answers, ["2026-12-20", "2026-12-20", "2026-12-20", "2026-12-20"])
            compare(field.field.text, "12-20-2026")
            compare(QLDays.iso(page.held), "2026-12-20")
        }

        // The picker lays out every day of a month once, also the month where a day begins at 01:00,
        // and the arrow keys move the chosen day.
        function test_pickerMonths_data() {
            return [
                { tag: "September 2026", year: 2026, month: 9, days: 30 },
                { tag: "March 2026", year: 2026, month: 3, days: 31 },
                { tag: "April 2026", year: 2026, month: 4, days: 30 },
                { tag: "November 2026", year: 2026, month: 11, days: 30 },
            ]
        }
        function test_pickerMonths(data) {
            const picker = createTemporaryObject(datePicker, page, { selectedDate: QLDays.date(data.year, data.month, 1) })
            picker.open()
            tryCompare(picker, "opened", true, TestPatience.ms)
            const grid = findNamed(picker.contentItem, "dayGrid")
            for (let d = 1; d <= data.days; ++d) {
                const cell = findNamed(grid, "day" + d)
                verify(cell, "day " + d)
                compare(QLDays.dayOfMonth(cell.day), d)
            }
            verify(findNamed(grid, "day" + (data.days + 1)) === null)
            verify(findNamed(grid, "day1").chosen)
            keyClick(Qt.Key_Right)
            compare(QLDays.iso(picker.selectedDate), QLDays.iso(QLDays.date(data.year, data.month, 2)))
            keyClick(Qt.Key_Down)
            compare(QLDays.iso(picker.selectedDate), QLDays.iso(QLDays.date(data.year, data.month, 9)))
            keyClick(Qt.Key_Up)
            keyClick(Qt.Key_Up)
            compare(QLDays.iso(picker.selectedDate), QLDays.iso(QLDays.date(data.year, data.month, -5)))
            compare(picker.shownMonth, QLDays.month(QLDays.date(data.year, data.month, -5)) - 1)
        }

        // The month picker opens on the month of a first day handed over from C++ (midnight UTC), and
        // answers the first of the month chosen.
        function test_monthPickerOnTheFirst() {
            let chosen = undefined
            QLDialogs.showQlMonthPicker(page, QLDays.date(2021, 1, 1), new Date(Date.UTC(2026, 2, 1)), QLDays.date(2031, 12, 31))
                .then(function (d) { chosen = d })
            tryVerify(function () { return overlayNamed("month2") !== null }, TestPatience.ms)
            const march = overlayNamed("month2")
            waitForRendering(march)
            verify(march.chosen)
            verify(!overlayNamed("month1").chosen)
            mouseClick(overlayNamed("month9"))
            tryVerify(function () { return chosen !== undefined }, TestPatience.ms)
            compare(QLDays.iso(chosen), "2026-10-01")
        }
    }
}
