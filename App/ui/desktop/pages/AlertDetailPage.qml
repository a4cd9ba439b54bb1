import QtQuick
import QtQuick.Controls
import Quillorane.AlertForms
import Quillorane.DesktopPages
import Quillorane.Localization
import Quillorane.UiToolkit

// One alert in the inbox's right pane: a spinner until it is loaded (also after a failed first load),
// then its blocks in one scrolling column (in a card when the list is beside it): incident header,
// images, headline, confirmation, body, conference bridge, replies and poll, clips, attachments. The
// reply button stands in the footer and opens the reply sheet.
Rectangle {
    id: root
    objectName: "AlertDetailPage"

    property string messageId: ""
    property bool highPriority: false
    property bool listShown: false

    // The answer controls: confirmation (the note once confirmed), the answers given, the inline poll
    // (its answer reloads the alert) and the reply button, which opens the reply sheet.
    property Component confirmButton: ConfirmReceiptButton {
        messageId: root.messageId
        showConfirmedNote: true
    }
    property Component replyList: MessageReplyList {
        messageId: root.messageId
    }
    property Component inlinePoll: InlinePollWidget {
        messageId: root.messageId
    }
    property Component replyButton: IconLabelButton {
        objectName: "Auto_Button_respond-message"
        kind: "text"
        text: Localization.l10n.replyMessageHint
        iconSource: "qrc:/qt/qml/Quillorane/AlertForms/icons/reply.svg"
        onClicked: replySheet.open()
    }

    color: QLTheme.theme.colors.surface

    AlertDetailState {
        id: alert
        messageId: root.messageId
        highPriority: root.highPriority
    }

    QlProgressIndicator {
        objectName: "alertLoading"
        anchors.centerIn: parent
        width: 36
        height: 36
        visible: !alert.hasAlert
    }

    GradientCard {
        id: frame
        anchors.fill: parent
        anchors.margins: root.listShown ? 10 : 0
        anchors.bottomMargin: (root.listShown ? 10 : 0) + footer.height
        visible: alert.hasAlert
        margin: 0

        Flickable {
            id: scroll
            objectName: "alertDetailScroll"
            anchors.fill: parent
            clip: true
            contentWidth: width
            contentHeight: blocks.implicitHeight + 32
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}

            Column {
                id: blocks
                x: 16
                y: 16
                width: scroll.width - 32
                spacing: 0

                AlertDetailIncidentHeader {
                    width: parent.width
                    state: alert
                }
                AlertDetailBanner {
                    width: parent.width
                    state: alert
                }
                Item { width: 1; height: 10 }
                AlertDetailHeadline {
                    width: parent.width
                    state: alert
                }
                Loader {
                    objectName: "confirmButtonSlot"
                    width: parent.width
                    sourceComponent: root.confirmButton
                }
                Text {
                    objectName: "confirmedNote"
                    anchors.left: parent.left
                    textFormat: Text.PlainText
                    visible: alert.showConfirmed && !root.confirmButton
                    text: Localization.l10n.alreadyConfirmed
                    font: QLTheme.theme.font("titleMedium")
                    color: QLTheme.theme.colors.primary
                }
                AlertDetailBody {
                    width: parent.width
                    state: alert
                }
                AlertDetailConference {
                    width: parent.width
                    state: alert
                }
                Loader {
                    objectName: "replyListSlot"
                    width: parent.width
                    sourceComponent: root.replyList
                }
                Loader {
                    objectName: "inlinePollSlot"
                    width: parent.width
                    active: alert.showPoll
                    sourceComponent: root.inlinePoll
                }
                Flow {
                    objectName: "audioBlock"
                    width: parent.width
                    spacing: 8
                    topPadding: alert.audios.length > 0 ? 8 : 0
                    Repeater {
                        model: alert.audios
                        AudioWidget {
                            alertId: modelData.alertId
                            audioId: modelData.id
                        }
                    }
                }
                AlertDetailAttachments {
                    width: parent.width
                    state: alert
                }
            }
        }
    }

    Item {
        id: footer
        anchors.bottom: parent.bottom
        width: parent.width
        height: replySlot.item ? replySlot.item.implicitHeight + 16 : 0
        Loader {
            id: replySlot
            objectName: "replyButtonSlot"
            anchors.left: parent.left
            anchors.leftMargin: 16
            y: 8
            active: alert.showReply
            sourceComponent: root.replyButton
        }
    }

    ReplySheet {
        id: replySheet
        messageId: root.messageId
        afterSend: function () { alert.reload() }
    }
}
