import QtQuick
import QtQuick.Controls
import Quillorane.UiToolkit
import Quillorane.SecureMessaging
import Quillorane.SecureMessaging.L10n

// The conversation's input: 1 to 6 lines with the send button at its end, read-only once the chat
// is closed. Every change raises the typing signal; the send empties the field, then sends.
Rectangle {
    id: root
    objectName: "qlMessagingTextField"

    property string channel
    property QLConversationViewState conversation
    readonly property alias inputState: input
    readonly property alias textArea: field
    readonly property var theme: QLTheme.theme
    readonly property var l10n: ChatLocalization.l10n
    readonly property real lineHeight: Math.ceil(fieldMetrics.height)

    implicitHeight: Math.min(6, Math.max(1, field.lineCount)) * lineHeight + 24
    radius: 24
    color: QLChatTheme.inputBackgroundColor
    opacity: input.enabled ? 1 : 0.6

    QLMessagingInputState {
        id: input
        channel: root.channel
        conversation: root.conversation
        onClearRequested: {
            root.clearing = true
            field.clear()
            root.clearing = false
        }
    }

    // The field emptied by the send is no typing.
    property bool clearing: false

    function back() {
        input.back()
    }

    // Gives the focus to the next (or previous) item of the window's Tab chain; false when there is none.
    function moveFocus(forward) {
        const next = field.nextItemInFocusChain(forward)
        if (!next || next === field)
            return false
        next.forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason)
        return true
    }

    FontMetrics {
        id: fieldMetrics
        font: field.font
    }

    ScrollView {
        id: scroller
        anchors.left: parent.left
        anchors.leftMargin: 16
        anchors.right: sendButton.left
        anchors.top: parent.top
        anchors.topMargin: 4
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 4
        ScrollBar.horizontal.policy: ScrollBar.AlwaysOff

        TextArea {
            id: field
            objectName: "messageInput"
            enabled: input.enabled
            wrapMode: TextEdit.Wrap
            placeholderText: root.l10n.customTextFieldHint
            placeholderTextColor: QLChatTheme.inputHintColor
            color: QLChatTheme.inputTextColor
            font: root.theme.font("bodyLarge")
            background: null
            topPadding: 8
            bottomPadding: 8
            leftPadding: 0
            rightPadding: 0
            onTextChanged: {
                if (!root.clearing)
                    input.textEdited()
            }
            // Tab and Shift+Tab move the focus on (to the send button), as in any other field: no tab is
            // typed into the message.
            Keys.onTabPressed: function (event) { event.accepted = root.moveFocus(true) }
            Keys.onBacktabPressed: function (event) { event.accepted = root.moveFocus(false) }
        }
    }

    ToolButton {
        id: sendButton
        objectName: "sendButton"
        anchors.right: parent.right
        anchors.rightMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        width: 44
        height: 44
        enabled: input.canSend(field.text) && !input.sending && input.enabled
        onClicked: {
            if (!enabled)
                return
            input.send(field.text)
        }
        contentItem: QLSvg {
            implicitWidth: 24
            implicitHeight: 24
            rotation: root.LayoutMirroring.enabled ? 180 : 0
            source: "qrc:/qt/qml/Quillorane/SecureMessaging/view/assets/conversation_send.svg"
            color: sendButton.enabled ? root.theme.colors.primary : root.theme.colors.outline
        }
        background: null
        QLFocusRing {
            radius: 22
        }
    }
}
