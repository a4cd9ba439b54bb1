import QtQuick
import Quillorane.UiToolkit
import Quillorane.SecureMessaging
import Quillorane.SecureMessaging.L10n

// A connection failure: the no-internet icon, "No Internet Connection", the hint and a Retry button that
// shows its progress until `retry` (a function; it may return a promise) ends.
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
            objectName: "noConnectivityIcon"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 48
            height: 48
            source: "qrc:/qt/qml/Quillorane/SecureMessaging/components/assets/wifi_off.svg"
            color: QLTheme.theme.colors.onSurfaceVariant
        }
        Item { width: 1; height: 10 }
        Text {
            objectName: "errorTitle"
            textFormat: Text.PlainText
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: ChatLocalization.l10n.errorNoInternetConnection
            font: QLTheme.theme.font("titleMedium")
            color: QLTheme.theme.textColor("titleMedium")
        }
        Text {
            objectName: "errorMessage"
            textFormat: Text.PlainText
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: ChatLocalization.l10n.errorNoDeviceConnectivity
            font: QLTheme.theme.font("bodyMedium")
            color: QLTheme.theme.textColor("bodyMedium")
        }
        QLAsyncButton {
            objectName: "retryButton"
            anchors.horizontalCenter: parent.horizontalCenter
            kind: "text"
            text: ChatLocalization.l10n.errorRetry
            pressAction: root.retry
        }
    }
}
