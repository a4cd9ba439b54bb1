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
