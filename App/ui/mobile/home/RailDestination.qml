import QtQuick
import Quillorane.UiToolkit

// One rail destination: the icon in its indicator, the label below.
Item {
    id: root
    property string label
    property url icon
    property bool selected: false
    signal chosen()

    width: 72
    height: 56

    Rectangle {
        id: indicator
        anchors.horizontalCenter: parent.horizontalCenter
        width: 56
        height: 32
        radius: 16
        color: root.selected ? QLTheme.theme.color("navigationRail", "indicator") : "transparent"
        DestinationIcon {
            anchors.centerIn: parent
            source: root.icon
            tint: QLTheme.theme.color("navigationRail", "icon", root.selected ? QLState.Selected : 0)
        }
    }
    Text {
        textFormat: Text.PlainText
        anchors.top: indicator.bottom
        anchors.topMargin: 4
        anchors.horizontalCenter: parent.horizontalCenter
        text: root.label
        font: QLTheme.theme.font("labelSmall")
        color: QLTheme.theme.color("navigationRail", "label", root.selected ? QLState.Selected : 0)
    }
    QLTapArea {
        objectName: root.objectName + "Tap"
        anchors.fill: parent
        onClicked: root.chosen()
    }
}
