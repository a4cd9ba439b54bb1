import QtQuick
import QtQuick.Controls
import Quillorane.AlertForms
import Quillorane.Localization
import Quillorane.UiToolkit

// The new-message form: errors, category, title, message, photo, position and "Send Message". While
// the categories load the form is covered by the loading veil; loaded without any category it shows
// the notice instead. `sent` fires once the message went out (the dialog or page then closes).
Item {
    id: root
    objectName: "form"

    readonly property alias formState: form
    // Set by a responsive dialog that holds the form: a sent message closes it.
    property var dialog: null
    signal sent()

    CreateMessageFormState {
        id: form
        onSent: {
            root.sent()
            if (root.dialog)
                root.dialog.closeRequested()
        }
    }

    Text {
        objectName: "formNotice"
        textFormat: Text.PlainText
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 480)
        visible: form.notice.length > 0
        text: form.notice
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        font: QLTheme.theme.font("bodyLarge")
        color: QLTheme.theme.colors.onSurface
    }

    QLLoading {
        anchors.fill: parent
        visible: form.notice.length === 0
        loading: form.loading

        Flickable {
            id: scroll
            anchors.fill: parent
            clip: true
            contentWidth: width
            contentHeight: fields.implicitHeight + 48
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}

            // A click outside the fields takes their focus.
            TapHandler {
                onTapped: scroll.forceActiveFocus()
            }

            Column {
                id: fields
                x: 24
                y: 24
                width: scroll.width - 48
                spacing: 16

                ErrorFormWidget {
                    objectName: "formErrors"
                    width: parent.width
                    errors: form.errors
                }
                MessageCategoryWidget {
                    objectName: "categoryWidget"
                    categories: form.categories
                    chosenIndex: form.chosenIndex
                    categoryMissing: form.categoryMissing
                    onSelected: function (index) { form.chooseCategory(index) }
                }
                QLTextArea {
                    id: titleField
                    objectName: "titleField"
                    inputName: "Auto_TextField_reply-comment"
                    width: parent.width
                    label: Localization.l10n.title
                    text: form.title
                    onTextChanged: form.title = text
                }
                QLTextArea {
                    id: bodyField
                    objectName: "bodyField"
                    inputName: "Auto_TextField_reply-comment"
                    width: parent.width
                    label: Localization.l10n.messageBodyLabel
                    multiLine: true
                    text: form.body
                    onTextChanged: form.body = text
                }
                MessageImageWidget {
                    width: parent.width
                    attachments: form.attachments
                }
                MessageLocationWidget {
                    width: parent.width
                    attachments: form.attachments
                }
                MessageSubmitButton {
                    objectName: "Auto_Button_send-message"
                    text: Localization.l10n.sendMessage
                    loading: form.sending
                    pressAction: function () {
                        scroll.forceActiveFocus()
                        form.send()
                    }
                }
            }
        }
    }
}
