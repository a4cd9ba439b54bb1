import QtQuick
import QtQuick.Controls
import Quillorane.AlertForms
import Quillorane.DesktopPages
import Quillorane.Localization
import Quillorane.UiToolkit

// One reply in a bordered box: "Message:" and its text when it has one; "Attachments" with the first
// image (tap for the full view) and a pin when it carried the member's position.
Rectangle {
    id: root

    // {"body", "imageId", "hasImage", "hasLocation"}
    property var reply: ({})

    objectName: "messageReply"
    height: content.implicitHeight + 24
    radius: 12
    color: "transparent"
    border.width: 1
    border.color: QLTheme.theme.colors.divider

    Column {
        id: content
        x: 12
        y: 12
        width: parent.width - 24
        spacing: 8

        Text {
            objectName: "Auto_TextField_replyBody"
            textFormat: Text.PlainText
            visible: (root.reply.body || "").length > 0
            width: parent.width
            text: Localization.l10n.messageTitle + ":\n" + QLBidi.isolated(root.reply.body || "")
            font: QLTheme.theme.font("bodyLarge")
            color: QLTheme.theme.colors.onSurface
            wrapMode: Text.Wrap
        }
        Text {
            textFormat: Text.PlainText
            visible: root.reply.hasImage || root.reply.hasLocation
            text: Localization.l10n.uploadedFiles
            font: QLTheme.theme.font("labelLarge")
            color: "#68758F"
        }
        Row {
            visible: root.reply.hasImage || root.reply.hasLocation
            spacing: 8
            AttachmentPreviewBox {
                visible: root.reply.hasImage === true
                ImageViewItem {
                    objectName: "replyImage"
                    anchors.fill: parent
                    imageId: root.reply.imageId || ""
                    tappable: true
                }
            }
            AttachmentPreviewBox {
                objectName: "replyLocation"
                visible: root.reply.hasLocation === true
                QLSvg {
                    anchors.centerIn: parent
                    width: 32
                    height: 32
                    source: "qrc:/qt/qml/Quillorane/AlertForms/icons/location_pin.svg"
                    color: QLTheme.theme.colors.primary
                }
                HoverHandler { id: pinHover }
                ToolTip.visible: pinHover.hovered
                ToolTip.text: Localization.l10n.locationAttachedTooltip
            }
        }
    }
}
