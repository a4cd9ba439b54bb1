import QtQuick
import Quillorane.Localization
import Quillorane.UiToolkit

// Shows each ActionNotice as a dialog over the window: the sentence that says what did not happen and
// what to do, the text to copy (an address) selectable under it, and OK.
Item {
    id: root
    objectName: "actionNoticeHost"

    // The notice a newly made dialog takes, oldest first.
    property var pending: []

    // Shows one notice; a shell that makes the host at the first notice hands that notice here.
    function tell(message, copyText) {
        root.pending.push({ message: message, copyText: copyText })
        QLDialogs.showCustomSizeDialog(root, dialog, { barrierDismissible: true })
    }

    Connections {
        target: ActionNotice
        function onTold(message, copyText) { root.tell(message, copyText) }
    }

    Component {
        id: dialog
        QLAlertDialog {
            id: notice
            objectName: "actionNotice"
            property var request: null
            readonly property real textWidth: Math.min(400, root.width - 96)
            signal closeRequested()
            Component.onCompleted: request = root.pending.shift()
            actions: [
                QLButton {
                    objectName: "primaryButton"
                    kind: "text"
                    text: Localization.l10n.ok
                    onClicked: notice.closeRequested()
                }
            ]
            Column {
                spacing: 12
                Text {
                    objectName: "actionNoticeMessage"
                    width: notice.textWidth
                    text: notice.request ? notice.request.message : ""
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: QLTheme.theme.font("bodyLarge")
                    color: QLTheme.theme.textColor("bodyLarge")
                }
                TextEdit {
                    objectName: "actionNoticeCopyText"
                    width: notice.textWidth
                    visible: text.length > 0
                    text: notice.request ? notice.request.copyText : ""
                    textFormat: TextEdit.PlainText
                    readOnly: true
                    selectByMouse: true
                    selectByKeyboard: true
                    persistentSelection: true
                    wrapMode: TextEdit.WrapAnywhere
                    font: QLTheme.theme.font("bodyMedium")
                    color: QLTheme.theme.colors.primary
                    selectionColor: QLTheme.theme.colors.primary
                    selectedTextColor: QLTheme.theme.colors.onPrimary
                }
            }
        }
    }
}
