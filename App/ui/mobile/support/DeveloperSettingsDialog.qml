import QtQuick
import Quillorane.UiToolkit
import Quillorane.Support

// The developer tools (fixed English labels): a dialog made on the page that opened it, which holds the
// keyboard while open; a press outside leaves it open, Close or Escape close it. A page it pushes
// ("Change Language") comes in front of it and it is open again on the way back, as the page's other
// dialogs.
QLDialogPopup {
    id: root
    objectName: "developerToolsPopup"

    readonly property alias tools: tools
    readonly property real pageWidth: parent ? parent.width : 420
    readonly property real pageHeight: parent ? parent.height : 600

    dismissible: false

    // The button of row `index` (for tests and reviewers).
    function buttonAt(index) { return buttonRepeater.itemAt(index) }

    DeveloperTools { id: tools }

    contentItem: QLAlertDialog {
        id: dialog
        objectName: "developerSettingsDialog"
        width: Math.min(420, root.pageWidth - 48)
        padding: 10
        title: "Developer tools"

        function buttonAt(index) { return root.buttonAt(index) }

        actions: [
            QLButton {
                objectName: "developerToolsClose"
                kind: "text"
                text: "Close"
                onClicked: root.close()
            }
        ]

        Flickable {
            width: dialog.width - 2 * dialog.padding
            height: Math.min(buttons.implicitHeight, root.pageHeight - 200)
            contentHeight: buttons.implicitHeight
            clip: true
            Column {
                id: buttons
                width: parent.width
                Repeater {
                    id: buttonRepeater
                    model: tools.buttons
                    delegate: QLButton {
                        objectName: "developerTool_" + index
                        width: buttons.width
                        kind: "text"
                        text: modelData
                        onClicked: tools.run(index)
                    }
                }
            }
        }
    }
}
