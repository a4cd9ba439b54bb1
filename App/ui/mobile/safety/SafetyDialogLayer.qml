import QtQuick
import Quillorane.UiToolkit
import Quillorane.Safety

// Shows the safety actions' dialogs (the check-in's retry dialog, the number to dial by hand) over the
// window while it exists; a tap outside does not close them. A shell that makes the layer at the first
// request hands that request to show().
Item {
    id: root
    objectName: "safetyDialogLayer"

    Component.onCompleted: SafetyDialogHost.attached = true
    Component.onDestruction: SafetyDialogHost.attached = false

    // Shows dialog `id` and answers it: true for the primary button, false when it closes otherwise.
    function show(id, title, message, cancelText, okText, detail) {
        let answered = false
        const answer = function (accepted) {
            if (answered)
                return
            answered = true
            SafetyDialogHost.answer(id, accepted)
        }
        // The dialog's content is made inside the call below and takes its request from the queue.
        root.pending.push({ id: id, title: title, message: message, cancelText: cancelText, okText: okText,
                            detail: detail, answer: answer })
        QLDialogs.showCustomSizeDialog(root, dialog, { barrierDismissible: false }).then(function () { answer(false) })
    }

    Connections {
        target: SafetyDialogHost
        function onDialogRequested(id, title, message, cancelText, okText, detail) {
            root.show(id, title, message, cancelText, okText, detail)
        }
        // A sign-out closes them all.
        function onDismissed() {
            for (const content of root.shown.slice())
                content.closeRequested()
        }
    }

    // The request a newly made dialog takes, oldest first.
    property var pending: []
    // The dialogs' contents while they show.
    property var shown: []

    Component {
        id: dialog
        QLCommonDialogContent {
            id: content
            objectName: "safetyDialog"
            property var request: null
            maxMessageWidth: Math.min(400, root.width - 96)
            Component.onCompleted: {
                request = root.pending.shift()
                root.shown.push(content)
            }
            Component.onDestruction: {
                const at = root.shown.indexOf(content)
                if (at >= 0)
                    root.shown.splice(at, 1)
            }
            titleText: request ? request.title : ""
            message: request ? request.message : ""
            // A number to dial by hand, to select and copy.
            detail: request && request.detail ? request.detail : ""
            secondaryLabel: request ? request.cancelText : ""
            primaryLabel: request ? request.okText : ""
            primaryAction: function () {
                if (content.request)
                    content.request.answer(true)
                content.closeRequested()
            }
        }
    }
}
