import QtQuick
import Quillorane.UiToolkit
import Quillorane.Localization
import Quillorane.DesktopPages
import Quillorane.Home

// The recent unread messages: from 600 wide the heading and ⌊W / 400⌋ inbox cards side by side; under
// 600 the organisation's name and a carousel of up to three. Nothing without unread messages; a
// placeholder while the inbox first loads.
Item {
    id: root
    objectName: "recentMessages"

    property HomeTabState tabState
    readonly property var messages: tabState ? tabState.recentMessages : []
    readonly property bool wide: width >= Breakpoints.medium

    implicitHeight: tabState && tabState.messagesPlaceholder ? placeholder.height + 20
                    : messages.length === 0 ? 0 : block.implicitHeight
    visible: implicitHeight > 0

    ContentPlaceholder {
        id: placeholder
        visible: root.tabState !== null && root.tabState.messagesPlaceholder
        x: 10
        y: 10
        width: root.width - 20
        height: implicitHeight
        SequentialAnimation on opacity {
            running: placeholder.visible
            loops: Animation.Infinite
            NumberAnimation { from: 1; to: 0.5; duration: 700 }
            NumberAnimation { from: 0.5; to: 1; duration: 700 }
        }
    }

    Column {
        id: block
        width: root.width
        visible: root.messages.length > 0 && !placeholder.visible

        Text {
            objectName: "recentHeading"
            horizontalAlignment: LayoutMirroring.enabled ? Text.AlignLeft : undefined
            textFormat: Text.PlainText
            width: root.width
            leftPadding: 20
            rightPadding: 20
            topPadding: 16
            bottomPadding: 16
            text: root.wide ? Localization.l10n.homePageRecentComms : (root.tabState ? root.tabState.organizationName : "")
            font: QLTheme.theme.font("titleMedium")
            color: QLTheme.theme.textColor("titleMedium")
            elide: Text.ElideRight
            maximumLineCount: 1
        }

        Flickable {
            objectName: "recentRow"
            visible: root.wide
            width: root.width
            height: visible ? cards.height : 0
            contentWidth: cards.width
            flickableDirection: Flickable.HorizontalFlick
            clip: true
            Row {
                id: cards
                Repeater {
                    model: root.wide ? root.messages.slice(0, root.tabState.wideCardCount(root.width)) : []
                    delegate: Item {
                        required property var modelData
                        objectName: "recentCard"
                        width: 400
                        height: Math.min(400, card.implicitHeight + 8)
                        NotificationCard {
                            id: card
                            anchors.fill: parent
                            anchors.margins: 4
                            message: parent.modelData
                            maxBodyLines: (parent.modelData.imageId || "").length > 0 ? 6 : 12
                            showAudio: false
                            onTapped: id => root.tabState.openMessage(id)
                        }
                    }
                }
            }
        }

        NotificationsCarousel {
            visible: !root.wide
            width: Math.min(root.width, 600)
            tabState: root.tabState
            messages: root.wide ? [] : root.messages.slice(0, 3)
            onMessageTapped: id => root.tabState.openMessage(id)
        }
    }
}
