import QtQuick
import Quillorane.Localization
import Quillorane.UiToolkit

// The choice of one sound: a radio row per entry (the current value selected) and Cancel. Choosing
// another entry asks for it to be saved and closes at once.
QLAlertDialog {
    id: root
    objectName: "soundChoiceDialog"

    property var choices: []
    property string current: ""
    property var chooseAction: null

    signal closeRequested()

    title: Localization.l10n.selectSound
    actions: [
        QLButton {
            objectName: "soundCancel"
            kind: "text"
            text: Localization.l10n.cancel
            onClicked: root.closeRequested()
        }
    ]

    Column {
        width: 280
        Repeater {
            model: root.choices
            SettingsRadioRow {
                required property var modelData
                objectName: "sound_" + modelData.value
                width: parent.width
                title: Localization.l10n[modelData.labelKey]
                value: modelData.value
                groupValue: root.current
                changeAction: function (value) {
                    if (root.chooseAction)
                        root.chooseAction(value)
                    root.closeRequested()
                }
            }
        }
    }
}
