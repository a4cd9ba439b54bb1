import QtQuick
import QtQuick.Templates as T
import Quillorane.UiToolkit
import Quillorane.Localization

// The search field of the lists, a text field of the toolkit drawn by the theme's input decoration
// (fill, border and corner radius, the hint and icon colours by state): a search icon, the hint
// (localised "Search" by default), and changeAction(text) on every change. Enter takes the focus away.
Item {
    id: root

    property string hintText: ""
    property var changeAction: null
    property alias text: input.text

    readonly property var theme: QLTheme.theme
    readonly property int states: (!root.enabled ? QLState.Disabled : 0)
                                  | (hover.hovered ? QLState.Hovered : 0)
                                  | (input.activeFocus ? QLState.Focused : 0)
    readonly property real padding: theme.value("inputDecoration", "paddingHorizontal") ?? 20

    // Gives the text field the keyboard focus (a picker opens ready for typing).
    function focusInput() { input.forceActiveFocus() }

    function themed(property, fallback) {
        const c = theme.color("inputDecoration", property, states)
        return c.valid ? c : fallback
    }

    implicitWidth: 320
    implicitHeight: input.implicitHeight

    HoverHandler { id: hover }

    QLInputBorderPainter {
        objectName: "searchBorder"
        anchors.fill: parent
        anchors.margins: -outset
        radius: root.theme.value("inputDecoration", "radius") ?? 30
        color: root.themed("border", root.theme.colors.outline)
        borderWidth: root.theme.lineWidth("inputDecoration", "border", root.states)
        fillColor: root.themed("fill", "transparent")
    }

    QLSvg {
        id: icon
        objectName: "searchIcon"
        anchors.left: parent.left
        anchors.leftMargin: root.padding - 4
        anchors.verticalCenter: parent.verticalCenter
        width: 24
        height: 24
        source: "qrc:/qt/qml/Quillorane/UiToolkit/icons/search.svg"
        color: root.themed("prefixSuffixIcon", root.theme.colors.onSurfaceVariant)
    }

    T.TextField {
        id: input
        objectName: "searchInput"
        anchors.left: icon.right
        anchors.leftMargin: 8
        anchors.right: parent.right
        anchors.rightMargin: root.padding
        anchors.verticalCenter: parent.verticalCenter
        topPadding: 10
        bottomPadding: 10
        implicitHeight: contentHeight + topPadding + bottomPadding
        font: root.theme.font("titleMedium")
        color: root.theme.textColor("titleMedium")
        placeholderText: root.hintText.length > 0 ? root.hintText : Localization.l10n.searchTitle
        placeholderTextColor: root.themed("hint", root.theme.colors.onSurfaceVariant)
        EnterKey.type: Qt.EnterKeySearch
        selectByMouse: true
        onTextEdited: if (root.changeAction) root.changeAction(text)
        // The templates do not draw the placeholder.
        Text {
            textFormat: Text.PlainText
            x: input.leftPadding
            y: input.topPadding
            width: input.width - input.leftPadding - input.rightPadding
            // At the field's start: the right in a mirrored window.
            horizontalAlignment: LayoutMirroring.enabled ? Text.AlignLeft : undefined
            elide: Text.ElideRight
            visible: input.text.length === 0
            text: input.placeholderText
            font: input.font
            color: input.placeholderTextColor
        }
        onAccepted: focus = false
    }
}
