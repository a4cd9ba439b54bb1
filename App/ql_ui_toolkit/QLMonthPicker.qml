import QtQuick
import Quillorane.UiToolkit
import Quillorane.Localization

// A dialog for choosing a month: the year with buttons to the previous and next year, and the twelve
// months; only months from firstDate's to lastDate's can be chosen. `accepted(date)` gives the first
// day of the chosen month. Days are read and made through QLDays only. The months answer Tab, Space and
// Return, and a choice takes the press: nothing under the dialog sees it.
QLDialogPopup {
    id: root

    property date firstDate
    property date lastDate
    property date selectedDate
    property int year: QLDays.year(selectedDate)
    // A locale name ("de", "ht"); empty for the application's.
    property string pickerLocale: ""
    readonly property string localeName: pickerLocale.length > 0 ? pickerLocale : Localization.localeName
    readonly property var monthNames: PickerLocale.shortMonthNames(localeName)

    signal accepted(date month)

    function monthIndex(y, m) { return y * 12 + m }
    function selectable(y, m) {
        const i = monthIndex(y, m)
        return i >= monthIndex(QLDays.year(firstDate), QLDays.month(firstDate) - 1)
               && i <= monthIndex(QLDays.year(lastDate), QLDays.month(lastDate) - 1)
    }
    function choose(m) {
        if (!selectable(year, m))
            return
        accepted(QLDays.date(year, m + 1, 1))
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
                    readonly property bool chosen: root.year === QLDays.year(root.selectedDate)
                                                   && index === QLDays.month(root.selectedDate) - 1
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
                    QLTapArea {
                        objectName: "monthChoice"
                        anchors.fill: parent
                        focusRadius: 32
                        // Months out of range take the press (nothing under the dialog gets it) but not the focus.
                        activeFocusOnTab: root.selectable(root.year, parent.index)
                        Accessible.name: root.monthNames[parent.index] ?? ""
                        onClicked: root.choose(parent.index)
                    }
                }
            }
        }
    }
}
