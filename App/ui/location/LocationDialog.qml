import QtQuick
import Quillorane.UiToolkit
import Quillorane.Localization
import Quillorane.Location

// Shown when no position could be had: "Close", or "Open settings", which leaves the dialog open.
// A press outside closes it too.
QLDialogPopup {
    id: root
    objectName: "location-enable-prompt-dialog"

    required property LocationDialogState dialogState

    readonly property real dialogWidth: 400

    dismissible: true

    contentItem: QLAlertDialog {
        width: root.dialogWidth
        title: Localization.l10n.locationDisabledTitle

        Text {
            objectName: "locationDialogBody"
            textFormat: Text.PlainText
            width: root.dialogWidth - 48
            text: Localization.l10n.locationDisabledBody
            wrapMode: Text.Wrap
            font: QLTheme.theme.font("bodyMedium")
            color: QLTheme.theme.textColor("bodyMedium")
        }

        actions: [
            QLButton {
                objectName: "close-location-dialog"
                kind: "text"
                text: Localization.l10n.close
                onClicked: root.close()
            },
            QLButton {
                objectName: "open-device-location-settings"
                kind: "text"
                text: Localization.l10n.openSettings
                onClicked: root.dialogState.openSettings()
            }
        ]
    }
}
