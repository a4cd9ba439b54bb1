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
    // An icon of the toolkit ("calendar", "clock") for the button at the end; none hides it.
    property string buttonIcon: ""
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
            topPadding: 8
            bottomPadding: 8
            implicitHeight: contentHeight + topPadding + bottomPadding
            readOnly: root.readOnly
            // Nothing to type: a tap must not take the focus from the picker it opens (and losing
            // the focus would complete the entry).
            activeFocusOnPress: !root.readOnly
            inputMethodHints: Qt.ImhPreferNumbers
            font: QLTheme.theme.font("bodyLarge")
            color: QLTheme.theme.textColor("bodyLarge")
            placeholderText: root.hint
            placeholderTextColor: QLTheme.theme.colors.onSurfaceVariant
            selectByMouse: true
            // The templates do not draw the placeholder.
            Text {
                x: input.leftPadding
                y: input.topPadding
                visible: input.text.length === 0 && !input.activeFocus
                text: input.placeholderText
                font: input.font
                color: input.placeholderTextColor
            }
            TapHandler {
                enabled: root.readOnly
                onTapped: root.fieldTapped()
            }
        }

        T.AbstractButton {
            id: button
            objectName: "fieldButton"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: 44
            height: 44
            padding: 10
            visible: root.buttonIcon.length > 0
            enabled: root.enabled
            onClicked: root.buttonClicked()
            contentItem: QLSvg {
                source: root.buttonIcon.length > 0 ? "qrc:/qt/qml/Quillorane/UiToolkit/icons/" + root.buttonIcon + ".svg" : ""
                color: QLTheme.theme.colors.onSurfaceVariant
            }
            background: null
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
