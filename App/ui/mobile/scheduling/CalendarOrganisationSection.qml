import QtQuick
import QtQuick.Controls
import Quillorane.UiToolkit

// One organisation's calendars: its name (when several organisations are listed), the all-on / all-off
// button and one check box per calendar.
Column {
    id: root

    required property var group
    required property var choiceState

    objectName: "organisationSection-" + group.organizationId
    spacing: 0

    Item {
        width: parent.width
        height: 44
        Text {
            objectName: "organisationName"
            horizontalAlignment: LayoutMirroring.enabled ? Text.AlignLeft : undefined
            textFormat: Text.PlainText
            visible: root.group.showName
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.right: allButton.left
            anchors.verticalCenter: parent.verticalCenter
            elide: Text.ElideRight
            text: root.group.name
            font: QLTheme.theme.font("titleSmall")
            color: QLTheme.theme.colors.onSurface
        }
        QLButton {
            id: allButton
            objectName: "allButton"
            kind: "text"
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            text: root.group.allLabel
            onClicked: root.choiceState.toggleAll(root.group.organizationId)
        }
    }
    Repeater {
        model: root.group.calendars
        Item {
            required property var modelData
            objectName: "calendarRow-" + modelData.id
            width: root.width
            height: 44
            Text {
                textFormat: Text.PlainText
                anchors.left: parent.left
                anchors.leftMargin: 16
                anchors.right: box.left
                anchors.verticalCenter: parent.verticalCenter
                elide: Text.ElideRight
                horizontalAlignment: LayoutMirroring.enabled ? Text.AlignLeft : undefined
                text: parent.modelData.name
                font: QLTheme.theme.font("bodyLarge")
                color: QLTheme.theme.colors.onSurface
            }
            CheckBox {
                id: box
                objectName: "calendarCheck"
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                checked: parent.modelData.checked
                onToggled: root.choiceState.setChecked(parent.modelData.id, checked)
                QLFocusRing {}
            }
        }
    }
}
