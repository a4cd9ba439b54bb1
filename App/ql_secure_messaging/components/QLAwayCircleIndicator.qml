import QtQuick
import Quillorane.SecureMessaging

// The amber dot of a person who set themself away: shown only while the away status of `contactId`
// is enabled (nothing for an empty id, while it loads or when it failed).
Item {
    id: root

    property string contactId: ""
    property real size: 6
    readonly property bool away: awayState.away

    width: size
    height: size
    visible: awayState.away

    QLAwayCircleState {
        id: awayState
        contactId: root.contactId
    }

    Rectangle {
        objectName: "awayDot"
        anchors.fill: parent
        radius: width / 2
        color: "#E8A81C"
    }
}
