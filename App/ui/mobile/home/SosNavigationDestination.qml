import QtQuick
import Quillorane.Safety

// The bottom bar's SOS item: the SOS button (diameter 60, margin 8) centred; only the button acts, taps
// on the rest of the item do nothing.
Item {
    id: root
    objectName: "sosNavigationDestination"
    signal activated()

    MouseArea {
        // Takes the taps beside the button, so that they reach nothing below.
        anchors.fill: parent
    }
    SosButton {
        anchors.centerIn: parent
        size: Math.min(60, root.height - 16)
        onActivated: root.activated()
    }
}
