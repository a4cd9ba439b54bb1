import QtQuick
import Quillorane.UiToolkit
import "AsyncAction.js" as AsyncAction

// A text, elevated or outlined button whose pressAction may take time: while it runs the button shows a
// spinner and ignores presses. Any other kind fails with "Button type not supported".
QLButton {
    id: root

    // A function; it may return a promise. No action: the button is disabled.
    property var pressAction: null
    property bool supported: ["text", "elevated", "outlined"].indexOf(kind) >= 0

    // The pressAction failed: the failure passes on to whoever listens.
    signal failed(var error)

    enabled: supported && typeof pressAction === "function" && !busy

    Component.onCompleted: {
        if (!supported)
            throw new Error("Button type not supported")
    }

    onClicked: {
        if (busy || typeof pressAction !== "function")
            return
        busy = true
        AsyncAction.run(pressAction, function () { if (root) root.busy = false }, function (error) { if (root) root.failed(error) })
    }
}
