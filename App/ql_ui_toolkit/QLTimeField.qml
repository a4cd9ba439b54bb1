import QtQuick
import Quillorane.UiToolkit

// A time typed as HH:MM (digits only) or picked with the clock button. `changeAction(hour, minute)` is
// called with a valid time when the field loses focus; anything else shows `errorLabel`.
QLTextInputFrame {
    id: root

    property int initialHour: 0
    property int initialMinute: 0
    property var changeAction: null

    readonly property alias state: fieldState
    property alias errorLabel: root.errorText

    function validate() { return fieldState.invalid() ? errorLabel : "" }

    function openTimePicker() {
        const picker = QLDialogs.openAtRoot(QLDialogs.timePicker, root,
                                            { hour: root.initialHour, minute: root.initialMinute })
        picker.accepted.connect(function (h, m) { fieldState.pick(h, m) })
    }

    width: 220
    showError: fieldState.error
    buttonIcon: "clock"
    onButtonClicked: openTimePicker()

    TimeFieldState {
        id: fieldState
        initialTime: new Date(2000, 0, 1, root.initialHour, root.initialMinute)
        onTextChanged: {
            root.field.text = text
            root.field.cursorPosition = root.field.text.length
        }
        onTimeEntered: (hour, minute) => { if (root.changeAction) root.changeAction(hour, minute) }
    }

    Component.onCompleted: field.text = fieldState.text

    Connections {
        target: root.field
        function onTextEdited() { fieldState.edit(root.field.text) }
        function onActiveFocusChanged() { fieldState.setFocused(root.field.activeFocus) }
    }
}
