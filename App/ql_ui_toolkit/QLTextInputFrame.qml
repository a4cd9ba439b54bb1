import QtQuick
import QtQuick.Templates as T
import Quillorane.UiToolkit

// The text field of the date and time fields and the sign-in screens, drawn by the theme's input decoration: a filled field
// inside a QLInputBorder (radius 30, limited to half the height), the label inside it (floating at the
// top once the field has focus or text), the error text below, an optional icon before the text and an
// optional button at the end.
// The border keeps its colour on focus; focus and hover show in the label's colour only.
Column {
    id: root

    property alias field: input
    property string label: ""
    property string hint: ""
    property string errorText: ""
    property bool showError: false
    // An icon of the toolkit ("calendar", "clock", "clear") for the button at the end; none hides it.
    property string buttonIcon: ""
    // An icon before the text (an address); none leaves the text at the padding.
    property url prefixIcon: ""
    readonly property real textStart: prefixIcon.toString().length > 0 ? 52 : padding
    property bool readOnly: false

    // The app's theme unless a page that always shows one theme sets it (QLTheme.darkTheme).
    property QLThemeData theme: QLTheme.theme
    readonly property int states: (!root.enabled ? QLState.Disabled : 0)
                                  | (root.showError ? QLState.Error : 0)
                                  | (hover.hovered ? QLState.Hovered : 0)
                                  | (input.activeFocus ? QLState.Focused : 0)
    readonly property real padding: theme.value("inputDecoration", "paddingHorizontal") ?? 20
    readonly property bool labelFloats: input.activeFocus || input.text.length > 0

    function themed(property, fallback) {
        const c = theme.color("inputDecoration", property, states)
        return c.valid ? c : fallback
    }

    signal buttonClicked()
    signal fieldTapped()

    spacing: 4

    Item {
        id: box
        objectName: "fieldBox"
        width: root.width
        height: 52

        HoverHandler { id: hover }

        QLInputBorderPainter {
            id: border
            objectName: "inputBorder"
            anchors.fill: parent
            anchors.margins: -outset
            radius: root.theme.value("inputDecoration", "radius") ?? 30
            color: root.themed("border", root.theme.colors.outline)
            borderWidth: root.theme.lineWidth("inputDecoration", "border", root.states)
            fillColor: root.themed("fill", "transparent")
        }

        Text {
            id: labelText
            objectName: "label"
            textFormat: Text.PlainText
            x: LayoutMirroring.enabled ? box.width - width - root.textStart : root.textStart
            y: root.labelFloats ? 5 : (box.height - height) / 2
            width: box.width - root.textStart - (button.visible ? button.width + 8 : root.padding)
            elide: Text.ElideRight
            visible: text.length > 0
            text: root.label
            font.family: root.theme.fontFamily
            font.pixelSize: root.labelFloats ? 12 : root.theme.font("bodyLarge").pixelSize
            font.weight: root.theme.font("bodyLarge").weight
            color: root.themed("label", root.theme.textColor("bodyLarge"))
        }

        T.TextField {
            id: input
            objectName: "input"
            anchors.left: parent.left
            anchors.right: button.visible ? button.left : parent.right
            anchors.bottom: parent.bottom
            height: root.label.length > 0 ? parent.height - 17 : parent.height
            leftPadding: LayoutMirroring.enabled ? (button.visible ? 4 : root.padding) : root.textStart
            rightPadding: LayoutMirroring.enabled ? root.textStart : (button.visible ? 4 : root.padding)
            topPadding: 0
            bottomPadding: root.label.length > 0 ? 5 : 0
            verticalAlignment: TextInput.AlignVCenter
            readOnly: root.readOnly
            // Nothing to type: a tap must not take the focus from the picker it opens (and losing
            // the focus would complete the entry).
            activeFocusOnPress: !root.readOnly
            inputMethodHints: Qt.ImhPreferNumbers
            font: root.theme.font("bodyLarge")
            color: root.enabled ? root.theme.textColor("bodyLarge") : root.themed("hint", root.theme.textColor("bodyLarge"))
            placeholderText: root.hint
            placeholderTextColor: root.themed("hint", root.theme.colors.onSurfaceVariant)
            selectByMouse: true
            // The templates do not draw the placeholder. With a label it shows only while the label
            // floats, so the two never overlap.
            Text {
                objectName: "hint"
                textFormat: Text.PlainText
                x: input.LayoutMirroring.enabled ? input.width - input.rightPadding - width : input.leftPadding
                y: input.topPadding + (input.height - input.topPadding - input.bottomPadding - height) / 2
                visible: input.text.length === 0 && (root.label.length === 0 || root.labelFloats)
                text: input.placeholderText
                font: input.font
                color: input.placeholderTextColor
            }
            TapHandler {
                enabled: root.readOnly
                onTapped: root.fieldTapped()
            }
        }

        QLSvg {
            objectName: "prefixIcon"
            anchors.left: parent.left
            anchors.leftMargin: 18
            anchors.verticalCenter: parent.verticalCenter
            width: 24
            height: 24
            visible: root.prefixIcon.toString().length > 0
            source: root.prefixIcon
            color: root.themed("prefixSuffixIcon", root.theme.colors.onSurfaceVariant)
        }

        T.AbstractButton {
            id: button
            objectName: "fieldButton"
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            width: 44
            height: 44
            padding: 10
            visible: root.buttonIcon.length > 0
            enabled: root.enabled
            // Clicked with the pointer only: Tab goes from field to field.
            focusPolicy: Qt.NoFocus
            onClicked: root.buttonClicked()
            contentItem: QLSvg {
                source: root.buttonIcon.length > 0 ? "qrc:/qt/qml/Quillorane/UiToolkit/icons/" + root.buttonIcon + ".svg" : ""
                color: root.themed("prefixSuffixIcon", root.theme.colors.onSurfaceVariant)
            }
            background: null
        }
    }

    Text {
        objectName: "errorText"
        textFormat: Text.PlainText
        width: root.width
        leftPadding: root.padding
        rightPadding: root.padding
        wrapMode: Text.Wrap
        visible: root.showError && root.errorText.length > 0
        text: root.errorText
        font: root.theme.font("labelSmall")
        color: root.themed("errorText", root.theme.colors.error)
    }
}
