import QtQuick
import QtQuick.Templates as T
import Quillorane.UiToolkit

// The modal popup under the toolkit's dialogs: centred over the window, dimming it. `dismissible`
// lets a press outside (or Escape) close it.
T.Popup {
    id: root

    property bool dismissible: true

    anchors.centerIn: parent
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)
    modal: true
    dim: true
    // Takes the keyboard while open, so that Escape reaches it.
    focus: true
    padding: 0
    closePolicy: dismissible ? T.Popup.CloseOnPressOutside | T.Popup.CloseOnEscape : T.Popup.NoAutoClose

    T.Overlay.modal: Rectangle {
        color: Qt.rgba(0, 0, 0, 0.54)
    }
    background: null
}
