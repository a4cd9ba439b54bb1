pragma Singleton
import QtQuick
import Quillorane.UiToolkit

// Dialogs any page can show: BuildContextX.showAlertDialog(item, title, message) resolves once the
// dialog has closed. The dialog goes with the page of `item`: it steps aside while another page is in
// front of it.
QtObject {
    // By file, not by type: the module's own types are not visible to its singleton.
    readonly property Component alert: Qt.createComponent("AlertDialogPopup.qml")

    function showAlertDialog(context, title, message) {
        return new Promise(function (resolve) {
            QLDialogs.openAtRoot(alert, context, { title: title, message: message }).finished.connect(resolve)
        })
    }
}
