import QtQuick
import Quillorane.UiToolkit
import Quillorane.SecureMessaging

// A chat's unread and failed messages: nothing below one, a small spinner while the unread ids
// load, an error icon when they failed.
Item {
    id: root
    objectName: "QLChatListBadge"

    property string channel: ""
    property string contextString: ""
    readonly property int count: badgeState.count

    implicitWidth: badgeState.loading ? 12 : badgeState.failed ? 20 : count > 0 ? pill.width : 0
    implicitHeight: badgeState.loading ? 12 : badgeState.failed ? 20 : count > 0 ? pill.height : 0

    QLChatListBadgeState {
        id: badgeState
        channel: root.channel
        contextString: root.contextString
    }

    QlCircleProgressIndicator {
        visible: badgeState.loading
        width: 12
        height: 12
        strokeWidth: 2
    }

    QLSvg {
        objectName: "badgeError"
        visible: !badgeState.loading && badgeState.failed
        width: 20
        height: 20
        source: "qrc:/qt/qml/Quillorane/SecureMessaging/view/assets/chat_list_error.svg"
        color: QLTheme.theme.colors.error
    }

    Rectangle {
        id: pill
        visible: !badgeState.loading && !badgeState.failed && root.count > 0
        height: 20
        width: Math.max(height, countText.implicitWidth + 12)
        radius: height / 2
        color: QLTheme.theme.colors.error
        Text {
            id: countText
            objectName: "badgeCount"
            textFormat: Text.PlainText
            anchors.centerIn: parent
            text: root.count
            font: QLTheme.theme.font("labelSmall")
            color: QLTheme.theme.colors.onError
        }
    }
}
