import QtQuick
import Quillorane.UiToolkit
import Quillorane.Localization
import Quillorane.Safety
import Quillorane.Router

// The page of "/safety/customFormConfirm" after a form was sent: the success message and, when the
// button has content to show, that content on a white card; Close returns to where the form was opened.
Rectangle {
    id: root
    objectName: "CustomFormConfirmPage"

    property var button
    property string pageName: "CustomFormConfirmPage"
    property string route: ""
    property string location: ""

    signal backRequested()

    readonly property alias confirmState: confirm

    color: QLTheme.theme.colors.scaffoldBackground

    CustomFormConfirmState {
        id: confirm
        button: root.button
    }

    QLAppBar {
        id: appBar
        width: parent.width
        title: confirm.title
        canGoBack: true
        onBackRequested: AppRouter.popPage()
    }

    Text {
        id: message
        objectName: "customFormSuccessMessage"
        textFormat: Text.PlainText
        anchors.top: appBar.bottom
        anchors.topMargin: 24
        anchors.horizontalCenter: parent.horizontalCenter
        width: parent.width - 48
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: Localization.l10n.submitSuccessMessage
        font: QLTheme.theme.font("titleLarge")
        // Success reads green in both themes.
        color: "#4CAF50"
    }

    Rectangle {
        objectName: "customFormContentCard"
        anchors.top: message.bottom
        anchors.topMargin: 24
        anchors.bottom: closeButton.top
        anchors.bottomMargin: 24
        anchors.horizontalCenter: parent.horizontalCenter
        width: parent.width - 48
        visible: confirm.hasContent
        radius: 12
        color: "white"
        // Seen against a light page too.
        border.width: 1
        border.color: QLTheme.theme.colors.outlineVariant

        QLWebView {
            objectName: "customFormContentView"
            anchors.fill: parent
            anchors.margins: 12
            // The card is white in both themes.
            theme: QLTheme.lightTheme
            html: confirm.contentHtml
        }
    }

    QLFilledButton {
        id: closeButton
        objectName: "customFormCloseButton"
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 24
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(parent.width - 48, 400)
        text: Localization.l10n.close
        pressAction: function () { AppRouter.popPage() }
    }
}
