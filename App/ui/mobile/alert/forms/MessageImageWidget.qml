import QtQuick
import Quillorane.Localization
import Quillorane.UiToolkit

// The photo section: heading, tip, the upload button and, once a photo is picked, its preview.
Column {
    id: root

    property var attachments: null

    spacing: 8

    Text {
        textFormat: Text.PlainText
        width: root.width
        text: Localization.l10n.uploadPhoto
        font: QLTheme.theme.font("titleMedium")
        color: QLTheme.theme.colors.onSurface
    }
    Text {
        textFormat: Text.PlainText
        width: root.width
        text: Localization.l10n.uploadPhotoTips
        font: QLTheme.theme.font("bodyMedium")
        color: QLTheme.theme.colors.onSurfaceVariant
        wrapMode: Text.Wrap
    }
    AttachImageButton {
        attachments: root.attachments
    }
    AttachmentPreview {
        visible: root.attachments && root.attachments.hasPhoto
        source: root.attachments ? root.attachments.photoUrl : ""
        onRemoveRequested: root.attachments.removePhoto()
    }
}
