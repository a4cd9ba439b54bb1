import QtQuick
import Quillorane.Localization
import Quillorane.UiToolkit

// The position section: heading; without a position the tip and the share button, with one the chip.
Column {
    id: root

    property var attachments: null
    readonly property bool attached: attachments !== null && attachments.hasPosition

    spacing: 8

    Text {
        textFormat: Text.PlainText
        width: root.width
        text: Localization.l10n.uploadLocation
        font: QLTheme.theme.font("titleMedium")
        color: QLTheme.theme.colors.onSurface
    }
    Text {
        textFormat: Text.PlainText
        width: root.width
        visible: !root.attached
        text: Localization.l10n.uploadLocationTips
        font: QLTheme.theme.font("bodyMedium")
        color: QLTheme.theme.colors.onSurfaceVariant
        wrapMode: Text.Wrap
    }
    AttachLocationButton {
        visible: !root.attached
        attachments: root.attachments
    }
    AttachmentLocation {
        visible: root.attached
        onRemoveRequested: root.attachments.removePosition()
    }
}
