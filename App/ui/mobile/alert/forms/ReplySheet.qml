import QtQuick
import QtQuick.Controls
import Quillorane.AlertForms
import Quillorane.UiToolkit

// The reply sheet of one alert: a modal sheet from the bottom of the window, up to its full height,
// holding the reply form. A send that ended with an answer closes it and runs `afterSend` (the pages
// reload the alert); a failed send leaves it open with what was entered. The form keeps the alert it was
// opened for; the sheet closes when its page shows another alert or the alert opener opens one.
Popup {
    id: sheet

    property string messageId: ""
    property var afterSend: null
    // The alert the open sheet answers.
    property string openedFor: ""

    onAboutToShow: openedFor = messageId
    onMessageIdChanged: if (visible && messageId !== openedFor) close()
    readonly property AlertOpenings openings: AlertOpenings {
        onOpening: sheet.close()
    }

    objectName: "replySheet"
    parent: Overlay.overlay
    modal: true
    dim: true
    // Takes the keyboard while open, so that Escape reaches it.
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    QLFocusReturn.enabled: true
    // Steps aside while another page is in front of its page; the draft keeps what was typed.
    QLPageLayer.enabled: true
    width: Math.min(parent ? parent.width : 700, 700)
    readonly property Item form: formLoader.item
    // The form is shown once its alert is read; then typing goes to its message.
    readonly property bool formShown: form !== null && form.formState.hasAlert
    onFormShownChanged: if (formShown && opened) form.focusComment()
    onOpened: if (formShown) form.focusComment()
    height: Math.min(parent ? parent.height : 800, (form ? form.implicitHeight : 200) + 48)
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height : 0
    padding: 24

    background: Rectangle {
        color: QLTheme.theme.colors.surface
        radius: 16
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 16
            color: parent.color
        }
    }

    contentItem: Flickable {
        clip: true
        contentWidth: width
        contentHeight: sheet.form ? sheet.form.implicitHeight : 0
        boundsBehavior: Flickable.StopAtBounds
        // Made afresh at every opening, from the alert's draft (kept until the reply is sent).
        Loader {
            id: formLoader
            width: parent.width
            active: sheet.visible
            sourceComponent: ReplyWidget {
                messageId: sheet.openedFor
                onDone: {
                    sheet.close()
                    if (typeof sheet.afterSend === "function")
                        sheet.afterSend()
                }
            }
        }
    }
}
