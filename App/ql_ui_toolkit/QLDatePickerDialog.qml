import QtQuick
import Quillorane.UiToolkit
import Quillorane.Localization

// The toolkit's date picker: one month at a time between firstDate and lastDate; `accepted(date)` when
// the member confirms a day.
QLDialogPopup {
    id: root

    property date firstDate
    property date lastDate
    property date selectedDate
    property var pickerLocale: Qt.locale()
    property int shownYear: selectedDate.getFullYear()
    property int shownMonth: selectedDate.getMonth()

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
        title: root.pickerLocale.standaloneMonthName(root.shownMonth) + " " + root.shownYear
        actions: [
            QLButton { kind: "text"; text: "\u2039"; onClicked: root.step(-1) },
            QLButton { kind: "text"; text: "\u203A"; onClicked: root.step(1) },
            QLButton { kind: "text"; text: Localization.l10n.cancel; onClicked: root.close() },
            QLButton {
                kind: "text"
                text: Localization.l10n.ok
                onClicked: { root.accepted(root.selectedDate); root.close() }
            }
        ]

        Grid {
            columns: 7
            spacing: 4
            Repeater {
                model: 42
                delegate: Rectangle {
                    required property int index
                    readonly property int offset: (new Date(root.shownYear, root.shownMonth, 1).getDay()
                                                   - root.pickerLocale.firstDayOfWeek + 7) % 7
                    readonly property date day: new Date(root.shownYear, root.shownMonth, index - offset + 1)
                    readonly property bool inMonth: day.getMonth() === root.shownMonth
                    readonly property bool chosen: root.dayValue(day) === root.dayValue(root.selectedDate)
                    width: 40
                    height: 40
                    radius: 20
                    visible: inMonth
                    color: chosen ? QLTheme.theme.colors.primary : "transparent"
                    opacity: root.inRange(day) ? 1 : 0.38
                    Text {
                        anchors.centerIn: parent
                        text: parent.day.getDate()
                        font: QLTheme.theme.font("bodyLarge")
                        color: parent.chosen ? QLTheme.theme.colors.onPrimary : QLTheme.theme.textColor("bodyLarge")
                    }
                    TapHandler { onTapped: if (root.inRange(parent.day)) root.selectedDate = parent.day }
                }
            }
        }
    }
}
