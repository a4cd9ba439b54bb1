import QtQuick
import QtQuick.Controls
import Quillorane.Localization
import Quillorane.Scheduling
import Quillorane.UiToolkit

// The calendar page's calendar button: how many calendars are shown; it opens the 700 high choice sheet
// ("Calendars" and "Done") with one section per organisation. Tab reaches it, Space and Return open
// the sheet.
QLTapArea {
    id: root
    objectName: "calendarSelectionButton"

    required property string label
    readonly property alias sheet: sheet

    implicitWidth: row.implicitWidth + 24
    implicitHeight: 40
    hoverEnabled: true
    focusRadius: 20
    Accessible.name: root.label

    CalendarChoiceState { id: choices; mode: "visibility" }

    Rectangle {
        anchors.fill: parent
        radius: 20
        color: QLTheme.theme.colors.onSurface
        opacity: root.containsMouse ? 0.08 : 0
    }
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 4
        Text {
            objectName: "calendarCount"
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
            text: root.label
            font: QLTheme.theme.font("labelLarge")
            color: QLTheme.theme.colors.primary
        }
        QLSvg {
            anchors.verticalCenter: parent.verticalCenter
            width: 20
            height: 20
            source: "qrc:/qt/qml/Quillorane/Scheduling/assets/svgs/expand_more.svg"
            color: QLTheme.theme.colors.primary
        }
    }
    onClicked: {
        choices.sheetOpening()
        sheet.open()
    }

    SchedulingSheet {
        id: sheet
        objectName: "calendarChoiceSheet"
        sheetHeight: 700
        Item {
            id: header
            width: parent.width
            height: 56
            Text {
                textFormat: Text.PlainText
                anchors.centerIn: parent
                text: Localization.l10n.calendars
                font: QLTheme.theme.font("titleMedium")
                color: QLTheme.theme.colors.onSurface
            }
            QLButton {
                objectName: "calendarChoiceDone"
                kind: "text"
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                text: Localization.l10n.doneBtnTitle
                onClicked: sheet.close()
            }
        }
        Flickable {
            anchors.top: header.bottom
            anchors.bottom: parent.bottom
            width: parent.width
            contentHeight: sections.implicitHeight
            clip: true
            Column {
                id: sections
                width: parent.width
                Repeater {
                    model: choices.rows
                    CalendarChoiceRow {
                        width: sections.width
                        choiceState: choices
                    }
                }
            }
        }
    }
}
