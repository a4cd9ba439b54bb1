import QtQuick
import QtQuick.Templates as T
import Quillorane.UiToolkit

// The modal popup under the toolkit's dialogs: centred over the window, dimming it. `dismissible`
// lets a press outside close it. Every one answers the keyboard: Escape cancels (the content's
// `cancel()` when it has one, else the popup closes) unless `escapeCancels` is false, and Return or
// Enter press the content's default button (QLAlertDialog). The content takes the focus when it opens.
T.Popup {
    id: root

    property bool dismissible: true
    property bool escapeCancels: true
    // The item that answers the keys: the content item, or the item a loader there made.
    property Item dialogContent: contentItem

    function answeringContent() {
        const content = root.dialogContent
        if (content && content.sourceComponent !== undefined && content.item !== undefined)
            return content.item
        return content
    }

    function cancel() {
        const content = answeringContent()
        if (content && typeof content.cancel === "function")
            content.cancel()
        else
            root.close()
    }

    function focusContent() {
        const content = answeringContent()
        if (!content)
            return
        for (let item = content.Window.activeFocusItem; item; item = item.parent) {
            if (item === content)
                return
        }
        content.forceActiveFocus()
    }

    anchors.centerIn: parent
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)
    modal: true
    dim: true
    // Takes the keyboard while open, so that its keys reach it.
    focus: true
    padding: 0
    // Escape goes through `cancel()` (below), never straight to close().
    closePolicy: dismissible ? T.Popup.CloseOnPressOutside : T.Popup.NoAutoClose

    onOpened: focusContent()
    // Closed, it gives the keyboard back to what opened it.
    QLFocusReturn.enabled: true
    // One made on a page steps aside while another page is in front of it (the SOS page, the emergency
    // window), and comes back with its page. One made at the window's root names the item it was opened
    // from, and goes with that item's page; one of no page goes with the page in front when it opened.
    property Item openedFrom: null
    QLPageLayer.enabled: true
    QLPageLayer.openedFrom: root.openedFrom

    // Closed for good, not stepping aside: what made it at the window's root lets it go then.
    signal finished()
    onClosed: if (!QLPageLayer.steppedAside) root.finished()
    QLPageLayer.onSteppedAsideChanged: if (!QLPageLayer.steppedAside && !root.visible) root.finished()

    // The top modal popup alone gets its shortcuts: one under it stays quiet.
    property list<QtObject> keyHandlers: [
        Shortcut {
            sequences: [StandardKey.Cancel]
            enabled: root.opened && root.escapeCancels
            onActivated: root.cancel()
        }
    ]

    T.Overlay.modal: Rectangle {
        color: Qt.rgba(0, 0, 0, 0.54)
    }
    background: null
}
