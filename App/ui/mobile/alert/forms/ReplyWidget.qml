import QtQuick
import Quillorane.AlertForms
import Quillorane.Localization
import Quillorane.UiToolkit

// The reply form of one alert: when a comment is asked for or something is attached, the card
// "reply-card" (heading, errors, comment field); the photo and position sections the alert asks for;
// "Send Response". `submitted` fires as a send starts, `done` when it ended with an answer; a failed
// send keeps everything entered.
Item {
    id: root

    property string messageId: ""
    readonly property alias formState: reply
    signal submitted()
    signal done()

    // Typing goes to the comment, where the alert asks for one, after what was kept of it.
    function focusComment() {
        if (!comment.visible)
            return
        comment.editor.forceActiveFocus()
        comment.editor.cursorPosition = comment.editor.length
    }

    implicitWidth: 480
    implicitHeight: reply.hasAlert ? column.implicitHeight : 0

    ReplyFormState {
        id: reply
        messageId: root.messageId
        onSubmitted: root.submitted()
        onDone: root.done()
    }

    // A click outside the comment field takes its focus.
    TapHandler {
        onTapped: root.forceActiveFocus()
    }

    Column {
        id: column
        width: root.width
        visible: reply.hasAlert
        enabled: !reply.sending
        spacing: 16

        Rectangle {
            objectName: "reply-card"
            width: parent.width
            visible: reply.showCard
            height: card.implicitHeight + 32
            radius: 12
            color: QLTheme.theme.colors.surface
            border.width: 1
            border.color: QLTheme.theme.colors.divider

            Column {
                id: card
                x: 16
                y: 16
                width: parent.width - 32
                spacing: 12

                Text {
                    textFormat: Text.PlainText
                    width: parent.width
                    text: Localization.l10n.replyRequested
                    font: QLTheme.theme.font("titleMedium")
                    color: QLTheme.theme.colors.onSurface
                }
                ErrorFormWidget {
                    objectName: "replyErrors"
                    width: parent.width
                    errors: reply.errors
                }
                QLTextArea {
                    id: comment
                    objectName: "replyComment"
                    inputName: "Auto_TextField_reply-comment"
                    width: parent.width
                    visible: reply.requestComment
                    label: Localization.l10n.messageBodyLabel
                    text: reply.comment
                    onTextChanged: reply.comment = text
                }
            }
        }
        MessageImageWidget {
            width: parent.width
            visible: reply.requestImage
            attachments: reply.attachments
        }
        MessageLocationWidget {
            width: parent.width
            visible: reply.requestLocation
            attachments: reply.attachments
        }
        MessageSubmitButton {
            text: Localization.l10n.sendReply
            loading: reply.sending
            pressAction: function () {
                root.forceActiveFocus()
                reply.submit()
            }
        }
    }
}
