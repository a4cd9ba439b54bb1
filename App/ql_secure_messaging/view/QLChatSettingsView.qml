import QtQuick
import QtQuick.Controls
import Quillorane.UiToolkit
import Quillorane.Localization
import Quillorane.Router
import Quillorane.SecureMessaging
import Quillorane.SecureMessaging.L10n

// The chat details ("detail" under a chat): the participant list, and under it the leave button
// (no confirmation), which leaves the chat and goes back down to the chat list, or to the screen under
// the conversation when the chat list is not on the way.
Rectangle {
    id: root
    objectName: "QLChatSettingsView"

    property string contextString: ""
    property string organizationId: ""
    property string channel: ""
    readonly property var texts: ChatLocalization.l10n

    color: QLTheme.theme.colors.scaffoldBackground
    LayoutMirroring.enabled: Localization.layoutDirection === Qt.RightToLeft
    LayoutMirroring.childrenInherit: true

    QLChatSettingsState {
        id: settings
        contextString: root.contextString
    }

    QLAppBar {
        id: bar
        width: parent.width
        title: root.texts.details
        canGoBack: true
        onBackRequested: AppRouter.popPage()
    }

    QLParticipantListView {
        id: participants
        anchors.top: bar.bottom
        anchors.bottom: leaveButton.top
        anchors.bottomMargin: 10
        width: parent.width
        contextString: root.contextString
        formKey: root
    }

    QLAsyncButton {
        id: leaveButton
        objectName: "leaveChatButton"
        kind: "outlined"
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 16
        anchors.left: parent.left
        anchors.leftMargin: 16
        anchors.right: parent.right
        anchors.rightMargin: 16
        text: root.texts.leaveChat
        pressAction: function () {
            return new Promise(function (resolve) { settings.leave(resolve) })
        }
    }
}
