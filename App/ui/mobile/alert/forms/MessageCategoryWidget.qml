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
        // The arrow in the theme's own colour (the control's default arrow is dark on either theme).
        indicator: Text {
            objectName: "categoryArrow"
            textFormat: Text.PlainText
            x: combo.width - width - 16
            y: (combo.height - height) / 2
            text: "\u25be"
            font.pixelSize: 20
            color: QLTheme.theme.colors.onSurfaceVariant
        }
        contentItem: Item {
            Text {
                objectName: "categoryLabel"
                textFormat: Text.PlainText
                x: 20
                y: combo.chosen ? 6 : (parent.height - height) / 2
                text: Localization.l10n.categoryLabel
                font.family: QLTheme.theme.fontFamily
                font.pixelSize: combo.chosen ? 12 : 16
                color: root.categoryMissing ? root.errorColor : QLTheme.theme.colors.onSurfaceVariant
            }
            Text {
                objectName: "chosenCategory"
                textFormat: Text.PlainText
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
            id: entry
            objectName: "categoryEntry"
            width: combo.width
            height: 48
            text: modelData.name
            font: QLTheme.theme.font("bodyLarge")
            highlighted: combo.highlightedIndex === index
            contentItem: Text {
                textFormat: Text.PlainText
                leftPadding: 8
                text: entry.text
                font: entry.font
                color: QLTheme.theme.colors.onSurface
                elide: Text.ElideRight
                verticalAlignment: Text.AlignVCenter
            }
            background: Rectangle {
                color: entry.highlighted || entry.hovered
                       ? Qt.rgba(QLTheme.theme.colors.primary.r, QLTheme.theme.colors.primary.g,
                                 QLTheme.theme.colors.primary.b, 0.12)
                       : "transparent"
            }
        }
        // The list in a raised menu surface of the theme.
        popup: Popup {
            y: combo.height + 4
            width: combo.width
            implicitHeight: Math.min(contentItem.implicitHeight + 16, 320)
            padding: 0
            topPadding: 8
            bottomPadding: 8
            contentItem: ListView {
                clip: true
                implicitHeight: contentHeight
                model: combo.popup.visible ? combo.delegateModel : null
                currentIndex: combo.highlightedIndex
                ScrollIndicator.vertical: ScrollIndicator {}
            }
            background: Rectangle {
                radius: 4
                color: QLTheme.theme.colors.dialogBackground
                QLRaisedSurface {
                    z: -1
                    anchors.fill: parent
                    anchors.margins: -shadowMargin
                    radius: 4
                    elevation: 3
                    shadowColor: QLTheme.theme.colors.shadowColor
                }
            }
        }
    }
    Text {
        objectName: "categoryError"
        textFormat: Text.PlainText
        leftPadding: 20
        visible: root.categoryMissing
        text: Localization.l10n.messageCategoryRequired
        font: QLTheme.theme.font("labelSmall")
        color: root.errorColor
    }
}
