import QtQuick
import Quillorane.UiToolkit
import Quillorane.SecureMessaging
import Quillorane.SecureMessaging.L10n

// Any other failure: the error icon, "Something went wrong", "An error occurred. Please try again." and a
// Retry text button with the refresh icon that starts `retry` (a function).
Item {
    id: root

    property var retry: null

    implicitWidth: column.implicitWidth
    implicitHeight: column.implicitHeight

    Column {
        id: column
        anchors.centerIn: parent
        width: Math.min(root.width > 0 ? root.width - 32 : 320, 420)

        QLSvg {
            objectName: "tryAgainIcon"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 48
            height: 48
            source: "qrc:/qt/qml/Quillorane/SecureMessaging/components/assets/error_outline.svg"
            color: QLTheme.theme.colors.error
        }
        Item { width: 1; height: 10 }
        Text {
            objectName: "errorTitle"
            textFormat: Text.PlainText
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: ChatLocalization.l10n.errorSomethingWentWrong
            font: QLTheme.theme.font("titleMedium")
            color: QLTheme.theme.textColor("titleMedium")
        }
        Text {
            objectName: "errorMessage"
            textFormat: Text.PlainText
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: ChatLocalization.l10n.errorOccurredPleaseTryAgain
            font: QLTheme.theme.font("bodyMedium")
            color: QLTheme.theme.textColor("bodyMedium")
        }
        QLButton {
            id: retryButton
            objectName: "retryButton"
            anchors.horizontalCenter: parent.horizontalCenter
            kind: "text"
            text: ChatLocalization.l10n.errorRetry
            enabled: typeof root.retry === "function"
            // The same entry point as the connectivity view's button.
            readonly property var pressAction: root.retry
            contentItem: Row {
                spacing: 8
                QLSvg {
                    objectName: "refreshIcon"
                    anchors.verticalCenter: parent.verticalCenter
                    width: 18
                    height: 18
                    source: "qrc:/qt/qml/Quillorane/SecureMessaging/components/assets/refresh.svg"
                    color: retryButton.foregroundColor
                }
                Text {
                    textFormat: Text.PlainText
                    anchors.verticalCenter: parent.verticalCenter
                    text: retryButton.text
                    font: retryButton.font
                    color: retryButton.foregroundColor
                }
            }
            onClicked: {
                if (typeof root.retry === "function")
                    root.retry()
            }
        }
    }
}
