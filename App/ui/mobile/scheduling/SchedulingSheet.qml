import QtQuick
import QtQuick.Controls
import Quillorane.UiToolkit

// A modal sheet rising from the bottom of the window: a rounded-top card of `sheetHeight` (at most
// the window's height) holding the content. It takes the keyboard while open: Tab walks its content,
// Escape closes it and the keyboard goes back to what opened it.
Popup {
    id: root

    property real sheetHeight: 350
    default property alias content: card.data

    parent: Overlay.overlay
    modal: true
    dim: true
    focus: true
    padding: 0
    width: parent ? Math.min(parent.width, 640) : 360
    height: parent ? Math.min(sheetHeight, parent.height) : sheetHeight
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height : 0
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    // Closed, it gives the keyboard back to what opened it.
    QLFocusReturn.enabled: true
    QLPageLayer.enabled: true
    background: Item {}

    RoundedTopCard {
        id: card
        anchors.fill: parent
    }
}
