import QtQuick
import Quillorane.UiToolkit
import Quillorane.Login

// The hidden environment switch (a maintenance tool, so its labels are fixed English): which server
// environment the app talks to. Confirm stores the choice and goes back to the us region.
QLAlertDialog {
    id: root
    objectName: "env-switch-dialog"

    readonly property alias switchState: switchState
    // The width of the text and the rows (less in a narrow window).
    property real contentWidth: 360

    signal closeRequested()

    EnvSwitchState {
        id: switchState
        onConfirmed: root.closeRequested()
    }

    actions: [
        QLButton {
            objectName: "envSwitchCancel"
            kind: "text"
            text: "Cancel"
            onClicked: root.closeRequested()
        },
        QLButton {
            objectName: "envSwitchConfirm"
            kind: "text"
            text: "Confirm"
            onClicked: switchState.confirm()
        }
    ]

    Column {
        width: root.contentWidth
        spacing: 8
        Text {
            objectName: "envSwitchExplanation"
            textFormat: Text.PlainText
            width: parent.width
            text: switchState.explanation
            wrapMode: Text.Wrap
            font: QLTheme.theme.font("bodyMedium")
            color: QLTheme.theme.textColor("bodyMedium")
        }
        Repeater {
            model: switchState.environments
            delegate: QLRadioListRow {
                objectName: "envSwitchRow_" + modelData
                width: root.contentWidth
                title: modelData
                value: modelData
                groupValue: switchState.selected
                changeAction: function (value) { switchState.selected = value }
            }
        }
    }
}
