import QtQuick
import QtQuick.Controls
import Quillorane.UiToolkit
import Quillorane.Localization
import Quillorane.SecureMessaging
import Quillorane.SecureMessaging.L10n

// Who received and who read one message: the summary, then one row per participant with the
// delivery and the read day; "Close" closes it.
Rectangle {
    id: root
    objectName: "qlReadReceiptsAlertDialog"

    property string channel
    property string messageId
    readonly property alias dialogState: receipts
    readonly property var theme: QLTheme.theme
    readonly property var l10n: ChatLocalization.l10n

    signal closeRequested()

    // Shown over the window, outside the page: it mirrors by itself.
    LayoutMirroring.enabled: Localization.layoutDirection === Qt.RightToLeft
    LayoutMirroring.childrenInherit: true

    width: 360
    height: Math.min(content.implicitHeight + 10, 560)
    radius: 24
    color: root.theme.colors.dialogBackground

    QLReadReceiptsDialogState {
        id: receipts
        channel: root.channel
        messageId: root.messageId
    }

    Column {
        id: content
        x: 5
        y: 5
        width: parent.width - 10
        topPadding: 19
        bottomPadding: 8

        Text {
            objectName: "receiptsTitle"
            textFormat: Text.PlainText
            x: 19
            width: parent.width - 38
            horizontalAlignment: Text.AlignLeft
            text: root.l10n.readReceipts
            color: root.theme.colors.onSurface
            font: root.theme.font("headlineSmall")
        }
        Item { width: 1; height: 15 }
        Text {
            objectName: "receiptsSummary"
            textFormat: Text.PlainText
            x: 19
            width: parent.width - 38
            horizontalAlignment: Text.AlignLeft
            wrapMode: Text.Wrap
            text: receipts.errorText.length > 0 ? receipts.errorText : receipts.textContent
            color: receipts.errorText.length > 0 ? root.theme.colors.error : root.theme.colors.onSurface
            font: root.theme.font("titleMedium")
        }
        Item { width: 1; height: 15 }
        ListView {
            id: rows
            objectName: "receiptsRows"
            width: parent.width
            height: Math.min(contentHeight, 380)
            interactive: contentHeight > height
            clip: true
            model: receipts.rows
            delegate: Item {
                required property var modelData
                width: rows.width
                height: 56
                QLUserAvatar {
                    id: rowAvatar
                    anchors.left: parent.left
                    anchors.leftMargin: 16
                    anchors.verticalCenter: parent.verticalCenter
                    radius: 14
                    userId: modelData.userId
                    firstName: modelData.firstName
                    lastName: modelData.lastName
                    active: modelData.active
                }
                Column {
                    anchors.left: rowAvatar.right
                    anchors.leftMargin: 16
                    anchors.right: trailing.left
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    Text {
                        objectName: "receiptName"
                        textFormat: Text.PlainText
                        width: parent.width
                        horizontalAlignment: Text.AlignLeft
                        elide: Text.ElideRight
                        text: modelData.title
                        color: root.theme.colors.onSurface
                        font: root.theme.font("bodyLarge")
                    }
                    Text {
                        objectName: "receiptDelivery"
                        textFormat: Text.PlainText
                        width: parent.width
                        horizontalAlignment: Text.AlignLeft
                        text: modelData.subtitle
                        color: modelData.delivered ? root.theme.colors.onSurfaceVariant : QLChatTheme.errorColor
                        font: root.theme.font("bodyMedium")
                    }
                }
                Text {
                    id: trailing
                    objectName: "receiptRead"
                    textFormat: Text.PlainText
                    anchors.right: parent.right
                    anchors.rightMargin: 16
                    anchors.verticalCenter: parent.verticalCenter
                    width: 80
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignRight
                    text: modelData.trailing
                    color: root.theme.colors.onSurfaceVariant
                    font: root.theme.font("labelSmall")
                }
            }
        }
        Item {
            width: parent.width
            height: 52
            Button {
                id: closeButton
                objectName: "receiptsClose"
                flat: true
                anchors.right: parent.right
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                text: root.l10n.close
                onClicked: root.closeRequested()
                contentItem: Text {
                    textFormat: Text.PlainText
                    text: closeButton.text
                    color: root.theme.colors.primary
                    font: root.theme.font("labelLarge")
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
            }
        }
    }
}
