import QtQuick
import Quillorane.AlertForms
import Quillorane.Localization
import Quillorane.UiToolkit

// Shows the new-message form in a dialog whenever it is asked for (the home page's report tile): a
// responsive dialog titled "Create Message" with a cancel button, closed by a click outside it and
// once the message is sent. `show()` shows it at once (the shell makes the host at the first request).
// The dialog belongs to `page`, the page in front when it was asked for: it steps aside while another page
// is in front of that one.
Item {
    id: host

    property Item page: null

    function show() { QLDialogs.showCustomSizeDialog(host.page ? host.page : host, formDialog) }

    Component {
        id: formDialog
        QlResponsiveDialog {
            objectName: "createMessageDialog"
            title: Localization.l10n.createMessageTitle
            cancelLabel: Localization.l10n.cancel
            // From its file when asked for: the form is not compiled at start.
            contentComponent: Qt.createComponent(Qt.resolvedUrl("CreateMessageForm.qml"))
        }
    }

    Connections {
        target: MessageFormRequests
        function onCreateMessageFormRequested() { host.show() }
    }
}
