import QtQuick
import Quillorane.UiToolkit
import Quillorane.Localization

// The log bundle's success dialog: where the files went, a button that opens that folder, and OK.
QLAlertDialog {
    id: root
    objectName: "zipLogFilesSuccess"

    required property string folder
    required property var pageState
    property real contentWidth: 400

    signal closeRequested()

    actions: [
        QLButton {
            objectName: "zipSuccessOk"
            kind: "text"
            text: Localization.l10n.ok
            onClicked: root.closeRequested()
        }
    ]

    Column {
        width: root.contentWidth
        spacing: 16
        Text {
            textFormat: Text.PlainText
            width: parent.width
            text: Localization.l10n.zipLogFilesSuccess
            wrapMode: Text.Wrap
            font: QLTheme.theme.font("bodyLarge")
            color: QLTheme.theme.textColor("bodyLarge")
        }
        QLButton {
            objectName: "openFileLocation"
            kind: "elevated"
            text: Localization.l10n.openFileLocation
            onClicked: root.pageState.openFolder(root.folder)
        }
    }
}
