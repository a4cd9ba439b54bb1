import QtQuick
import QtQuick.Layouts
import Quillorane.UiToolkit
import Quillorane.Router

// Stands for a screen that a later feature brings: shows the route and its arguments.
Rectangle {
    id: root
    objectName: "routePlaceholder"
    property string pageName: ""
    property string route: ""
    property string location: ""
    property var parameters: ({})

    color: QLTheme.theme.colors.scaffoldBackground

    // Back to the page below, so a screen still to come is no dead end.
    QLAppBar {
        objectName: "placeholderBar"
        width: parent.width
        canGoBack: AppRouter.depth > 1
        onBackRequested: AppRouter.popPage()
    }

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(parent.width - 32, 600)
        spacing: 8

        Text {
            objectName: "placeholderTitle"
            textFormat: Text.PlainText
            Layout.fillWidth: true
            text: root.pageName
            font: QLTheme.theme.font("titleLarge")
            color: QLTheme.theme.textColor("titleLarge")
            wrapMode: Text.Wrap
        }
        Text {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            text: root.route + (root.location !== root.route ? "  (" + root.location + ")" : "")
            font: QLTheme.theme.font("bodyMedium")
            color: QLTheme.theme.textColor("bodyMedium")
            wrapMode: Text.WrapAnywhere
        }
        Repeater {
            model: Object.keys(root.parameters)
            Text {
                textFormat: Text.PlainText
                required property string modelData
                Layout.fillWidth: true
                text: modelData + ": " + root.parameters[modelData]
                font: QLTheme.theme.font("bodyMedium")
                color: QLTheme.theme.textColor("bodyMedium")
                wrapMode: Text.WrapAnywhere
            }
        }
    }
}
