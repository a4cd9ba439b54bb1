import QtQuick
import Quillorane.UiToolkit
import Quillorane.SecureMessaging

// A person of the directory and the chat details as a round avatar of `radius` with their initials:
// `user` is a map of "id", "firstName", "lastName" and "isActive".
Item {
    id: root

    property var user: ({})
    property real radius: 20

    readonly property string initials: {
        const first = (root.user.firstName || "").trim()
        const last = (root.user.lastName || "").trim()
        return ((first.length > 0 ? first[0] : "") + (last.length > 0 ? last[0] : "")).toUpperCase()
    }

    implicitWidth: radius * 2
    implicitHeight: radius * 2

    Rectangle {
        anchors.fill: parent
        radius: root.radius
        color: QLSMColors.avatarColor
        Text {
            anchors.centerIn: parent
            text: root.initials
            color: "white"
            font.pixelSize: Math.max(8, root.radius * 0.8)
            font.weight: Font.DemiBold
        }
    }
}
