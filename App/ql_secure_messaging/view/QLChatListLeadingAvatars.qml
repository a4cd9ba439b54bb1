import QtQuick
import Quillorane.UiToolkit
import Quillorane.SecureMessaging

// The avatars at the start of a chat row: one large avatar for one other person, two side by side,
// one above two, or two above two where the fourth place shows the fourth person or "+n" for the
// people beyond the third. A spinner while the people load, an error icon when they failed.
Item {
    id: root
    objectName: "QLChatListLeadingAvatars"

    property string channel: ""

    readonly property int shape: avatarsState.shape
    readonly property var users: avatarsState.users
    readonly property real small: 12
    readonly property real gap: 4

    implicitWidth: 52
    implicitHeight: 52

    QLChatListAvatarsState {
        id: avatarsState
        channel: root.channel
    }

    QlCircleProgressIndicator {
        visible: avatarsState.loading
        anchors.centerIn: parent
        width: 30
        height: 30
    }

    QLSvg {
        objectName: "avatarsError"
        visible: !avatarsState.loading && avatarsState.failed
        anchors.centerIn: parent
        width: 24
        height: 24
        source: "qrc:/qt/qml/Quillorane/SecureMessaging/view/assets/chat_list_error.svg"
        color: QLTheme.theme.colors.error
    }

    // One other person.
    QLUserAvatar {
        visible: root.shape === 1
        anchors.centerIn: parent
        radius: 26
        readonly property var user: root.users.length > 0 ? root.users[0] : null
        userId: user ? user.id : ""
        firstName: user ? user.firstName : ""
        lastName: user ? user.lastName : ""
        active: user ? user.isActive : false
    }

    // Two, three, or four and more.
    Column {
        visible: root.shape >= 2
        anchors.centerIn: parent
        spacing: root.gap

        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: root.gap
            QLUserAvatar {
                radius: root.small
                readonly property var user: root.users.length > 0 ? root.users[0] : null
                userId: user ? user.id : ""
                firstName: user ? user.firstName : ""
                lastName: user ? user.lastName : ""
                active: user ? user.isActive : false
            }
            QLUserAvatar {
                visible: root.shape === 2 || root.shape === 4
                radius: root.small
                readonly property var user: root.users.length > 1 ? root.users[1] : null
                userId: user ? user.id : ""
                firstName: user ? user.firstName : ""
                lastName: user ? user.lastName : ""
                active: user ? user.isActive : false
            }
        }

        Row {
            visible: root.shape >= 3
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: root.gap
            QLUserAvatar {
                radius: root.small
                readonly property var user: root.shape === 3 ? (root.users.length > 1 ? root.users[1] : null)
                                       : (root.users.length > 2 ? root.users[2] : null)
                userId: user ? user.id : ""
                firstName: user ? user.firstName : ""
                lastName: user ? user.lastName : ""
                active: user ? user.isActive : false
            }
            QLUserAvatar {
                visible: root.shape === 3 || (root.shape === 4 && avatarsState.moreText === "")
                radius: root.small
                readonly property var user: root.shape === 3 ? (root.users.length > 2 ? root.users[2] : null)
                                       : (root.users.length > 3 ? root.users[3] : null)
                userId: user ? user.id : ""
                firstName: user ? user.firstName : ""
                lastName: user ? user.lastName : ""
                active: user ? user.isActive : false
            }
            // The people beyond the third.
            Rectangle {
                objectName: "moreAvatars"
                visible: root.shape === 4 && avatarsState.moreText !== ""
                width: root.small * 2
                height: width
                radius: width / 2
                color: QLSMColors.avatarColor
                Text {
                    objectName: "moreAvatarsText"
                    textFormat: Text.PlainText
                    anchors.fill: parent
                    anchors.margins: 2
                    text: avatarsState.moreText
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    fontSizeMode: Text.Fit
                    minimumPixelSize: 4
                    font.family: QLTheme.theme.fontFamily
                    font.pixelSize: QLChatTheme.avatarFontSize
                    font.weight: QLChatTheme.avatarFontWeight
                    lineHeightMode: Text.ProportionalHeight
                    lineHeight: QLChatTheme.avatarLineHeight
                    color: QLChatTheme.avatarTextColor
                }
            }
        }
    }
}
