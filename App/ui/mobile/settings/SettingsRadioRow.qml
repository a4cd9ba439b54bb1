import QtQuick
import Quillorane.UiToolkit

// A radio row with a title and an optional subtitle; a tap selects `value` unless it is selected.
Item {
    id: root

    property var value
    property var groupValue
    property var changeAction: null
    property string title: ""
    property string subtitle: ""

    readonly property bool selected: value === groupValue

    implicitWidth: 360
    implicitHeight: Math.max(56, texts.implicitHeight + 16)

    Accessible.role: Accessible.RadioButton
    Accessible.name: title
    Accessible.checked: selected

    TapHandler {
        onTapped: if (!root.selected && root.changeAction) root.changeAction(root.value)
    }

    QLRadio {
        id: radio
        objectName: "radio"
        anchors.left: parent.left
        anchors.leftMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        tapTargetSize: 40
        value: root.value
        groupValue: root.groupValue
        changeAction: root.changeAction
    }

    Column {
        id: texts
        anchors.left: radio.right
        anchors.leftMargin: 8
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        Text {
            textFormat: Text.PlainText
            width: parent.width
            text: root.title
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignLeft
            font: QLTheme.theme.font("bodyLarge")
            color: QLTheme.theme.textColor("bodyLarge")
        }
        Text {
            textFormat: Text.PlainText
            width: parent.width
            visible: root.subtitle !== ""
            text: root.subtitle
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignLeft
            font: QLTheme.theme.font("bodyMedium")
            color: QLTheme.theme.colors.onSurfaceVariant
        }
    }
}
