import QtQuick
import QtQuick.Controls
import Quillorane.Localization
import Quillorane.UiToolkit

// The category drop-down, 300 wide, labelled "Category": one entry per offered category, none chosen
// at start; while `categoryMissing` it shows "Message Category is required" under it.
Column {
    id: root

    property var categories: []
    property int chosenIndex: -1
    property bool categoryMissing: false
    readonly property color errorColor: QLTheme.theme.dark ? "#F2B8B5" : "#B3261E"

    signal selected(int index)


    spacing: 4

    ComboBox {
        id: combo
        objectName: "categoryMenu"
        width: 300
        height: 56
        model: root.categories
        textRole: "name"
        // The box picks its first entry when the list arrives; what shows is the form's choice.
        readonly property bool chosen: root.chosenIndex >= 0 && root.chosenIndex < root.categories.length
        displayText: chosen ? root.categories[root.chosenIndex].name : ""
        onActivated: function (index) { root.selected(index) }
        font: QLTheme.theme.font("bodyLarge")

        background: Rectangle {
            radius: 24
            color: QLTheme.theme.colors.background
            border.width: combo.activeFocus ? 2 : 1
            border.color: root.categoryMissing ? root.errorColor
                          : combo.activeFocus ? QLTheme.theme.colors.primary : QLTheme.theme.colors.outline
        }
        contentItem: Item {
            Text {
                objectName: "categoryLabel"
                x: 20
                y: combo.chosen ? 6 : (parent.height - height) / 2
                text: Localization.l10n.categoryLabel
                font.family: QLTheme.theme.fontFamily
                font.pixelSize: combo.chosen ? 12 : 16
                color: root.categoryMissing ? root.errorColor : QLTheme.theme.colors.onSurfaceVariant
            }
            Text {
                objectName: "chosenCategory"
                x: 20
                y: 24
                width: parent.width - 40
                visible: combo.chosen
                text: combo.displayText
                font: QLTheme.theme.font("bodyLarge")
                color: QLTheme.theme.colors.onSurface
                elide: Text.ElideRight
            }
        }
        delegate: ItemDelegate {
            objectName: "categoryEntry"
            width: combo.width
            text: modelData.name
            font: QLTheme.theme.font("bodyLarge")
            highlighted: combo.highlightedIndex === index
        }
    }
    Text {
        objectName: "categoryError"
        leftPadding: 20
        visible: root.categoryMissing
        text: Localization.l10n.messageCategoryRequired
        font: QLTheme.theme.font("labelSmall")
        color: root.errorColor
    }
}
