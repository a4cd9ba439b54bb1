import QtQuick
import Quillorane.UiToolkit
import Quillorane.Localization
import Quillorane.Support

// The connection test's results: the connection type, the internet and the member API. The probes
// start once, when this is first shown, and the results are written to the log.
Column {
    id: root
    objectName: "connectionDiagnostics"

    readonly property var l10n: Localization.l10n
    readonly property alias diagnostics: diagnostics


    ConnectionDiagnosticsState { id: diagnostics }
    Component.onCompleted: diagnostics.start()

    Item {
        width: root.width
        height: Math.max(32, typeLabel.implicitHeight)
        Text {
            id: typeLabel
            textFormat: Text.PlainText
            anchors.left: parent.left
            anchors.right: typeEnd.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            text: root.l10n.supportDiagnosticsConnectionType
            wrapMode: Text.Wrap
            font: QLTheme.theme.font("bodyLarge")
            color: QLTheme.theme.textColor("bodyLarge")
        }
        Item {
            id: typeEnd
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(24, typeText.implicitWidth)
            height: 24
            QLCircularProgressIndicator {
                anchors.centerIn: parent
                width: 18
                height: 18
                minimumSize: 18
                strokeWidth: 2
                visible: diagnostics.api === null || diagnostics.api === undefined
            }
            Text {
                id: typeText
                objectName: "connectionType"
                textFormat: Text.PlainText
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                visible: !(diagnostics.api === null || diagnostics.api === undefined)
                text: diagnostics.connectionType
                font: QLTheme.theme.font("bodyLarge")
                color: QLTheme.theme.textColor("bodyLarge")
            }
        }
    }
    DiagnosticStatus {
        objectName: "internetStatus"
        width: root.width
        label: root.l10n.supportDiagnosticsInternet
        result: diagnostics.internet
    }
    Item { width: 1; height: 16 }
    GroupLabel {
        width: root.width
        padding: 0
        height: implicitHeight + 8
        text: root.l10n.supportDiagnosticsQuilloraneServices
    }
    DiagnosticStatus {
        objectName: "apiStatus"
        width: root.width
        label: root.l10n.supportDiagnosticsAPI
        result: diagnostics.api
    }
    Item { width: 1; height: 20 }
    Text {
        textFormat: Text.PlainText
        width: root.width
        text: root.l10n.supportDiagnosticsHelp
        wrapMode: Text.Wrap
        font: QLTheme.theme.font("bodyMedium")
        color: QLTheme.theme.textColor("bodyMedium")
    }
}
