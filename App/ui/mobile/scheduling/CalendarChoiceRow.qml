import QtQuick
import QtQuick.Controls
import Quillorane.UiToolkit

// One row of the calendar choices: an organisation's heading (its name when several organisations are
// listed, and the all-on / all-off button) or one calendar with its check box. The rows stay while
// ticks change, so the control that was ticked keeps the keyboard.
Item {
    id: root

    required property var choiceState
    required property string kind
    required property var organizationId
    required property var calendarId
    required property string name
    required property bool showName
    required property string allLabel
    required property bool checked

    objectName: kind === "organisation" ? "organisationSection-" + organizationId : "calendarRow-" + calendarId
    height: 44

    Text {
        objectName: root.kind === "organisation" ? "organisationName" : ""
        horizontalAlignment: LayoutMirroring.enabled ? Text.AlignLeft : undefined
        textFormat: Text.PlainText
        visible: root.kind === "calendar" || root.showName
        anchors.left: parent.left
        anchors.leftMargin: 16
        anchors.right: root.kind === "organisation" ? allButton.left : box.left
        anchors.verticalCenter: parent.verticalCenter
        elide: Text.ElideRight
        text: root.name
        font: QLTheme.theme.font(root.kind === "organisation" ? "titleSmall" : "bodyLarge")
        color: QLTheme.theme.colors.onSurface
    }
    QLButton {
        id: allButton
        objectName: "allButton"
        visible: root.kind === "organisation"
        kind: "text"
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        text: root.allLabel
        onClicked: root.choiceState.toggleAll(root.organizationId)
    }
    CheckBox {
        id: box
        objectName: "calendarCheck"
        visible: root.kind === "calendar"
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        checked: root.checked
        onToggled: root.choiceState.setChecked(root.calendarId, checked)
        QLFocusRing {}
    }
}
