import QtQuick
import QtQuick.Controls
import Quillorane.UiToolkit
import Quillorane.Localization
import Quillorane.Home

// The home tab: the organisation's logo and the powered-by line, then (once the properties are loaded)
// the recent unread messages and the tiles. The loading overlay covers it while the properties load
// or refresh; the transparent app bar lies over the top.
Item {
    id: root
    objectName: "homeTab"

    property alias tabState: tabState

    HomeTabState { id: tabState }

    QLLoading {
        anchors.fill: parent
        loading: tabState.loading

        Flickable {
            id: scroller
            objectName: "homeScroll"
            anchors.fill: parent
            contentWidth: width
            contentHeight: content.height
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}

            // The control the keyboard focus is on comes fully into view (tiles below the fold took it unseen).
            function showFocused() {
                const item = root.Window.activeFocusItem
                if (!item || !root.visible)
                    return
                let inside = false
                for (let up = item; up; up = up.parent) {
                    if (up === content) {
                        inside = true
                        break
                    }
                }
                if (!inside)
                    return
                const top = item.mapToItem(content, 0, 0).y
                const bottom = top + item.height
                if (top < contentY)
                    contentY = Math.max(0, top)
                else if (bottom > contentY + height)
                    contentY = Math.max(0, Math.min(contentHeight - height, bottom - height))
            }
            Connections {
                target: root.Window
                function onActiveFocusItemChanged() { scroller.showFocused() }
            }

            Column {
                id: content
                width: scroller.width

                Item { width: 1; height: 50 }
                Logo {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 140
                    height: 70
                }
                Item { width: 1; height: 12 }
                Text {
                    objectName: "poweredBy"
                    textFormat: Text.PlainText
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: Localization.l10n.poweredByQuillorane.toUpperCase()
                    font: QLTheme.theme.font("labelSmall")
                    color: QLTheme.theme.textColor("labelSmall")
                }
                HomeNotifications {
                    visible: tabState.hasProperties && implicitHeight > 0
                    width: parent.width
                    height: visible ? implicitHeight : 0
                    tabState: tabState
                }
                HomeMyApps {
                    objectName: "homeMyApps"
                    visible: tabState.hasProperties
                    width: parent.width
                    height: visible ? implicitHeight : 0
                    tabState: tabState
                }
            }
        }
    }

    QLAppBar {
        anchors.left: parent.left
        anchors.right: parent.right
        backgroundColor: "transparent"
        shadowColor: "transparent"
        automaticallyImplyLeading: false
    }
}
