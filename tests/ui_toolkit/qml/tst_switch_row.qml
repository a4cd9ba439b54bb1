import QtQuick
import QtTest
import Quillorane.UiToolkit
import Quillorane.TestSupport

// The switch row's analytics: the journal holds what reached the analytics back-end through the real
// facade, and the row's change action notes itself there, so the order of the two shows.
Item {
    id: page
    width: 600
    height: 600

    Component {
        id: switchRow
        QLSwitchListRow {
            width: 400
            changeAction: function (v) { AnalyticsJournal.note("change " + v) }
        }
    }

    TestCase {
        name: "SwitchRowAnalytics"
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

        function init() {
            AnalyticsJournal.clear()
        }

        function work(row, how) {
            const toggle = findNamed(row, "switch")
            if (how === "switch") {
                mouseClick(toggle)
            } else if (how === "title") {
                mouseClick(row, 30, row.height / 2)
            } else if (how === "enforcement text") {
                const text = findNamed(row, "enforcedText")
                mouseClick(text, 5, text.height / 2)
            } else {
                toggle.forceActiveFocus()
                keyClick(Qt.Key_Space)
            }
        }

        // The thumb sits at the end when on and at the start when off: the right and the left, the
        // other way round in a mirrored layout.
        function test_thumbFollowsTheReadingDirection_data() {
            return [
                { tag: "left to right, on", mirrored: false, value: true, atRight: true },
                { tag: "left to right, off", mirrored: false, value: false, atRight: false },
                { tag: "right to left, on", mirrored: true, value: true, atRight: false },
                { tag: "right to left, off", mirrored: true, value: false, atRight: true },
            ]
        }
        function test_thumbFollowsTheReadingDirection(data) {
            const row = createTemporaryObject(switchRow, page, { title: "Location sharing", value: data.value })
            row.LayoutMirroring.enabled = data.mirrored
            row.LayoutMirroring.childrenInherit = true
            const track = findNamed(row, "switchTrack")
            const thumb = findNamed(row, "switchThumb")
            const middle = thumb.x + thumb.width / 2
            compare(middle > track.width / 2, data.atRight,
                    "thumb centre " + middle + " of " + track.width)
            // The switch itself goes to the row's other end.
            const toggle = findNamed(row, "switch")
            const left = toggle.mapToItem(row, 0, 0).x
            compare(left < row.width / 2, data.mirrored)
        }

        function test_switchColoursFollowTheSwitchTheme_data() {
            let rows = []
            for (const mode of ["light", "dark"]) {
                rows.push({ tag: mode + ", selected", mode: mode, value: true, enforced: false,
                            states: QLState.Selected })
                rows.push({ tag: mode + ", unselected", mode: mode, value: false, enforced: false, states: 0 })
                rows.push({ tag: mode + ", disabled", mode: mode, value: false, enforced: true,
                            states: QLState.Disabled })
                rows.push({ tag: mode + ", disabled and selected", mode: mode, value: true, enforced: true,
                            states: QLState.Disabled | QLState.Selected })
            }
            return rows
        }
        function test_switchColoursFollowTheSwitchTheme(data) {
            QLTheme.setThemeMode(data.mode)
            try {
                compare(QLTheme.dark, data.mode === "dark")
                const row = createTemporaryObject(switchRow, page, {
                    title: "Location sharing", value: data.value, enforced: data.enforced
                })
                const theme = QLTheme.theme
                compare(findNamed(row, "switchThumb").color, theme.color("switch", "thumb", data.states))
                compare(findNamed(row, "switchTrack").color, theme.color("switch", "track", data.states))
                const outline = theme.color("switch", "trackOutline", data.states)
                if (outline.valid)
                    compare(findNamed(row, "switchTrack").border.color, outline)
            } finally {
                QLTheme.setThemeMode("light")
            }
        }

        function test_themeValuesOfTheSwitch() {
            // The light theme's own table: the unselected thumb is the primary colour on a faint
            // primary track, the disabled and selected track is 0xFFE5E8EF.
            QLTheme.setThemeMode("light")
            const theme = QLTheme.theme
            compare(theme.color("switch", "thumb", 0), "#1d64e8")
            compare(theme.color("switch", "track", QLState.Disabled | QLState.Selected), "#e5e8ef")
            compare(theme.color("switch", "track", QLState.Disabled), "#ffffff")
        }

        function test_enforcedRowLogsNothingAndKeepsItsValue_data() {
            return [
                { tag: "switch on, tap on the switch", value: true, how: "switch" },
                { tag: "switch off, tap on the switch", value: false, how: "switch" },
                { tag: "tap on the title", value: true, how: "title" },
                { tag: "tap on the enforcement text", value: false, how: "enforcement text" },
                { tag: "space key", value: false, how: "key" }
            ]
        }
        function test_enforcedRowLogsNothingAndKeepsItsValue(data) {
            const row = createTemporaryObject(switchRow, page, {
                title: "Location sharing", value: data.value, enforced: true
            })
            work(row, data.how)
            wait(0) // anything posted by the tap has run
            compare(AnalyticsJournal.entries(), [])
            compare(row.value, data.value)
            compare(findNamed(row, "switch").checked, data.value)
        }

        function test_rowLogsItsEventOnceBeforeTheChange_data() {
            return [
                { tag: "tap on the switch", title: "Location sharing", value: false, how: "switch",
                  event: "Location_sharing" },
                { tag: "tap on the title", title: "Location sharing", value: true, how: "title",
                  event: "Location_sharing" },
                { tag: "space key", title: "Location sharing", value: false, how: "key",
                  event: "Location_sharing" },
                { tag: "title cleaned to an event name", title: "Share location (beta)", value: false,
                  how: "switch", event: "Share_location__beta_" },
                { tag: "title with a reserved prefix", title: "google sync", value: true, how: "title",
                  event: "QLgoogle_sync" }
            ]
        }
        function test_rowLogsItsEventOnceBeforeTheChange(data) {
            const row = createTemporaryObject(switchRow, page, { title: data.title, value: data.value })
            work(row, data.how)
            wait(0)
            compare(AnalyticsJournal.entries(), ["event " + data.event, "change " + !data.value])
        }

        function test_rowThatIsNoLongerEnforcedReactsAgain() {
            const row = createTemporaryObject(switchRow, page, {
                title: "Location sharing", value: false, enforced: true
            })
            work(row, "switch")
            compare(AnalyticsJournal.entries(), [])
            row.enforced = false
            work(row, "switch")
            compare(AnalyticsJournal.entries(), ["event Location_sharing", "change true"])
            row.enforced = true
            work(row, "title")
            compare(AnalyticsJournal.entries(), ["event Location_sharing", "change true"])
        }
    }
}
