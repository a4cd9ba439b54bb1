pragma Singleton
import QtQuick

// Showing dialogs from anywhere: QLDialogs.showCustomSizeDialog(item, component, { barrierDismissible })
// and QLDialogs.showQlMonthPicker(item, firstDate, initialDate, lastDate) return a promise, resolved once
// the dialog has closed (the month picker's with the month chosen); QLDialogs.openAtRoot(component, item,
// properties) returns the dialog itself. Each dialog goes with the page of `item`: it steps aside while
// another page is in front of it.
QtObject {
    id: dialogs

    // By file, not by type: the module's own types are not visible to its singleton.
    readonly property Component customSize: Qt.createComponent("QLCustomSizeDialog.qml")
    readonly property Component monthPicker: Qt.createComponent("QLMonthPicker.qml")
    readonly property Component datePicker: Qt.createComponent("QLDatePickerDialog.qml")
    readonly property Component timePicker: Qt.createComponent("QLTimePickerDialog.qml")

    function windowRoot(context) {
        let item = context
        while (item.parent)
            item = item.parent
        return item
    }

    // Shows `component` in a dialog of its own size; resolves when the dialog has closed. A press
    // outside closes it only while `barrierDismissible` (default true). A content item with a
    // `closeRequested` signal closes the dialog through it.
    function showCustomSizeDialog(context, component, options) {
        const dismissible = !options || options.barrierDismissible !== false
        const root = windowRoot(context)
        return new Promise(function (resolve) {
            // Made without a parent, so that the popup takes it in: an item that has one stays where it is,
            // under the popup's dimmed layer and out of reach of the pointer.
            const content = component.createObject(null)
            const popup = customSize.createObject(root, { dismissible: dismissible, content: content,
                                                          openedFrom: context })
            if (content && content.closeRequested)
                content.closeRequested.connect(function () { popup.close() })
            popup.finished.connect(function () {
                // The popup does not own its content: it goes with it. A popup that closes because its
                // window is going is being destroyed already, and destroying it again fails.
                try {
                    if (content)
                        content.destroy()
                    popup.destroy()
                } catch (alreadyGoing) {
                }
                resolve()
            })
            popup.open()
        })
    }

    // Opens a dialog made from `component` with `properties` at the window's root, opened from `from` (it
    // goes with that item's page), and lets it go once closed for good, also when `from` has gone with its
    // page. Returns it. The fields' pickers (`datePicker`, `timePicker`) are made so.
    function openAtRoot(component, from, properties) {
        const made = component.createObject(windowRoot(from), Object.assign({ openedFrom: from }, properties))
        made.finished.connect(function () { made.destroy() })
        made.open()
        return made
    }

    // The month the member picks (a Date on its first day), or null when the dialog is dismissed.
    function showQlMonthPicker(context, firstDate, initialDate, lastDate) {
        return new Promise(function (resolve) {
            let chosen = null
            const picker = openAtRoot(monthPicker, context,
                                      { firstDate: firstDate, lastDate: lastDate, selectedDate: initialDate })
            picker.accepted.connect(function (d) { chosen = d })
            picker.finished.connect(function () { resolve(chosen) })
        })
    }
}
