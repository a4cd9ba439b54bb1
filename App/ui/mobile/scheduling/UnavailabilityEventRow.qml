import QtQuick
import QtQuick.Controls
import Quillorane.Localization
import Quillorane.UiToolkit

// One unavailability entry of the list page: calendar, dates, replacement and repeat, with a menu to
// edit it (only for an entry of a calendar) or delete it; a divider follows.
Item {
    id: root

    required property var entry
    required property int index
    signal editRequested(int index)
    signal deleteRequested(int index)

    objectName: "unavailabilityEntry"
    implicitHeight: lines.implicitHeight + 25

    Column {
        id: lines
        anchors.left: parent.left
        anchors.right: menuButton.left
        anchors.top: parent.top
        anchors.margins: 12
        spacing: 2
        Text {
            objectName: "entryCalendar"
            textFormat: Text.PlainText
            horizontalAlignment: LayoutMirroring.enabled ? Text.AlignLeft : undefined
            width: parent.width
            text: root.entry.calendar
            font: QLTheme.theme.font("titleSmall")
            color: QLTheme.theme.colors.onSurface
            elide: Text.ElideRight
        }
        Text {
            objectName: "entryDates"
            textFormat: Text.PlainText
            horizontalAlignment: LayoutMirroring.enabled ? Text.AlignLeft : undefined
            width: parent.width
            text: root.entry.dateRange
            wrapMode: Text.Wrap
            font: QLTheme.theme.font("bodyMedium")
            color: QLTheme.theme.colors.onSurface
        }
        Text {
            objectName: "entryReplacement"
            textFormat: Text.PlainText
            horizontalAlignment: LayoutMirroring.enabled ? Text.AlignLeft : undefined
            width: parent.width
            text: root.entry.replacement
            font: QLTheme.theme.font("bodyMedium")
            color: QLTheme.theme.colors.onSurfaceVariant
        }
        Text {
            objectName: "entryRepeat"
            textFormat: Text.PlainText
            horizontalAlignment: LayoutMirroring.enabled ? Text.AlignLeft : undefined
            width: parent.width
            text: root.entry.repeat
            wrapMode: Text.Wrap
            font: QLTheme.theme.font("bodyMedium")
            color: QLTheme.theme.colors.onSurfaceVariant
        }
    }
    SchedulingIconButton {
        id: menuButton
        objectName: "entryMenuButton"
        anchors.right: parent.right
        anchors.rightMargin: 4
        anchors.verticalCenter: lines.verticalCenter
        icon: "more_vert"
        onClicked: menu.open()
        QLMenu {
            id: menu
            // Under the button, its end at the button's end, and always inside the window.
            x: parent.width - width
            y: parent.height
            margins: 8
            MenuItem {
                objectName: "entryEdit"
                visible: root.entry.editable
                height: visible ? 48 : 0
                text: Localization.l10n.editUnavailability
                icon.source: "qrc:/qt/qml/Quillorane/Scheduling/assets/svgs/edit.svg"
                onTriggered: root.editRequested(root.index)
            }
            MenuItem {
                objectName: "entryDelete"
                height: 48
                text: Localization.l10n.deleteUnavailability
                icon.source: "qrc:/qt/qml/Quillorane/Scheduling/assets/svgs/delete.svg"
                onTriggered: root.deleteRequested(root.index)
            }
        }
    }
    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: QLTheme.theme.colors.divider
    }
}
