import QtQuick
import Quillorane.UiToolkit
import Quillorane.SecureMessaging

// Under the member's newest delivered message: how many participants received it and how many read
// it. A tap shows who, in the read receipts dialog. Nothing while the counts are not known.
Item {
    id: root
    objectName: "qlDeliveredMessage"

    property string channel
    property string messageId
    readonly property alias markerState: counts
    readonly property var theme: QLTheme.theme

    implicitHeight: counts.ready ? 24 : 0
    height: implicitHeight
    visible: counts.ready

    QLDeliveredMessageState {
        id: counts
        channel: root.channel
        messageId: root.messageId
    }

    function showDialog() {
        return QLDialogs.showCustomSizeDialog(root, receiptsDialog)
    }

    Row {
        anchors.right: parent.right
        anchors.rightMargin: 25
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4
        QLSvg {
            anchors.verticalCenter: parent.verticalCenter
            width: 16
            height: 16
            source: "qrc:/qt/qml/Quillorane/SecureMessaging/view/assets/conversation_check.svg"
            color: root.theme.colors.onSurfaceVariant
        }
        Text {
            objectName: "deliveredText"
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
            text: counts.deliveredText
            color: root.theme.colors.onSurfaceVariant
            font: root.theme.font("labelSmall")
        }
        Item { width: 4; height: 1 }
        QLSvg {
            anchors.verticalCenter: parent.verticalCenter
            width: 16
            height: 16
            source: "qrc:/qt/qml/Quillorane/SecureMessaging/view/assets/conversation_preview.svg"
            color: root.theme.colors.onSurfaceVariant
        }
        Text {
            objectName: "readText"
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
            text: counts.readText
            color: root.theme.colors.onSurfaceVariant
            font: root.theme.font("labelSmall")
        }
    }

    TapHandler {
        onTapped: root.showDialog()
    }

    Component {
        id: receiptsDialog
        QLReadReceiptsAlertDialog {
            channel: root.channel
            messageId: root.messageId
        }
    }
}
