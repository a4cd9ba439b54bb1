import QtQuick
import QtTest
import Quillorane.TestSupport
import Quillorane.UiToolkit

Item {
    id: page
    width: 600
    height: 600

    Component { id: switchRow; QLSwitchListRow { title: "Location sharing"; width: 400 } }
    Component { id: radioRow; QLRadioListRow { title: "Option"; width: 300 } }
    Component { id: searchBar; QLSearchBar { width: 300 } }
    Component { id: dateField; QLDateField { pattern: "d/M/y"; firstDate: new Date(2024, 0, 1); lastDate: new Date(2025, 11, 31); initialDate: new Date(2024, 5, 1); label: "Start" } }
    Component { id: timeField; QLTimeField { initialHour: 9; initialMinute: 5; label: "At" } }
    Component {
        id: bannerOfThree
        BannerWidget {
            width: 300
            bannerHeight: 120
            pages: [Component { Rectangle { color: "red" } }, Component { Rectangle { color: "green" } },
                    Component { Rectangle { color: "blue" } }]
        }
    }
    Component {
        id: bannerOfOne
        BannerWidget { width: 300; bannerHeight: 120; pages: [Component { Rectangle { color: "red" } }] }
    }
    Component { id: emptyBanner; BannerWidget { width: 300; bannerHeight: 120 } }

    TestCase {
        name: "Rows"
        when: windowShown

        function findNamed(item, name) {
            if (item.objectName === name)
                return item
            for (let i = 0; i < item.children.length; ++i) {
                const found = findNamed(item.children[i], name)
                if (found)
                    return found
            }
            return null
        }

        function test_enforcedSwitchSaysSoAndDoesNotReact() {
            let changes = []
            const row = createTemporaryObject(switchRow, page, {
                enforced: true, value: true, changeAction: function (v) { changes.push(v) }
            })
            const text = findNamed(row, "enforcedText")
            verify(text.visible)
            compare(text.text, "This setting has been enforced by your organization.")
            const toggle = findNamed(row, "switch")
            mouseClick(toggle)
            mouseClick(row, 30, row.height / 2)
            compare(changes.length, 0)
            verify(toggle.checked)
        }

        function test_switchReportsTheNewValueAndFollowsItsInput() {
            let changes = []
            const row = createTemporaryObject(switchRow, page, {
                value: false, changeAction: function (v) { changes.push(v) }
            })
            verify(!findNamed(row, "enforcedText").visible)
            const toggle = findNamed(row, "switch")
            mouseClick(toggle)
            compare(changes, [true])
            // The switch shows the caller's value until the caller changes it.
            verify(!toggle.checked)
            row.value = true
            verify(toggle.checked)
            // A tap on the title works the switch as well, once.
            mouseClick(row, 30, row.height / 2)
            compare(changes, [true, false])
            mouseClick(toggle)
            compare(changes, [true, false, false])
        }

        function test_selectedRadioRowIgnoresTaps() {
            let changes = []
            const row = createTemporaryObject(radioRow, page, {
                value: "a", groupValue: "a", changeAction: function (v) { changes.push(v) }
            })
            mouseClick(row, row.width - 10, row.height / 2)
            mouseClick(row, 30, row.height / 2)
            compare(changes.length, 0)
            row.groupValue = "b"
            mouseClick(row, row.width - 10, row.height / 2)
            compare(changes, ["a"])
        }

        function test_searchBarDefaultsToTheLocalisedHint() {
            let texts = []
            const bar = createTemporaryObject(searchBar, page, { changeAction: function (t) { texts.push(t) } })
            const input = findNamed(bar, "searchInput")
            compare(input.placeholderText, "Search")
            input.forceActiveFocus()
            verify(input.activeFocus)
            keyClick(Qt.Key_A)
            keyClick(Qt.Key_B)
            compare(texts, ["a", "ab"])
            keyClick(Qt.Key_Return)
            verify(!input.activeFocus)
            bar.hintText = "Find a contact"
            compare(input.placeholderText, "Find a contact")
        }

        function test_searchBarTakesTheInputDecorationTheme() {
            const bar = createTemporaryObject(searchBar, page)
            const border = findNamed(bar, "searchBorder")
            const theme = QLTheme.theme
            compare(border.radius, theme.value("inputDecoration", "radius"))
            compare(border.color, theme.color("inputDecoration", "border", 0))
            compare(border.fillColor, theme.color("inputDecoration", "fill", 0))
            const input = findNamed(bar, "searchInput")
            compare(input.placeholderTextColor, theme.color("inputDecoration", "hint", 0))
            input.forceActiveFocus()
            compare(border.color, theme.color("inputDecoration", "border", QLState.Focused))
            bar.enabled = false
            compare(border.fillColor, theme.color("inputDecoration", "fill", QLState.Disabled))
            compare(border.color, theme.color("inputDecoration", "border", QLState.Disabled))
        }

        function test_dateFieldTypesDigitsAndReportsOnLeaving() {
            let dates = []
            const field = createTemporaryObject(dateField, page, { changeAction: function (d) { dates.push(d) } })
            const input = findNamed(field, "input")
            compare(input.text, "01-06-2024")
            input.forceActiveFocus()
            input.selectAll()
            keyClick(Qt.Key_Backspace)
            for (const k of [Qt.Key_3, Qt.Key_1, Qt.Key_0, Qt.Key_2, Qt.Key_2, Qt.Key_0, Qt.Key_2, Qt.Key_4])
                keyClick(k)
            compare(input.text, "31-02-2024")
            keyClick(Qt.Key_X)
            compare(input.text, "31-02-2024")
            input.focus = false
            compare(dates.length, 1)
            compare(dates[0].getMonth(), 2)
            compare(dates[0].getDate(), 2)
            compare(input.text, "02-03-2024")
        }

        // Pickers live in the window's overlay, outside the test page.
        function findPicker(name) {
            return findNamed(page.Window.window.contentItem, name)
        }

        function test_datePickerOpensFromItsButtonOrAReadOnlyFieldWithout_data() {
            return [
                { tag: "calendar button", readOnly: false, button: true, tapButton: true, opens: true },
                { tag: "tap on an editable field", readOnly: false, button: false, tapButton: false, opens: false },
                { tag: "tap on a read-only field with a button", readOnly: true, button: true, tapButton: false, opens: false },
                { tag: "tap on a read-only field without a button", readOnly: true, button: false, tapButton: false, opens: true }
            ]
        }
        function test_datePickerOpensFromItsButtonOrAReadOnlyFieldWithout(data) {
            let dates = []
            const field = createTemporaryObject(dateField, page, {
                readOnly: data.readOnly, showCalendarButton: data.button, locale: "en_US",
                initialDate: new Date(2023, 4, 3), changeAction: function (d) { dates.push(d) }
            })
            compare(findNamed(field, "fieldButton").visible, data.button)
            if (data.tapButton)
                mouseClick(findNamed(field, "fieldButton"))
            else
                mouseClick(findNamed(field, "input"))
            if (!data.opens) {
                wait(0)
                compare(findPicker("datePicker"), null)
                return
            }
            tryVerify(function () { return findPicker("datePicker") !== null }, TestPatience.ms)
            const picker = findPicker("datePicker")
            // It starts at the initial date clamped into the range, not at the typed digits.
            compare(picker.title, "January 2024")
            // Dismissed: nothing changes.
            keyClick(Qt.Key_Escape)
            tryVerify(function () { return findPicker("datePicker") === null }, TestPatience.ms)
            compare(dates.length, 0)
            compare(findNamed(field, "input").text, "03-05-2023")
        }

        function test_timePickerOpensFromTheClockButtonOnly() {
            const field = createTemporaryObject(timeField, page)
            compare(findNamed(field, "input").text, "09:05")
            mouseClick(findNamed(field, "input"))
            wait(0)
            compare(findPicker("timePicker"), null)
            mouseClick(findNamed(field, "fieldButton"))
            verify(findPicker("timePicker") !== null)
            keyClick(Qt.Key_Escape)
            tryVerify(function () { return findPicker("timePicker") === null }, TestPatience.ms)
        }

        function test_bannerWrapsAroundAndHidesDotsForOnePage() {
            const three = createTemporaryObject(bannerOfThree, page)
            compare(three.currentIndex, 0)
            verify(findNamed(three, "bannerDot2").visible)
            const view = findNamed(three, "bannerView")
            view.decrementCurrentIndex()
            tryCompare(three, "currentIndex", 2, TestPatience.ms)
            mouseClick(findNamed(three, "bannerDot1"))
            compare(three.currentIndex, 1)

            const one = createTemporaryObject(bannerOfOne, page)
            verify(one.visible)
            const dot = findNamed(one, "bannerDot0")
            verify(dot === null || !dot.parent.visible)
            findNamed(one, "bannerView").incrementCurrentIndex()
            compare(one.currentIndex, 0)

            const none = createTemporaryObject(emptyBanner, page)
            verify(!none.visible)
            compare(findNamed(none, "bannerView").count, 0)
        }
    }
}
