import QtQuick
import Quillorane.UiToolkit

// A date typed in the order of `pattern` (digits only; the field adds the separators) or picked from
// the calendar. `changeAction(date)` is called with a complete date, clamped into
// [firstDate, lastDate], when the field loses focus; an incomplete entry shows `errorLabel`, and so does an
// empty one unless `emptyAllowed` (an optional date). Left empty, the field calls `clearAction()`. The date
// given is a day: read it with QLDays or hand it to C++ as a QDate, never through its local fields.
QLTextInputFrame {
    id: root

    property string pattern: ""
    property date firstDate
    property date lastDate
    property date initialDate
    // Where the calendar opens while the field is empty (no initial date); today when not set.
    property date calendarDate
    // The date picker's locale name ("de", "ht"); empty for the application's.
    property string locale: ""
    property var changeAction: null
    property var clearAction: null
    property bool emptyAllowed: false
    property bool showCalendarButton: true

    readonly property alias state: fieldState
    property alias errorLabel: root.errorText

    function validate() { return fieldState.invalid() ? errorLabel : "" }

    function openDatePicker() {
        const picker = QLDialogs.openAtRoot(QLDialogs.datePicker, root, {
            firstDate: root.firstDate, lastDate: root.lastDate,
            selectedDate: fieldState.pickerStartDate(), pickerLocale: root.locale
        })
        picker.accepted.connect(function (d) { fieldState.pick(d) })
    }

    width: 220
    hint: fieldState.hint
    showError: fieldState.error
    buttonIcon: showCalendarButton ? "calendar" : ""
    onButtonClicked: openDatePicker()
    onFieldTapped: if (!showCalendarButton) openDatePicker()

    DateFieldState {
        id: fieldState
        pattern: root.pattern
        firstDate: root.firstDate
        lastDate: root.lastDate
        initialDate: root.initialDate
        calendarDate: root.calendarDate
        emptyAllowed: root.emptyAllowed
        onTextChanged: {
            root.field.text = text
            root.field.cursorPosition = root.field.text.length
        }
        onDateEntered: date => { if (root.changeAction) root.changeAction(date) }
        onDateCleared: if (root.clearAction) root.clearAction()
    }

    Component.onCompleted: field.text = fieldState.text

    Connections {
        target: root.field
        function onTextEdited() { fieldState.edit(root.field.text) }
        function onActiveFocusChanged() { fieldState.setFocused(root.field.activeFocus) }
    }
}
