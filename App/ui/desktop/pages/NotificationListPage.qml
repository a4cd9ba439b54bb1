import QtQuick
import QtQuick.Controls
import Quillorane.DesktopPages
import Quillorane.Localization
import Quillorane.UiToolkit

// The inbox page (the home page's communications tab): the list and, beside it on a wide page or
// instead of it on a narrow one, the selected alert or incident; a placeholder when nothing is
// selected. The title bar carries back (narrow, with a selection), refresh and the rich-text menu.
Rectangle {
    id: root
    objectName: "NotificationListPage"
    color: QLTheme.theme.colors.background

    readonly property bool wide: inbox.isWide(width)
    readonly property bool listShown: wide || !inbox.hasSelection

    InboxPageState { id: inbox }

    QLAppBar {
        id: appBar
        width: parent.width
        title: Localization.l10n.communications
        canGoBack: !root.wide && inbox.hasSelection
        onBackRequested: inbox.back()
        actions: [
            QLButton {
                id: richTextButton
                objectName: "richTextMenuButton"
                kind: "text"
                visible: inbox.richTextMenuVisible
                text: "\u22ee"
                onClicked: richTextMenu.open()
                Menu {
                    id: richTextMenu
                    QLFocusReturn.enabled: true
                    QLPageLayer.enabled: true
                    y: richTextButton.height
                    width: root.Window.window ? root.Window.window.width : root.width
                    MenuItem {
                        height: 48
                        contentItem: CheckBox {
                            objectName: "richTextCheck"
                            QLFocusRing {}
                            text: Localization.l10n.richText
                            checked: inbox.preferRichText
                            onToggled: {
                                inbox.setPreferRichText(checked)
                                richTextMenu.close()
                            }
                        }
                    }
                }
            },
            QLButton {
                objectName: "refreshButton"
                kind: "text"
                text: "\u21bb"
                ToolTip.visible: hovered
                ToolTip.text: Localization.l10n.clickRefresh
                onClicked: inbox.refresh()
            }
        ]
    }

    Item {
        id: body
        anchors.top: appBar.bottom
        anchors.bottom: parent.bottom
        width: parent.width

        CommunicationsList {
            id: list
            anchors.left: parent.left
            visible: root.listShown
            width: inbox.listWidth(body.width)
            height: parent.height
            inbox: inbox
        }

        Item {
            id: pane
            objectName: "detailPane"
            anchors.right: parent.right
            width: body.width - (root.listShown ? list.width : 0)
            height: parent.height
            visible: width > 0

            Column {
                objectName: "noSelection"
                anchors.centerIn: parent
                visible: !inbox.hasSelection
                spacing: 12
                QLSvg {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 32
                    height: 32
                    source: "qrc:/qt/qml/Quillorane/DesktopPages/assets/svgs/nav_comms.svg"
                    color: QLTheme.theme.colors.divider
                }
                Text {
                    textFormat: Text.PlainText
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: Localization.l10n.noMessage
                    font: QLTheme.theme.font("bodyLarge")
                    color: QLTheme.theme.textColor("bodyLarge")
                }
            }

            Loader {
                anchors.fill: parent
                sourceComponent: !inbox.hasSelection ? null : inbox.showIncident ? incidentPage : alertPage
            }
        }
    }

    Component {
        id: alertPage
        AlertDetailPage {
            messageId: inbox.selectedId
            highPriority: inbox.highPriority
            listShown: root.listShown
        }
    }

    Component {
        id: incidentPage
        IncidentDetailPage {
            incidentId: inbox.incidentId
            listShown: root.listShown
        }
    }

    // The system back leaves the page only without a selection.
    Keys.onBackPressed: event => {
        if (inbox.hasSelection) {
            inbox.clearSelection()
            event.accepted = true
        }
    }
}
