import QtQuick
import Quillorane.UiToolkit
import Quillorane.Localization

// The toolkit's date picker: one month at a time between firstDate and lastDate, laid out in weeks
// that start on the locale's first day of the week under a row of its narrow weekday names;
// `accepted(date)` when the member confirms a day. Days are read and made through QLDays only.
QLDialogPopup {
    id: root

    property date firstDate
    property date lastDate
    property date selectedDate
    // A locale name ("de", "ht"); empty for the application's.
    property string pickerLocale: ""
    // The month on show: its year and its month from 0 (January).
    property int shownYear: QLDays.year(selectedDate)
    property int shownMonth: QLDays.month(selectedDate) - 1

    readonly property string localeName: pickerLocale.length > 0 ? pickerLocale : Localization.localeName
    readonly property int firstDayOfWeek: PickerLocale.firstDayOfWeek(localeName)
    readonly property var narrowWeekdays: PickerLocale.narrowWeekdays(localeName)
    // Blank cells before the 1st of the shown month.
    readonly property int leadingBlanks: (QLDays.weekday(QLDays.date(shownYear, shownMonth + 1, 1)) - firstDayOfWeek + 7) % 7

    signal accepted(date day)

    function inRange(d) {
        const day = QLDays.serial(d)
        return day >= QLDays.serial(firstDate) && day <= QLDays.serial(lastDate)
    }
    function step(months) {
        const d = QLDays.date(shownYear, shownMonth + 1 + months, 1)
        shownYear = QLDays.year(d)
        shownMonth = QLDays.month(d) - 1
    }

    // The arrow keys move the chosen day (left and right in the reading direction, up and down by a
    // week) within the range; the month on show follows it.
    function moveBy(days) {
        const next = QLDays.addDays(selectedDate, days)
        if (!inRange(next))
            return
        selectedDate = next
        shownYear = QLDays.year(next)
        shownMonth = QLDays.month(next) - 1
    }

    contentItem: QLAlertDialog {
        objectName: "datePicker"
        Keys.onPressed: function (event) {
            const forward = LayoutMirroring.enabled ? -1 : 1
            const days = event.key === Qt.Key_Left ? -forward : event.key === Qt.Key_Right ? forward
                       : event.key === Qt.Key_Up ? -7 : event.key === Qt.Key_Down ? 7 : 0
            if (days === 0)
                return
            event.accepted = true
            root.moveBy(days)
        }
        color: QLTheme.theme.color("datePicker", "background")
        title: PickerLocale.monthYear(root.localeName, root.shownYear, root.shownMonth + 1)
        actions: [
            QLButton { objectName: "previousMonth"; kind: "text"; text: "\u2039"; onClicked: root.step(-1) },
            QLButton { objectName: "nextMonth"; kind: "text"; text: "\u203A"; onClicked: root.step(1) },
            QLButton { objectName: "pickerCancel"; kind: "text"; text: Localization.l10n.cancel; onClicked: root.close() },
            QLButton {
                objectName: "pickerOk"
                kind: "text"
                text: Localization.l10n.ok
                onClicked: { root.accepted(root.selectedDate); root.close() }
            }
        ]

        Grid {
            objectName: "dayGrid"
            columns: 7
            spacing: 4
            Repeater {
                objectName: "weekdayHeader"
                model: 7
                delegate: Text {
                    textFormat: Text.PlainText
                    required property int index
                    objectName: "weekday" + index
                    width: 40
                    height: 32
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    text: root.narrowWeekdays[(index + root.firstDayOfWeek) % 7] ?? ""
                    font: QLTheme.theme.font("bodySmall")
                    color: QLTheme.theme.textColor("bodySmall")
                }
            }
            Repeater {
                model: 42
                delegate: Rectangle {
                    required property int index
                    readonly property date day: QLDays.date(root.shownYear, root.shownMonth + 1, index - root.leadingBlanks + 1)
                    readonly property int dayNumber: QLDays.dayOfMonth(day)
                    readonly property bool inMonth: QLDays.month(day) === root.shownMonth + 1
                    readonly property bool chosen: inMonth && QLDays.sameDay(day, root.selectedDate)
                    objectName: inMonth ? "day" + dayNumber : ""
                    width: 40
                    height: 40
                    radius: 20
                    // Cells outside the month keep their place in the grid but show nothing.
                    color: chosen ? QLTheme.theme.colors.primary : "transparent"
                    opacity: inMonth ? (root.inRange(day) ? 1 : 0.38) : 0
                    Text {
                        textFormat: Text.PlainText
                        anchors.centerIn: parent
                        text: parent.dayNumber
                        font: QLTheme.theme.font("bodyLarge")
                        color: parent.chosen ? QLTheme.theme.colors.onPrimary : QLTheme.theme.textColor("bodyLarge")
                    }
                    TapHandler {
                        enabled: parent.inMonth
                        onTapped: if (root.inRange(parent.day)) root.selectedDate = parent.day
                    }
                }
            }
        }
    }
}
