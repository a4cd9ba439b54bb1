import QtQuick
import Quillorane.UiToolkit

// A dense list row with a title and a QLRadio at its start, or at its end with controlSide
// "trailing". Tapping the row selects its value unless it is selected already.
Item {
    id: root

    property var value
    property var groupValue
    property var changeAction: null
    property string title: ""
    property string controlSide: "platform"

    readonly property bool selected: value === groupValue
    readonly property bool trailing: controlSide === "trailing"

    implicitWidth: 320
    implicitHeight: 48

    Accessible.role: Accessible.RadioButton
    Accessible.name: title
    Accessible.checked: selected

    TapHandler {
        onTapped: if (!root.selected && root.changeAction) root.changeAction(root.value)
    }

    Row {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        layoutDirection: root.trailing ? Qt.RightToLeft : Qt.LeftToRight
        spacing: 12
        QLRadio {
            id: radio
            anchors.verticalCenter: parent.verticalCenter
            tapTargetSize: 40
            value: root.value
            groupValue: root.groupValue
            changeAction: root.changeAction
        }
        Text {
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - radio.width - parent.spacing
            text: root.title
            elide: Text.ElideRight
            font: QLTheme.theme.font("bodyLarge")
            color: QLTheme.theme.textColor("bodyLarge")
        }
    }
}
