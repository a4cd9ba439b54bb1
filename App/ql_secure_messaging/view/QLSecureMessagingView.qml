import QtQuick
import QtQuick.Controls
import Quillorane.UiToolkit
import Quillorane.Router
import Quillorane.Localization
import Quillorane.SecureMessaging
import Quillorane.SecureMessaging.L10n

// One conversation: the app bar with the chat's name and its people (to the chat details), the
// messages, the input, and the failed-message sheet. While the chat is not cached (still being
// joined) only a spinner shows. Marking messages read waits while the window is hidden or minimised.
Rectangle {
    id: root
    objectName: "QLSecureMessagingView"

    property string pageName: "QLSecureMessagingView"
    property string channel
    property string contextString
    property string organizationId
    property string appBarTitle

    readonly property alias viewState: conversation
    readonly property var theme: QLTheme.theme
    readonly property var l10n: ChatLocalization.l10n
    readonly property bool windowShown: root.Window.visibility !== Window.Hidden
                                        && root.Window.visibility !== Window.Minimized

    color: QLChatTheme.backgroundColor
    LayoutMirroring.enabled: Localization.layoutDirection === Qt.RightToLeft
    LayoutMirroring.childrenInherit: true

    QLConversationViewState {
        id: conversation
        channel: root.channel
        contextString: root.contextString
        organizationId: root.organizationId
        windowShown: root.windowShown
    }

    function goBack() {
        if (inputLoader.item)
            inputLoader.item.back()
        else
            AppRouter.popPage()
    }

    Shortcut {
        sequences: [StandardKey.Back]
        onActivated: root.goBack()
    }

    QLAppBar {
        id: appBar
        objectName: "conversationAppBar"
        width: parent.width
        canGoBack: true
        onBackRequested: root.goBack()
        title: conversation.title.length > 0 ? conversation.title : root.appBarTitle
        titleComponent: Item {
          implicitWidth: Math.max(Math.ceil(titleMetrics.advanceWidth), peopleRow.implicitWidth)
          implicitHeight: titleColumn.implicitHeight
          Column {
            id: titleColumn
            width: parent.width
            TextMetrics {
                id: titleMetrics
                font: titleLabel.font
                text: titleLabel.text
            }
            Text {
                id: titleLabel
                objectName: "appBarTitle"
                textFormat: Text.PlainText
                width: parent.width
                text: appBar.title
                elide: Text.ElideRight
                font: root.theme.font("titleMedium")
                color: root.theme.color("appBar", "foreground", 0)
                ToolTip.visible: titleHover.hovered
                ToolTip.text: appBar.title
                HoverHandler { id: titleHover }
            }
            Rectangle {
                id: peopleRow
                objectName: "appBarPeople"
                visible: conversation.cached
                implicitWidth: peopleContent.implicitWidth + 8
                width: implicitWidth
                height: 20
                radius: 8
                color: peopleTap.pressed ? root.theme.colors.surfaceVariant : "transparent"
                Row {
                    id: peopleContent
                    x: 4
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 4
                    QLUserAvatar {
                        anchors.verticalCenter: parent.verticalCenter
                        radius: 10
                        userId: conversation.member.id || ""
                        firstName: conversation.member.firstName || ""
                        lastName: conversation.member.lastName || ""
                        active: conversation.member.active === true
                    }
                    Text {
                        objectName: "appBarPeopleHeader"
                        textFormat: Text.PlainText
                        anchors.verticalCenter: parent.verticalCenter
                        text: root.l10n.appBarPeopleHeader(conversation.peopleCount)
                        font: root.theme.font("labelMedium")
                        color: root.theme.colors.onSurfaceVariant
                    }
                    QLSvg {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 16
                        height: 16
                        rotation: root.LayoutMirroring.enabled ? 180 : 0
                        source: "qrc:/qt/qml/Quillorane/SecureMessaging/view/assets/conversation_chevron.svg"
                        color: root.theme.colors.onSurfaceVariant
                    }
                }
                TapHandler {
                    id: peopleTap
                    onTapped: conversation.openDetails()
                }
                // The keyboard reaches the chat's details too: Tab, then Return, Enter or Space.
                activeFocusOnTab: visible
                Keys.onReturnPressed: function (event) { if (!event.isAutoRepeat) conversation.openDetails() }
                Keys.onEnterPressed: function (event) { if (!event.isAutoRepeat) conversation.openDetails() }
                Keys.onSpacePressed: function (event) { if (!event.isAutoRepeat) conversation.openDetails() }
                QLFocusRing {
                    outset: 2
                    radius: 10
                }
            }
          }
        }
        actions: [
            ToolButton {
                objectName: "addParticipants"
                visible: conversation.cached && conversation.directoryChat
                width: visible ? 40 : 0
                height: 40
                ToolTip.visible: hovered
                ToolTip.text: root.l10n.addParticipantsTitle
                onClicked: conversation.openDirectory()
                contentItem: QLSvg {
                    implicitWidth: 24
                    implicitHeight: 24
                    source: "qrc:/qt/qml/Quillorane/SecureMessaging/view/assets/conversation_person_add.svg"
                    color: root.theme.color("appBar", "foreground", 0)
                }
                background: null
                QLFocusRing {
                    radius: 20
                }
            }
        ]
    }

    Item {
        id: body
        anchors.top: appBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom

        QLCircularProgressIndicator {
            objectName: "conversationSpinner"
            visible: !conversation.cached
            anchors.centerIn: parent
            width: 48
            height: 48
        }

        Text {
            objectName: "fetchingChat"
            textFormat: Text.PlainText
            visible: conversation.cached && conversation.fetchingHistory
            anchors.centerIn: parent
            text: root.l10n.fetchingChat
            color: root.theme.colors.onSurfaceVariant
            font: root.theme.font("bodyMedium")
        }

        Loader {
            id: chatLoader
            active: conversation.cached && !conversation.fetchingHistory
            anchors.top: parent.top
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: inputLoader.top
            anchors.bottomMargin: 8
            sourceComponent: QLChatView {
                conversation: root.viewState
            }
        }

        Loader {
            id: inputLoader
            active: conversation.cached
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 8
            sourceComponent: QLMessagingTextField {
                channel: root.channel
                conversation: root.viewState
                Component.onCompleted: inputState.guardRoute()
            }
        }
    }

    QLFailedMessageSheet {
        anchors.fill: parent
    }
}
