import QtQuick
import QtQuick.Controls
import Quillorane.UiToolkit
import Quillorane.Localization
import Quillorane.Safety
import Quillorane.Router

// The page of "/safety/escortline_explanation": what a journey asks of the member, the disclaimer, and
// continue, which closes this page and opens the PIN page.
Rectangle {
    id: root
    objectName: "EscortlineExplanationPage"

    property var button
    property string pageName: "EscortlineExplanationPage"

    readonly property alias pageState: explanation

    color: QLTheme.theme.colors.scaffoldBackground

    // Continue takes the keyboard at once (with the Tab reason, so its focus ring shows): Space or
    // Return goes on.
    Component.onCompleted: Qt.callLater(function() { continueButton.forceActiveFocus(Qt.TabFocusReason) })

    EscortlineExplanationPageState {
        id: explanation
        button: root.button
    }

    QLAppBar {
        id: appBar
        width: parent.width
        title: Localization.l10n.escortline
        canGoBack: true
        onBackRequested: AppRouter.popPage()
    }

    Flickable {
        id: body
        anchors.top: appBar.bottom
        anchors.bottom: continueButton.top
        anchors.bottomMargin: 16
        width: parent.width
        contentHeight: content.implicitHeight + 48
        clip: true
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: content
            y: 24
            width: Math.min(parent.width - 48, 640)
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 24

            QLSvg {
                width: 120
                height: 120
                anchors.horizontalCenter: parent.horizontalCenter
                source: "qrc:/qt/qml/Quillorane/Safety/assets/svgs/safety/escortline_btn.svg"
            }
            Text {
                objectName: "escortlineExplanationText"
                textFormat: Text.PlainText
                width: parent.width
                wrapMode: Text.WordWrap
                text: Localization.l10n.escortlineExplanation
                color: QLTheme.theme.colors.onSurface
                font: QLTheme.theme.font("bodyLarge")
            }
            Item { width: 1; height: 16 }
            Text {
                textFormat: Text.PlainText
                width: parent.width
                wrapMode: Text.WordWrap
                text: Localization.l10n.escortlineExplanationDisclaimer
                color: QLTheme.theme.colors.onSurfaceVariant
                font: QLTheme.theme.font("labelSmall")
            }
        }
    }

    QLFilledButton {
        id: continueButton
        objectName: "escortlineContinueButton"
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 24
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(parent.width - 48, 640)
        text: Localization.l10n.continueBtn
        pressAction: function() { explanation.clickContinueBtn() }
    }
}
