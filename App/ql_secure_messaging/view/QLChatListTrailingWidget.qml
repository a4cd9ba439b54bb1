import QtQuick
import Quillorane.SecureMessaging

// A row's trailing column: nothing without a last message time; else the time above the badge.
Item {
    id: root
    objectName: "QLChatListTrailingWidget"

    property string channel: ""
    property string contextString: ""
    readonly property bool hasTime: timeState.hasTime

    implicitWidth: hasTime ? Math.max(time.implicitWidth, badge.item ? badge.item.implicitWidth : 0) : 0
    implicitHeight: 44

    QLChatListTimeState {
        id: timeState
        channel: root.channel
    }

    QLLastMessageTimestamp {
        id: time
        visible: root.hasTime
        anchors.right: parent.right
        anchors.top: parent.top
        text: timeState.label
    }

    // Made only with a time: a chat without one shows no badge.
    Loader {
        id: badge
        active: root.hasTime
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        sourceComponent: QLChatListBadge {
            width: implicitWidth
            height: implicitHeight
            channel: root.channel
            contextString: root.contextString
        }
    }
}
