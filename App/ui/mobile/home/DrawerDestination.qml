import QtQuick
import Quillorane.Safety
import Quillorane.UiToolkit

// One drawer destination: icon and label in a row, the selected one on the indicator. With `sos` the
// icon is the round SOS button, which takes presses without acting: only the rest of the row chooses.
Item {
    id: root
    property string label
    property url icon
    property bool sos: false
    property bool selected: false
    signal chosen()

    height: 56

    QLTapArea {
        objectName: root.objectName + "Tap"
        anchors.fill: parent
        onClicked: root.chosen()
    }
    Rectangle {
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        radius: height / 2
        color: root.selected ? QLTheme.theme.color("navigationDrawer", "indicator") : "transparent"
    }
    Row {
        anchors.left: parent.left
        anchors.leftMargin: 28
        anchors.verticalCenter: parent.verticalCenter
        spacing: 12
        DestinationIcon {
            visible: !root.sos
            anchors.verticalCenter: parent.verticalCenter
            source: root.icon
            tint: QLTheme.theme.color("navigationDrawer", "icon", root.selected ? QLState.Selected : 0)
        }
        Item {
            visible: root.sos
            anchors.verticalCenter: parent.verticalCenter
            width: 30
            height: 29
            SosButton {
                objectName: "drawerSosButton"
                anchors.centerIn: parent
                size: 29
                labelStyle: "labelSmall"
                interactive: false
            }
        }
        Text {
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
            text: root.label
            font: QLTheme.theme.font("labelLarge")
            color: QLTheme.theme.color("navigationDrawer", "icon", root.selected ? QLState.Selected : 0)
        }
    }
}
