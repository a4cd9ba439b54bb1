import QtQuick
import QtQuick.Templates as T
import Quillorane.UiToolkit

// The outlined text field of the date and time fields: label above, error text below, an optional
// button at the end.
Column {
    id: root

    property alias field: input
    property string label: ""
    property string hint: ""
    property string errorText: ""
    property bool showError: false
    property string buttonText: ""
    property bool readOnly: false

    signal buttonClicked()
    signal fieldTapped()

    spacing: 4

    Text {
        text: root.label
        visible: text.length > 0
        font: QLTheme.theme.font("bodySmall")
        color: root.showError ? QLTheme.theme.colors.error : QLTheme.theme.textColor("bodySmall")
    }

    Rectangle {
        width: root.width
        height: 48
        radius: 4
        color: "transparent"
        border.width: input.activeFocus ? 2 : 1
        border.color: root.showError ? QLTheme.theme.colors.error
                      : input.activeFocus ? QLTheme.theme.colors.primary : QLTheme.theme.colors.outline
        opacity: root.enabled ? 1 : 0.5

        T.TextField {
            id: input
            objectName: "input"
            anchors.left: parent.left
            anchors.right: button.visible ? button.left : parent.right
            anchors.verticalCenter: parent.verticalCenter
            leftPadding: 12
            rightPadding: 8
            readOnly: root.readOnly
            inputMethodHints: Qt.ImhPreferNumbers
            font: QLTheme.theme.font("bodyLarge")
            color: QLTheme.theme.textColor("bodyLarge")
            placeholderText: root.hint
            placeholderTextColor: QLTheme.theme.colors.onSurfaceVariant
            selectByMouse: true
            TapHandler {
                enabled: root.readOnly
                onTapped: root.fieldTapped()
            }
        }

        QLButton {
            id: button
            objectName: "fieldButton"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            visible: root.buttonText.length > 0
            kind: "text"
            text: root.buttonText
            onClicked: root.buttonClicked()
        }
    }

    Text {
        objectName: "errorText"
        visible: root.showError && root.errorText.length > 0
        text: root.errorText
        font: QLTheme.theme.font("bodySmall")
        color: QLTheme.theme.colors.error
    }
}
