pragma Singleton
import QtQuick

// Dialogs any page can show: BuildContextX.showAlertDialog(item, title, message) resolves once the
// dialog has closed. The dialog goes with the page of `item`: it steps aside while another page is in
// front of it.
QtObject {
    // By file, not by type: the module's own types are not visible to its singleton.
    readonly property Component alert: Qt.createComponent("AlertDialogPopup.qml")

    function windowRoot(context) {
        let item = context
        while (item.parent)
            item = item.parent
        return item
    }

    function showAlertDialog(context, title, message) {
        const root = windowRoot(context)
        return new Promise(function (resolve) {
            const popup = alert.createObject(root, { title: title, message: message, openedFrom: context })
            popup.finished.connect(function () {
                popup.destroy()
                resolve()
            })
            popup.open()
        })
    }
}
