import QtQuick
import Quillorane.Home
import Quillorane.Localization
import Quillorane.UiToolkit
import "Destinations.js" as Destinations

// The home page's bottom navigation bar (under 600 wide): the three destinations and, when SOS is
// offered, the SOS item.
Rectangle {
    id: root
    objectName: "homeNavigationBar"

    readonly property var destinations: Destinations.getNavigationDestinations(Localization.l10n)
    readonly property int count: destinations.length + (HomeNavigation.sosAllowed ? 1 : 0)

    implicitHeight: 80
    color: QLTheme.theme.color("navigationBar", "background")

    Row {
        anchors.fill: parent

        Repeater {
            model: root.destinations
            delegate: Item {
                id: destination
                required property var modelData
                required property int index
                readonly property bool selected: HomeNavigation.selectedTab === index
                objectName: "barDestination" + index
                width: root.width / root.count
                height: root.height

                QLTapArea {
                    objectName: destination.objectName + "Tap"
                    anchors.fill: parent
                    onClicked: HomeNavigation.select(destination.index)
                }
                Rectangle {
                    id: indicator
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: 12
                    width: 64
                    height: 32
                    radius: 16
                    color: destination.selected ? QLTheme.theme.color("navigationBar", "indicator") : "transparent"
                    DestinationIcon {
                        anchors.centerIn: parent
                        source: destination.modelData.icon
                        tint: QLTheme.theme.color("navigationBar", "icon", destination.selected ? QLState.Selected : 0)
                    }
                }
                Text {
                    textFormat: Text.PlainText
                    anchors.top: indicator.bottom
                    anchors.topMargin: 4
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: destination.modelData.label
                    font: QLTheme.theme.font("labelSmall")
                    color: QLTheme.theme.color("navigationBar", "label", destination.selected ? QLState.Selected : 0)
                }
            }
        }

        SosNavigationDestination {
            visible: HomeNavigation.sosAllowed
            width: root.width / root.count
            height: root.height
            onActivated: HomeNavigation.select(3)
        }
    }
}
