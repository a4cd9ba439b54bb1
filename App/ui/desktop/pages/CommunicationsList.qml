import QtQuick
import Quillorane.DesktopPages
import Quillorane.Localization
import Quillorane.UiToolkit

// The inbox list: one card per alert, older alerts at the end, pull to refresh; the loading overlay
// only for loads that ask for it, and "No Messages" for an empty inbox that is neither loading nor
// failed.
QLLoading {
    id: root
    objectName: "CommunicationsList"

    property InboxPageState inbox
    readonly property alias list: messageList

    loading: inbox ? inbox.showLoadingOverlay : false
    isEmpty: inbox ? inbox.showEmpty : false
    emptyWidget: Component {
        Text {
            objectName: "no-messages-display"
            textFormat: Text.PlainText
            text: Localization.l10n.noMessagesText
            font: QLTheme.theme.font("titleMedium")
            color: QLTheme.theme.textColor("titleMedium")
        }
    }

    QlRefreshIndicatorWrapper {
        anchors.fill: parent
        list: messageList
        refreshAction: function () { return root.inbox.refresh() }

        LoadMore {
            id: messageList
            objectName: "message-list"
            anchors.fill: parent
            clip: true
            spacing: 10
            topMargin: 10
            bottomMargin: 10
            items: root.inbox ? root.inbox.messages : null
            loadingText: Localization.l10n.loading
            loadMoreAction: function () { return root.inbox.loadMore() }
            delegate: Item {
                width: messageList.width
                height: card.implicitHeight
                NotificationCard {
                    id: card
                    x: 10
                    width: parent.width - 20
                    message: model.card
                    selected: root.inbox && root.inbox.selectedId === model.id
                    onTapped: id => root.inbox.select(id)
                }
            }

            NumberAnimation on contentY {
                id: scrollUp
                running: false
                to: messageList.originY - messageList.topMargin
                duration: 200
                easing.type: Easing.InOutQuad
            }
        }
    }

    Connections {
        target: root.inbox
        function onScrollToTopRequested() { scrollUp.restart() }
    }
}
