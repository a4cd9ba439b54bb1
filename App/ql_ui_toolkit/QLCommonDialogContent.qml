import QtQuick
import Quillorane.UiToolkit
import Quillorane.Localization

// The standard message dialog: an optional icon and title, the message (at most 400 wide), an optional
// detail below it that the member can select and copy (a number to dial by hand), and one or two buttons. The secondary button appears only with a secondaryLabel; the primary one is always
// there, labelled "OK" (localised) by default. A button without its action closes the dialog; a given
// action does not close it by itself.
QLAlertDialog {
    id: root

    property Component icon
    property string titleText: ""
    property string message: ""
    property string detail: ""
    property string secondaryLabel: ""
    property var secondaryAction: null
    property string primaryLabel: ""
    property var primaryAction: null
    // The message's greatest width (400; less in a narrow window).
    property real maxMessageWidth: 400
    // Escape's answer where the dialog has one of its own (a notice whose only way out is its button).
    property var cancelAction: null

    readonly property string contentStyle: QLTheme.theme.value("dialog", "contentStyle") ?? "bodyLarge"

    signal closeRequested()

    // Escape: `cancelAction` where given, else the secondary button's answer where there is one, else a
    // close.
    function cancel() {
        if (root.cancelAction)
            root.cancelAction()
        else if (root.secondaryLabel.length > 0 && root.secondaryAction)
            root.secondaryAction()
        else
            root.closeRequested()
    }

    titleComponent: titleText.length > 0 ? titleRow : null
    actions: [
        QLButton {
            objectName: "secondaryButton"
            kind: "text"
            visible: root.secondaryLabel.length > 0
            text: root.secondaryLabel
            onClicked: root.secondaryAction ? root.secondaryAction() : root.closeRequested()
        },
        QLButton {
            objectName: "primaryButton"
            kind: "text"
            text: root.primaryLabel.length > 0 ? root.primaryLabel : Localization.l10n.ok
            onClicked: root.primaryAction ? root.primaryAction() : root.closeRequested()
        }
    ]

    Column {
        spacing: 12

        Text {
            objectName: "dialogMessage"
            textFormat: Text.PlainText
            width: Math.min(implicitWidth, root.maxMessageWidth)
            text: root.message
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignLeft
            font: QLTheme.theme.font(root.contentStyle)
            color: QLTheme.theme.textColor(root.contentStyle)
        }

        TextEdit {
            objectName: "dialogDetail"
            textFormat: TextEdit.PlainText
            visible: root.detail.length > 0
            width: Math.min(implicitWidth, root.maxMessageWidth)
            text: root.detail
            readOnly: true
            selectByMouse: true
            wrapMode: TextEdit.Wrap
            font: QLTheme.theme.font("headlineSmall")
            color: QLTheme.theme.textColor("headlineSmall")
            selectionColor: QLTheme.theme.colors.primary
            selectedTextColor: QLTheme.theme.colors.onPrimary
        }
    }

    Component {
        id: titleRow
        Row {
            spacing: root.icon ? 8 : 0
            Loader { sourceComponent: root.icon; active: root.icon !== null; anchors.verticalCenter: parent.verticalCenter }
            Text {
                textFormat: Text.PlainText
                width: Math.min(implicitWidth, root.maxMessageWidth)
                text: root.titleText
                wrapMode: Text.Wrap
                font: QLTheme.theme.font("headlineSmall")
                color: QLTheme.theme.textColor("headlineSmall")
            }
        }
    }
}
