import QtQuick
import QtQuick.Controls
import Quillorane.UiToolkit
import Quillorane.Localization
import Quillorane.Router
import Quillorane.SecureMessaging
import Quillorane.SecureMessaging.L10n

// The member's chats ("/chats/:organizationId"): chats or incidents, one row per chat with its
// avatars, name, newest message, time and badge; pull to refresh, a new-chat button and the away
// settings behind the gear.
Rectangle {
    id: root
    objectName: "QLChatListView"

    property string organizationId: ""
    readonly property alias pageState: pageState

    LayoutMirroring.enabled: Localization.layoutDirection === Qt.RightToLeft
    LayoutMirroring.childrenInherit: true
    color: QLChatTheme.backgroundColor

    QLChatListViewState {
        id: pageState
        organizationId: root.organizationId
    }

    QLAppBar {
        id: appBar
        width: parent.width
        title: "Secure Chat"
        canGoBack: true
        onBackRequested: AppRouter.popPage()
        bottomItem: QLChatListSegmentedButton {
            width: appBar.width
            height: 45
            selected: pageState.selectedSegment
            onSegmentChanged: segment => pageState.selectSegment(segment)
        }
        actions: [
            Item {
                objectName: "awaySettingsAction"
                width: 48
                height: 48
                QLButton {
                    id: gear
                    objectName: "awaySettingsButton"
                    anchors.fill: parent
                    kind: "text"
                    text: ""
                    onClicked: pageState.openAwaySettings()
                    QLSvg {
                        anchors.centerIn: parent
                        width: 24
                        height: 24
                        source: "qrc:/qt/qml/Quillorane/UiToolkit/icons/settings.svg"
                        color: QLTheme.theme.color("appBar", "icon", 0)
                    }
                }
                // The member's own away dot, over the gear's upper left.
                QLAwayCircleIndicator {
                    objectName: "memberAwayIndicator"
                    x: 10
                    y: 10
                    size: 6
                    contactId: pageState.memberId
                }
            }
        ]
    }

    Item {
        id: body
        anchors.top: appBar.bottom
        anchors.bottom: parent.bottom
        width: parent.width

        QLDefaultWhen {
            objectName: "chatListBody"
            anchors.fill: parent
            loading: pageState.loading
            errorKind: pageState.errorKind
            retry: function () { return new Promise(function (resolve) { pageState.retry(resolve) }) }

            ListView {
                id: chatList
                objectName: "chatList"
                anchors.fill: parent
                clip: true
                model: pageState.chats
                boundsBehavior: Flickable.DragOverBounds
                delegate: QLChatListRow {
                    width: chatList.width
                    channel: model.channel
                    contextString: model.contextString
                    showDivider: index > 0
                    onTapped: pageState.openChat(index)
                }
            }

            QlRefreshIndicatorWrapper {
                objectName: "chatListRefresh"
                anchors.fill: chatList
                list: chatList
                refreshAction: function () { return new Promise(function (resolve) { pageState.refresh(resolve) }) }
            }
        }

        QLFloatingActionButton {
            objectName: "newChatButton"
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 16
            pressAction: function () { pageState.openNewChat() }
            icon: Component {
                QLSvg {
                    width: 24
                    height: 24
                    source: "qrc:/qt/qml/Quillorane/SecureMessaging/view/assets/chat_list_new_chat.svg"
                    color: QLTheme.theme.color("floatingActionButton", "foreground", 0)
                }
            }
            HoverHandler { id: newChatHover }
            ToolTip.visible: newChatHover.hovered
            ToolTip.text: ChatLocalization.l10n.newChatTitle
        }
    }
}
