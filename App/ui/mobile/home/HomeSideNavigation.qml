import QtQuick
import Quillorane.Home
import Quillorane.Localization
import Quillorane.Safety
import Quillorane.UiToolkit
import "Destinations.js" as Destinations

// The side navigation by form: nothing (0), a rail with all labels (1) or a drawer with the
// organisation's logo and the powered-by line (2). The selected index is the current tab; choosing a
// destination, or the SOS entry (3), goes through HomeNavigation.select.
Item {
    id: root
    objectName: "homeSideNavigation"

    property int form: 0
    readonly property var destinations: Destinations.getNavigationDestinations(Localization.l10n)

    width: form === 1 ? rail.implicitWidth : form === 2 ? drawer.implicitWidth : 0
    visible: form !== 0

    Rectangle {
        id: rail
        objectName: "navigationRail"
        visible: root.form === 1
        implicitWidth: 88
        height: parent.height
        color: QLTheme.theme.color("navigationRail", "background")

        Column {
            anchors.top: parent.top
            anchors.topMargin: 16
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 12

            Repeater {
                model: root.destinations
                delegate: RailDestination {
                    required property var modelData
                    required property int index
                    objectName: "railDestination" + index
                    label: modelData.label
                    icon: modelData.icon
                    selected: HomeNavigation.selectedTab === index
                    onChosen: HomeNavigation.select(index)
                }
            }

            Item {
                objectName: "railSosDestination"
                visible: HomeNavigation.sosAllowed
                width: 72
                height: 76
                MouseArea {
                    anchors.fill: parent
                    onClicked: HomeNavigation.select(3)
                }
                SosButton {
                    anchors.centerIn: parent
                    size: 60
                    onActivated: HomeNavigation.select(3)
                }
            }
        }
    }

    Rectangle {
        id: drawer
        objectName: "navigationDrawer"
        visible: root.form === 2
        implicitWidth: 280
        height: parent.height
        color: QLTheme.theme.color("navigationDrawer", "background")

        Column {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top

            Item {
                width: parent.width
                height: 50 + 48
                Logo {
                    objectName: "drawerLogo"
                    anchors.left: parent.left
                    anchors.leftMargin: 24
                    y: 24
                    width: 110
                    height: 50
                }
            }

            Repeater {
                model: root.destinations
                delegate: DrawerDestination {
                    required property var modelData
                    required property int index
                    objectName: "drawerDestination" + index
                    width: drawer.width
                    label: modelData.label
                    icon: modelData.icon
                    selected: HomeNavigation.selectedTab === index
                    onChosen: HomeNavigation.select(index)
                }
            }

            Rectangle {
                visible: HomeNavigation.sosAllowed
                x: 28
                width: parent.width - 56
                height: 1
                color: QLTheme.theme.colors.divider
            }

            DrawerDestination {
                objectName: "drawerSosDestination"
                visible: HomeNavigation.sosAllowed
                width: drawer.width
                label: Localization.l10n.sos
                sos: true
                onChosen: HomeNavigation.select(3)
            }

            Rectangle {
                x: 28
                width: parent.width - 56
                height: 1
                color: QLTheme.theme.colors.divider
            }
        }

        Text {
            objectName: "poweredBy"
            textFormat: Text.PlainText
            anchors.left: parent.left
            anchors.bottom: parent.bottom
            anchors.margins: 24
            text: Localization.l10n.poweredByQuillorane.toUpperCase()
            font: QLTheme.theme.font("labelSmall")
            color: QLTheme.theme.textColor("labelSmall")
        }
    }
}
