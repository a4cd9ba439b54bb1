import QtQuick
import Quillorane.UiToolkit
import Quillorane.SecureMessaging

// A person's initials in a circle of `radius` in the avatar colour (an inactive person without names:
// "D/U"), fitted into the circle with 5 around them, with the away dot at the bottom right when there
// is text. A tap gives feedback only. `padding` is added around the whole.
Item {
    id: root

    property string userId: ""
    property string firstName: ""
    property string lastName: ""
    property bool active: false
    property real radius: 14
    property real padding: 0
    readonly property string text: avatarState.text

    implicitWidth: 2 * radius + 2 * padding
    implicitHeight: implicitWidth

    QLUserAvatarState {
        id: avatarState
        firstName: root.firstName
        lastName: root.lastName
        active: root.active
    }

    Rectangle {
        id: circle
        objectName: "avatarCircle"
        x: root.padding
        y: root.padding
        width: 2 * root.radius
        height: width
        radius: root.radius
        color: QLSMColors.avatarColor

        Item {
            id: fitBox
            x: 5
            y: 5
            width: Math.max(0, parent.width - 10)
            height: Math.max(0, parent.height - 10)
            visible: avatarState.text.length > 0

            Text {
                id: initials
                objectName: "avatarText"
                textFormat: Text.PlainText
                anchors.centerIn: parent
                text: avatarState.text
                color: QLChatTheme.avatarTextColor
                font.family: QLTheme.theme.fontFamily
                font.pixelSize: 16
                font.weight: QLChatTheme.avatarFontWeight
                lineHeightMode: Text.ProportionalHeight
                lineHeight: QLChatTheme.avatarLineHeight
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                // Scaled up or down to fit the box, as a picture would be.
                scale: implicitWidth > 0 && implicitHeight > 0
                       ? Math.min(fitBox.width / implicitWidth, fitBox.height / implicitHeight) : 1
            }
        }

        Rectangle {
            objectName: "avatarPressOverlay"
            anchors.fill: parent
            radius: parent.radius
            color: QLChatTheme.dark ? "white" : "black"
            opacity: tap.pressed ? 0.12 : 0
        }

        TapHandler {
            id: tap
        }

        QLAwayCircleIndicator {
            objectName: "avatarAwayIndicator"
            x: circle.width - width
            y: circle.height - height
            size: 6
            contactId: avatarState.text.length > 0 ? root.userId : ""
        }
    }
}
