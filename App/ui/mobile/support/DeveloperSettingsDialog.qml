import QtQuick
import Quillorane.UiToolkit
import Quillorane.Support

// The developer tools (fixed English labels): a dialog over the page that opened it, closed only by its
// Close button. It lies inside that page rather than above every page, so that a page it pushes
// ("Change Language") covers it and it is still open on the way back.
Item {
    id: root
    objectName: "developerSettingsDialog"

    readonly property bool opened: visible
    readonly property alias tools: tools

    visible: false
    z: 100

    function open() { root.visible = true }
    function close() { root.visible = false }
    // The button of row `index` (for tests and reviewers).
    function buttonAt(index) { return buttonRepeater.itemAt(index) }

    DeveloperTools { id: tools }

    // The dimmed page: a press here does not close the dialog.
    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.54)
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            hoverEnabled: true
            onWheel: function (wheel) { wheel.accepted = true }
        }
    }

    QLAlertDialog {
        id: dialog
        anchors.centerIn: parent
        width: Math.min(420, root.width - 48)
        padding: 10
        title: "Developer tools"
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
            height: Math.min(buttons.implicitHeight, root.height - 200)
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
