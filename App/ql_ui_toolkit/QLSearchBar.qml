import QtQuick
import QtQuick.Templates as T
import Quillorane.UiToolkit
import Quillorane.Localization

// The search field of the lists: a search icon, the hint (localised "Search" by default), and
// changeAction(text) on every change. Enter takes the focus away.
Rectangle {
    id: root

    property string hintText: ""
    property var changeAction: null
    property alias text: input.text

    implicitWidth: 320
    implicitHeight: input.implicitHeight
    radius: 8
    color: "transparent"
    border.width: 1
    border.color: QLTheme.theme.colors.outlineVariant

    Text {
        id: icon
        anchors.left: parent.left
        anchors.leftMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        text: "\u2315"
        font.pixelSize: 20
        color: QLTheme.theme.colors.onSurfaceVariant
    }

    T.TextField {
        id: input
        objectName: "searchInput"
        anchors.left: icon.right
        anchors.leftMargin: 8
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        topPadding: 10
        bottomPadding: 10
        implicitHeight: contentHeight + topPadding + bottomPadding
        font: QLTheme.theme.font("titleMedium")
        color: QLTheme.theme.textColor("titleMedium")
        placeholderText: root.hintText.length > 0 ? root.hintText : Localization.l10n.searchTitle
        placeholderTextColor: QLTheme.theme.colors.onSurfaceVariant
        EnterKey.type: Qt.EnterKeySearch
        selectByMouse: true
        onTextEdited: if (root.changeAction) root.changeAction(text)
        // The templates do not draw the placeholder.
        Text {
            x: input.leftPadding
            y: input.topPadding
            visible: input.text.length === 0
            text: input.placeholderText
            font: input.font
            color: input.placeholderTextColor
        }
        onAccepted: focus = false
    }
}
