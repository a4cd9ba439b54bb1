import QtQuick
import Quillorane.UiToolkit
import Quillorane.Localization

// The standard alert: the title, the message in a scrollable area (none when it is empty) and one
// button with the localised "OK" that closes it.
QLDialogPopup {
    id: root
    objectName: "alertDialog"

    property string title: ""
    property string message: ""

    readonly property real dialogWidth: 400

    contentItem: QLAlertDialog {
        width: root.dialogWidth
        title: root.title

        Flickable {
            objectName: "alertMessage"
            visible: root.message.length > 0
            width: root.dialogWidth - 48
            height: visible ? Math.min(messageText.implicitHeight, 320) : 0
            contentHeight: messageText.implicitHeight
            clip: true
            Text {
                id: messageText
                textFormat: Text.PlainText
                width: parent.width
                text: root.message
                wrapMode: Text.Wrap
                font: QLTheme.theme.font("bodyMedium")
                color: QLTheme.theme.textColor("bodyMedium")
            }
        }

        actions: [
            QLButton {
                objectName: "alertOkButton"
                kind: "text"
                text: Localization.l10n.ok
                onClicked: root.close()
            }
        ]
    }
}
