import QtQuick
import Quillorane.AlertForms
import Quillorane.Localization
import Quillorane.UiToolkit

// The inline poll: "Please select a response" and one outlined button per option of the first poll.
// A choice shows the undo bar for 3 s and disables the options; the answer goes out when the time is
// up (then the alert is reloaded), unless Undo came first. The bar speaks of this alert: it goes when
// the poll shows another alert, leaves the screen or an alert is opened over it (the answer still goes),
// and comes back when the poll shows this alert again while its answer still waits.
Column {
    id: root

    property string messageId: ""
    property real padding: 0
    readonly property alias pollState: poll
    property var undoBar: null
    // The app's theme unless a page that always shows one theme sets it.
    property var theme: QLTheme.theme

    topPadding: padding
    bottomPadding: padding
    leftPadding: padding
    rightPadding: padding
    spacing: 8

    InlinePollState {
        id: poll
        messageId: root.messageId
        onMessageIdChanged: {
            root.dismissUndoBar()
            root.showPendingUndo()
        }
        // The answer went (or was undone): nothing is left to undo.
        onSendingChanged: if (!sending) root.dismissUndoBar()
    }
    readonly property AlertOpenings openings: AlertOpenings {
        onOpening: root.dismissUndoBar()
    }
    Component.onCompleted: showPendingUndo()
    Component.onDestruction: dismissUndoBar()

    function dismissUndoBar() {
        if (root.undoBar)
            root.undoBar.dismiss()
        root.undoBar = null
    }

    // The answer of this alert chosen before still waits: its undo bar again.
    function showPendingUndo() {
        if (root.undoBar || poll.undoText.length === 0)
            return
        showUndoBar(poll.undoText)
    }

    function choose(index) {
        const text = poll.choose(index)
        if (text.length === 0)
            return
        showUndoBar(text)
    }

    function showUndoBar(text) {
        const bar = QLFlushbar.undoFlushbar(text, QLTheme.theme.colors.primary, function () {
            poll.undo()
            root.dismissUndoBar()
        }, QLTheme.theme.colors.onPrimary)
        root.undoBar = bar
        bar.show()
    }

    Text {
        textFormat: Text.PlainText
        width: root.width - root.leftPadding - root.rightPadding
        text: Localization.l10n.pleaseSelectAResponse
        font: root.theme.font("titleMedium")
        color: root.theme.colors.onSurface
    }
    Flow {
        objectName: "pollOptions"
        width: root.width - root.leftPadding - root.rightPadding
        spacing: 6
        Repeater {
            model: poll.options
            QLButton {
                objectName: "pollOption"
                kind: "outlined"
                theme: root.theme
                enabled: !poll.sending
                text: modelData.text
                width: Math.min(implicitWidth, parent.width)
                onClicked: root.choose(index)
            }
        }
    }
}
