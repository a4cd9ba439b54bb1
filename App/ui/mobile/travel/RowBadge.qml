import QtQuick
import Quillorane.UiToolkit

// A round badge with a white icon of the travel assets.
Rectangle {
    id: root

    property string icon: "warning"
    property real badgeRadius: 20
    property real iconSize: 24

    width: 2 * badgeRadius
    height: width
    radius: badgeRadius
    color: "#FF44516B"

    QLSvg {
        anchors.centerIn: parent
        width: root.iconSize
        height: root.iconSize
        source: Qt.resolvedUrl("assets/svgs/" + root.icon + ".svg")
        color: "white"
    }
}
