import QtQuick
import Quillorane.UiToolkit
import Quillorane.Localization

// A dialog for choosing a month: the year with buttons to the previous and next year, and the twelve
// months; only months from firstDate's to lastDate's can be chosen. `accepted(date)` gives the first
// day of the chosen month.
QLDialogPopup {
    id: root

    property date firstDate
    property date lastDate
    property date selectedDate
    property int year: selectedDate.getFullYear()
    // A locale name ("de", "ht"); empty for the application's.
    property string pickerLocale: ""
    readonly property string localeName: pickerLocale.length > 0 ? pickerLocale : Localization.localeName
    readonly property var monthNames: PickerLocale.shortMonthNames(localeName)

    signal accepted(date month)

    function monthIndex(y, m) { return y * 12 + m }
    function selectable(y, m) {
        const i = monthIndex(y, m)
        return i >= monthIndex(firstDate.getFullYear(), firstDate.getMonth())
               && i <= monthIndex(lastDate.getFullYear(), lastDate.getMonth())
    }
    function choose(m) {
        if (!selectable(year, m))
            return
        accepted(new Date(year, m, 1))
        close()
    }

    contentItem: Rectangle {
        implicitWidth: 320
        implicitHeight: header.height + grid.height + 24
        radius: 28
        color: QLTheme.theme.colors.dialogBackground
        clip: true

        Rectangle {
            id: header
            width: parent.width
            height: 64
            color: QLTheme.theme.colors.dialogBackground
            Text {
                objectName: "monthPickerYear"
                textFormat: Text.PlainText
                anchors.left: parent.left
                anchors.leftMargin: 24
                anchors.verticalCenter: parent.verticalCenter
                text: root.year
                font: QLTheme.theme.font("headlineSmall")
                color: QLTheme.theme.textColor("titleSmall")
            }
            Row {
                anchors.right: parent.right
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                QLButton { objectName: "previousYear"; kind: "text"; text: "\u2191"; onClicked: root.year-- }
                QLButton { objectName: "nextYear"; kind: "text"; text: "\u2193"; onClicked: root.year++ }
            }
        }

        Grid {
            id: grid
            anchors.top: header.bottom
            anchors.horizontalCenter: parent.horizontalCenter
            columns: 4
            spacing: 8
            Repeater {
                model: 12
                delegate: Rectangle {
                    required property int index
                    readonly property bool chosen: root.year === root.selectedDate.getFullYear()
                                                   && index === root.selectedDate.getMonth()
                    objectName: "month" + index
                    width: 64
                    height: 64
                    radius: 32
                    color: chosen ? QLTheme.theme.colors.primary : "transparent"
                    opacity: root.selectable(root.year, index) ? 1 : 0.38
                    Text {
                        textFormat: Text.PlainText
                        anchors.centerIn: parent
                        objectName: "monthName"
                        text: root.monthNames[index] ?? ""
                        font: QLTheme.theme.font("titleSmall")
                        color: QLTheme.theme.textColor("titleSmall")
                    }
                    TapHandler { onTapped: root.choose(index) }
                }
            }
        }
    }
}
