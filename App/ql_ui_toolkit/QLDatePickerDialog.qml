import QtQuick
import Quillorane.UiToolkit
import Quillorane.Localization

// The toolkit's date picker: one month at a time between firstDate and lastDate, laid out in weeks
// that start on the locale's first day of the week under a row of its narrow weekday names;
// `accepted(date)` when the member confirms a day.
QLDialogPopup {
    id: root

    property date firstDate
    property date lastDate
    property date selectedDate
    // A locale name ("de", "ht"); empty for the application's.
    property string pickerLocale: ""
    property int shownYear: selectedDate.getFullYear()
    property int shownMonth: selectedDate.getMonth()

    readonly property string localeName: pickerLocale.length > 0 ? pickerLocale : Localization.localeName
    readonly property int firstDayOfWeek: PickerLocale.firstDayOfWeek(localeName)
    readonly property var narrowWeekdays: PickerLocale.narrowWeekdays(localeName)
    // Blank cells before the 1st of the shown month.
    readonly property int leadingBlanks: (new Date(shownYear, shownMonth, 1).getDay() - firstDayOfWeek + 7) % 7

    signal accepted(date day)

    function dayValue(d) { return d.getFullYear() * 10000 + d.getMonth() * 100 + d.getDate() }
    function inRange(d) { return dayValue(d) >= dayValue(firstDate) && dayValue(d) <= dayValue(lastDate) }
    function step(months) {
        const d = new Date(shownYear, shownMonth + months, 1)
        shownYear = d.getFullYear()
        shownMonth = d.getMonth()
    }

    contentItem: QLAlertDialog {
        objectName: "datePicker"
        color: QLTheme.theme.color("datePicker", "background")
        title: PickerLocale.monthYear(root.localeName, root.shownYear, root.shownMonth + 1)
        actions: [
            QLButton { objectName: "previousMonth"; kind: "text"; text: "\u2039"; onClicked: root.step(-1) },
            QLButton { objectName: "nextMonth"; kind: "text"; text: "\u203A"; onClicked: root.step(1) },
            QLButton { kind: "text"; text: Localization.l10n.cancel; onClicked: root.close() },
            QLButton {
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
                    readonly property date day: new Date(root.shownYear, root.shownMonth, index - root.leadingBlanks + 1)
                    readonly property bool inMonth: day.getMonth() === root.shownMonth
                    readonly property bool chosen: inMonth && root.dayValue(day) === root.dayValue(root.selectedDate)
                    objectName: inMonth ? "day" + day.getDate() : ""
                    width: 40
                    height: 40
                    radius: 20
                    // Cells outside the month keep their place in the grid but show nothing.
                    color: chosen ? QLTheme.theme.colors.primary : "transparent"
                    opacity: inMonth ? (root.inRange(day) ? 1 : 0.38) : 0
                    Text {
                        textFormat: Text.PlainText
                        anchors.centerIn: parent
                        text: parent.day.getDate()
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
