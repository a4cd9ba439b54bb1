import QtQuick
import Quillorane.UiToolkit
import Quillorane.SecureMessaging

// The chat's mute switch as a row titled `title`: a change while the last one still runs is ignored;
// after a failure the switch keeps the new value.
QLSwitchListRow {
    id: root
    objectName: "QLMuteChatNotificationsSwitch"

    property string contextString: ""

    value: mute.muted
    changeAction: function (next) { mute.setMuted(next) }

    QLChatMuteState {
        id: mute
        contextString: root.contextString
    }
}
