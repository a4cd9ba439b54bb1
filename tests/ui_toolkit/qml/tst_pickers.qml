import QtQuick
import QtTest
import Quillorane.TestSupport
import Quillorane.UiToolkit

// The date, month and time pickers in the member's locale: weekdays under their header, the first day
// of the week, Haitian Creole names from the app's own tables, and the time dial.
Item {
    id: page
    width: 900
    height: 800

    Component {
        id: datePicker
        QLDatePickerDialog {
            firstDate: new Date(2024, 0, 1)
            lastDate: new Date(2025, 11, 31)
            selectedDate: new Date(2024, 4, 20)
        }
    }

    Component {
        id: monthPicker
        QLMonthPicker {
            firstDate: new Date(2024, 0, 1)
            lastDate: new Date(2025, 11, 31)
            selectedDate: new Date(2024, 4, 1)
        }
    }

    Component {
        id: timePicker
        QLTimePickerDialog { hour: 9; minute: 5 }
    }

    TestCase {
        name: "Pickers"
        when: windowShown

        function findNamed(item, name) {
            if (!item)
                return null
            if (item.objectName === name)
                return item
            for (let i = 0; i < item.children.length; ++i) {
                const found = findNamed(item.children[i], name)
                if (found)
                    return found
            }
            return null
        }

        function openPicker(component, properties) {
            const picker = createTemporaryObject(component, page, properties)
            picker.open()
            tryCompare(picker, "opened", true, TestPatience.ms)
            waitForRendering(picker.contentItem)
            return picker
        }

        // The column (0 to 6) of a day cell and the text of the header above it.
        function columnOf(picker, day) {
            const grid = findNamed(picker.contentItem, "dayGrid")
            const cell = findNamed(grid, "day" + day)
            verify(cell, "day " + day)
            const header = findNamed(grid, "weekday0")
            return Math.round((cell.x - header.x) / (header.width + grid.spacing))
        }

        function test_weekdaysStandUnderTheirHeader_data() {
            return [
                { tag: "en_US: Sunday first", locale: "en_US", header: ["S", "M", "T", "W", "T", "F", "S"], column: 3 },
                { tag: "de: Monday first", locale: "de", header: ["M", "D", "M", "D", "F", "S", "S"], column: 2 },
                { tag: "ht: Monday first, ht names", locale: "ht", header: ["L", "M", "M", "J", "V", "S", "D"], column: 2 },
            ]
        }
        function test_weekdaysStandUnderTheirHeader(data) {
            const picker = openPicker(datePicker, { pickerLocale: data.locale })
            let header = []
            for (let i = 0; i < 7; ++i) {
                const cell = findNamed(picker.contentItem, "weekday" + i)
                verify(cell.visible)
                header.push(cell.text)
            }
            compare(header, data.header)
            // The 1st of May 2024 is a Wednesday.
            compare(columnOf(picker, 1), data.column)
            // The days run on through the week: the 5th is four columns on, in the next row when wrapped.
            compare(columnOf(picker, 5), (data.column + 4) % 7)
        }

        function test_everyMonthStartsInItsWeekdayColumn() {
            const picker = openPicker(datePicker, { pickerLocale: "en_US" })
            for (let month = 0; month < 12; ++month) {
                picker.shownYear = 2024
                picker.shownMonth = month
                waitForRendering(picker.contentItem)
                compare(columnOf(picker, 1), new Date(2024, month, 1).getDay(), "month " + month)
            }
        }

        function test_haitianCreoleNames() {
            const picker = openPicker(datePicker, { pickerLocale: "ht" })
            compare(findNamed(picker.contentItem, "datePicker").title, "me 2024")
            const months = openPicker(monthPicker, { pickerLocale: "ht" })
            const names = []
            for (let i = 0; i < 12; ++i)
                names.push(findNamed(findNamed(months.contentItem, "month" + i), "monthName").text)
            compare(names, ["jan.", "fev.", "mas", "avr.", "me", "jen", "jiy.", "out", "sep.", "okt.", "nov.", "des."])
        }

        function test_dialSetsTheHourThenTheMinute() {
            const picker = openPicker(timePicker, { pickerLocale: "en_US" })
            let accepted = null
            picker.accepted.connect(function (h, m) { accepted = [h, m] })
            verify(findNamed(picker.contentItem, "dayPeriod").visible)
            compare(findNamed(picker.contentItem, "hourBox").text, "9")
            compare(findNamed(picker.contentItem, "minuteBox").text, "05")
            const dial = findNamed(picker.contentItem, "dial")
            const c = dial.width / 2
            // Three o'clock, on the numbers' ring.
            mouseClick(dial, c + dial.outerRadius, c)
            compare(picker.hour, 3)
            compare(picker.dialMode, "minute")
            // Half past: the bottom of the dial.
            mouseClick(dial, c, c + dial.outerRadius)
            compare(picker.minute, 30)
            mouseClick(findNamed(picker.contentItem, "pmButton"))
            compare(picker.hour, 15)
            mouseClick(findNamed(picker.contentItem, "okButton"))
            compare(accepted, [15, 30])
        }

        function test_twentyFourHourDialHasTwoRings() {
            const picker = openPicker(timePicker, { pickerLocale: "de" })
            verify(!findNamed(picker.contentItem, "dayPeriod").visible)
            compare(findNamed(picker.contentItem, "hourBox").text, "09")
            verify(findNamed(picker.contentItem, "dialLabel23"))
            const dial = findNamed(picker.contentItem, "dial")
            const c = dial.width / 2
            // The inner ring at nine o'clock is 21.
            mouseClick(dial, c - dial.innerRadius, c)
            compare(picker.hour, 21)
        }

        function test_typedTime() {
            const picker = openPicker(timePicker, { pickerLocale: "de" })
            let accepted = null
            picker.accepted.connect(function (h, m) { accepted = [h, m] })
            mouseClick(findNamed(picker.contentItem, "modeButton"))
            verify(picker.inputMode)
            const hour = findNamed(picker.contentItem, "hourInput")
            const minute = findNamed(picker.contentItem, "minuteInput")
            hour.text = "17"
            minute.text = "45"
            mouseClick(findNamed(picker.contentItem, "okButton"))
            compare(accepted, [17, 45])
        }
    }
}
