import QtQuick
import Quillorane.UiToolkit
import Quillorane.Localization
import Quillorane.Home

// The tiles: one width for all, min(100, (W − 36) / 4), flowing in rows with 4 between tiles and rows,
// inside margins of 10 left and right and 12 above and below.
Item {
    id: root

    property HomeTabState tabState
    readonly property real tileSize: tabState ? tabState.tileWidth(width) : 100

    implicitHeight: flow.implicitHeight + 24

    Flow {
        id: flow
        objectName: "homeTiles"
        x: 10
        y: 12
        width: root.width - 20
        spacing: 4

        Repeater {
            model: root.tabState ? root.tabState.tiles : []

            delegate: Loader {
                required property var modelData
                sourceComponent: modelData.imageTile ? imageTile : gradientTile

                Component {
                    id: gradientTile
                    QLToolboxButton {
                        objectName: "tile_" + (modelData.labelKey.length > 0 ? modelData.labelKey : modelData.index)
                        size: root.tileSize
                        colors: modelData.colors
                        label: modelData.labelKey.length > 0 ? Localization.l10n[modelData.labelKey] : modelData.label
                        pressAction: function () { return root.tap(modelData.index) }
                        badgeContent: modelData.autoCheckIn ? autoCheckInBadge : null
                        badgeBackgroundColor: modelData.autoCheckIn ? root.tabState.autoCheckInBadge.color : "#FFE5E8EF"

                        QLSvg {
                            readonly property real side: modelData.iconWidth > 0
                                                         ? Math.min(modelData.iconWidth, parent.width)
                                                         : parent.width * 0.5
                            anchors.centerIn: parent
                            width: side
                            height: side
                            source: modelData.icon
                            color: "white"
                        }
                    }
                }
                Component {
                    id: imageTile
                    Column {
                        Base64ToolboxButton {
                            objectName: "tile_" + modelData.index
                            size: root.tileSize
                            image: modelData.image
                            label: modelData.label
                            pressAction: function () { return root.tap(modelData.index) }
                        }
                        // Its form was taken off the screen half-filled: it opens again where it was.
                        Text {
                            objectName: "formNotSent_" + modelData.index
                            visible: modelData.formNotSent === true
                            textFormat: Text.PlainText
                            width: root.tileSize
                            text: Localization.l10n.customFormNotSent
                            font: QLTheme.theme.font("labelSmall")
                            color: QLTheme.theme.colors.error
                            horizontalAlignment: Text.AlignHCenter
                            wrapMode: Text.Wrap
                            bottomPadding: 4
                        }
                    }
                }
            }
        }
    }

    Component {
        id: autoCheckInBadge
        Item {
            objectName: "autoCheckInBadge"
            readonly property var badge: root.tabState.autoCheckInBadge
            implicitWidth: badge.icon ? 16 : badgeText.implicitWidth
            implicitHeight: 16
            QLSvg {
                visible: parent.badge.icon
                anchors.centerIn: parent
                width: 16
                height: 16
                source: "qrc:/qt/qml/Quillorane/UiToolkit/icons/priority_high.svg"
                color: "black"
            }
            Text {
                id: badgeText
                textFormat: Text.PlainText
                visible: !parent.badge.icon
                anchors.centerIn: parent
                text: parent.badge.textKey.length > 0 ? Localization.l10n[parent.badge.textKey] : ""
                color: parent.badge.textColor
                font: QLTheme.theme.font("labelSmall")
            }
        }
    }

    // A promise that settles when the tile's action has ended.
    function tap(index) {
        return new Promise(function (resolve) { root.tabState.tapTile(index, resolve) })
    }
}
