import QtQuick
import Quillorane.SecureMessaging

// A person's initials in a circle of the chat colour.
Rectangle {
    id: root
    property real radiusSize: 16
    property string initials: ""

    width: radiusSize * 2
    height: radiusSize * 2
    radius: radiusSize
    color: QLSMColors.avatarColor

    Text {
        anchors.centerIn: parent
        text: root.initials
        color: "white"
        font.pixelSize: Math.max(8, root.radiusSize * 0.8)
        font.weight: Font.DemiBold
    }
}
