import QtQuick
import Quillorane.UiToolkit
import Quillorane.Localization
import Quillorane.Safety
import Quillorane.Router

// The page of "/safety/sos": the ten-second pre-SOS countdown with "SOS Now" and "Cancel", or, while
// the SOS runs (or for a journey), the panic being sent and then, once the server accepted it, the
// activated body, or, when the panic failed, the failure with a new try and the organisation's
// emergency call. The page never ends an SOS itself.
Rectangle {
    id: root
    objectName: "SOSPage"

    property var button
    property var escortlineId: null
    // Shows the SOS as it stands and starts nothing (a notification's tap).
    property bool showOnly: false
    // A journey's SOS that nothing the member did raised (its time ran out).
    property bool unattended: false
    property string pageName: "SOSPage"
    property string route: ""
    property string location: ""

    signal backRequested()

    readonly property alias pageState: sos

    color: QLTheme.theme.colors.scaffoldBackground

    SosPageState {
        id: sos
        button: root.button
        escortlineId: root.escortlineId
        showOnly: root.showOnly
        unattended: root.unattended
    }

    // Once per page, without waiting for a frame: a window in the tray or minimised draws none, and a
    // journey's SOS must start all the same.
    Component.onCompleted: Qt.callLater(sos.opened)

    QLAppBar {
        id: appBar
        width: parent.width
        title: root.escortlineId === null || root.escortlineId === undefined ? Localization.l10n.sos
                                                                              : Localization.l10n.escortline
        canGoBack: true
        onBackRequested: AppRouter.popPage()
    }

    QLLoading {
        anchors.top: appBar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        loading: sos.loading

        Item {
            anchors.fill: parent

            // A tap anywhere on the body takes the keyboard focus away.
            MouseArea {
                anchors.fill: parent
                onClicked: root.forceActiveFocus()
            }

            Column {
                id: countdownBody
                objectName: "sosCountdownBody"
                visible: !sos.activated && !sos.sending && !sos.failed
                anchors.top: parent.top
                anchors.topMargin: 48
                width: parent.width
                spacing: 24

                Item {
                    width: 140
                    height: 140
                    anchors.horizontalCenter: parent.horizontalCenter

                    QLCircularProgressIndicator {
                        anchors.fill: parent
                        value: sos.progress
                        strokeWidth: 8
                        color: "#FF1F00"
                        backgroundColor: QLTheme.theme.colors.outlineVariant
                    }
                    Column {
                        anchors.centerIn: parent
                        Text {
                            textFormat: Text.PlainText
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: Localization.l10n.timeRemaining
                            color: QLTheme.theme.colors.onSurface
                            font: QLTheme.theme.font("labelSmall")
                        }
                        Text {
                            objectName: "sosRemaining"
                            textFormat: Text.PlainText
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: QLBidi.ltr(sos.remaining)
                            color: QLTheme.theme.colors.onSurface
                            font: QLTheme.theme.font("displayMedium")
                        }
                    }
                }

                Text {
                    textFormat: Text.PlainText
                    width: parent.width - 48
                    anchors.horizontalCenter: parent.horizontalCenter
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    text: Localization.l10n.escortlineSOSRemaining2
                    color: QLTheme.theme.colors.onSurface
                    font: QLTheme.theme.font("titleMedium")
                }
            }

            Row {
                objectName: "sosCountdownButtons"
                visible: !sos.activated && !sos.sending && !sos.failed && !Qt.inputMethod.visible
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 40
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 64

                QLFloatingActionButton {
                    objectName: "sosNowButton"
                    heroTag: "sosNow"
                    caption: Localization.l10n.sosNow
                    backgroundColor: "transparent"
                    icon: Component {
                        SosButton {
                            size: 60
                            interactive: false
                        }
                    }
                    pressAction: function() { sos.createPanic() }
                }
                QLFloatingActionButton {
                    objectName: "sosCancelButton"
                    heroTag: "sosCancel"
                    caption: Localization.l10n.cancel
                    icon: Component {
                        Text {
                            textFormat: Text.PlainText
                            text: "\u2715"
                            color: QLTheme.theme.colors.onSurface
                            font.pixelSize: 24
                        }
                    }
                    pressAction: function() { sos.cancel() }
                }
            }

            Column {
                id: activatedBody
                objectName: "sosActivatedBody"
                visible: sos.activated
                anchors.top: parent.top
                width: parent.width
                spacing: 32

                Rectangle {
                    width: parent.width
                    height: bannerColumn.implicitHeight + 24
                    color: "#FFE3DD"
                    Column {
                        id: bannerColumn
                        anchors.centerIn: parent
                        width: parent.width - 32
                        spacing: 4
                        Text {
                            textFormat: Text.PlainText
                            width: parent.width
                            horizontalAlignment: Text.AlignHCenter
                            wrapMode: Text.WordWrap
                            text: Localization.l10n.escortlineSOSActive
                            color: "#7A1600"
                            font: QLTheme.theme.font("titleMedium")
                        }
                        Text {
                            objectName: "sosAutoCheckInText"
                            textFormat: Text.PlainText
                            visible: sos.autoCheckIn
                            width: parent.width
                            horizontalAlignment: Text.AlignHCenter
                            wrapMode: Text.WordWrap
                            text: Localization.l10n.autoCheckInEnabled
                            color: "#7A1600"
                            font: QLTheme.theme.font("bodyMedium")
                        }
                    }
                }

                SosButton {
                    anchors.horizontalCenter: parent.horizontalCenter
                    size: 140
                    labelStyle: "titleLarge"
                    interactive: false
                }

                Text {
                    textFormat: Text.PlainText
                    width: parent.width - 48
                    anchors.horizontalCenter: parent.horizontalCenter
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    text: Localization.l10n.escortlineSOSActivated
                    color: QLTheme.theme.colors.onSurface
                    font: QLTheme.theme.font("titleLarge")
                }
            }

            // Until the server has accepted the panic nothing may say that the SOS is active.
            Column {
                id: sendingBody
                objectName: "sosSendingBody"
                visible: sos.sending
                anchors.top: parent.top
                width: parent.width
                spacing: 32

                Rectangle {
                    width: parent.width
                    height: sendingText.implicitHeight + 24
                    color: QLTheme.theme.colors.surfaceVariant
                    Text {
                        id: sendingText
                        objectName: "sosSendingText"
                        textFormat: Text.PlainText
                        anchors.centerIn: parent
                        width: parent.width - 32
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.WordWrap
                        text: Localization.l10n.loading
                        color: QLTheme.theme.colors.onSurfaceVariant
                        font: QLTheme.theme.font("titleMedium")
                    }
                }

                SosButton {
                    anchors.horizontalCenter: parent.horizontalCenter
                    size: 140
                    labelStyle: "titleLarge"
                    interactive: false
                }
            }

            Column {
                id: failedBody
                objectName: "sosFailedBody"
                visible: sos.failed
                anchors.top: parent.top
                width: parent.width
                spacing: 24

                Rectangle {
                    width: parent.width
                    height: failedText.implicitHeight + 24
                    color: QLTheme.theme.colors.errorContainer
                    Text {
                        id: failedText
                        objectName: "sosFailedText"
                        textFormat: Text.PlainText
                        anchors.centerIn: parent
                        width: parent.width - 32
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.WordWrap
                        text: sos.unconfirmed ? Localization.l10n.sosAlarmUnconfirmed + "\n\n" + Localization.l10n.sosAlarmMayStillBeOpen
                                             : Localization.l10n.sosAlarmFailed
                        color: QLTheme.theme.colors.onErrorContainer
                        font: QLTheme.theme.font("titleMedium")
                    }
                }

                QLButton {
                    id: retryButton
                    objectName: "sosRetryButton"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: Localization.l10n.retry
                    // The theme's text on its primary colour: white on the dark theme's light blue is too faint.
                    foregroundOverride: QLTheme.theme.colors.onPrimary
                    onClicked: sos.retry()
                    // The failure's first answer takes the keyboard once it shows.
                    readonly property bool shown: sos.failed
                    function takeKeyboard() {
                        if (sos.failed && retryButton.visible)
                            retryButton.forceActiveFocus(Qt.TabFocusReason)
                    }
                    onShownChanged: if (shown) Qt.callLater(takeKeyboard)
                    Component.onCompleted: if (shown) Qt.callLater(takeKeyboard)
                }

                Column {
                    objectName: "sosEmergencyCall"
                    visible: sos.emergencyNumber.length > 0
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 8

                    QLButton {
                        objectName: "sosEmergencyCallButton"
                        anchors.horizontalCenter: parent.horizontalCenter
                        kind: "outlined"
                        text: Localization.l10n.emergencyCall
                        onClicked: sos.callEmergency()
                    }
                    TextEdit {
                        objectName: "sosEmergencyNumber"
                        anchors.horizontalCenter: parent.horizontalCenter
                        readOnly: true
                        selectByMouse: true
                        text: QLBidi.ltr(sos.emergencyNumber)
                        color: QLTheme.theme.colors.onSurface
                        selectionColor: QLTheme.theme.colors.primary
                        selectedTextColor: QLTheme.theme.colors.onPrimary
                        font: QLTheme.theme.font("headlineSmall")
                    }
                }
            }
        }
    }
}
