import QtQuick
import Quillorane.UiToolkit
import Quillorane.Localization
import Quillorane.Safety
import Quillorane.Router

// The page of "/safety/escortline_active": the running journey's countdown, the PIN entry, the SOS
// button and exit mode. The PIN arrives as an opaque handle; the state compares every entry.
Rectangle {
    id: root
    objectName: "EscortlineActivePage"

    property var button
    property var pin: null
    property var escortlineId: null
    property int interval: 0
    property string pageName: "EscortlineActivePage"

    readonly property alias pageState: journey

    color: QLTheme.theme.colors.scaffoldBackground

    EscortlineActivePageState {
        id: journey
        button: root.button
        pin: root.pin
        interval: root.interval
        escortlineId: root.escortlineId
        onEntryReset: pinCode.clear()
    }

    // Once per page, without waiting for a frame: a window in the tray draws none.
    Component.onCompleted: Qt.callLater(function() {
        journey.opened()
        pinCode.focusEntry()
    })

    Timer {
        id: focusLater
        interval: 100
        onTriggered: pinCode.focusEntry()
    }

    QLAppBar {
        id: appBar
        width: parent.width
        title: Localization.l10n.escortline
        canGoBack: true
        onBackRequested: AppRouter.popPage()
    }

    QLLoading {
        anchors.top: appBar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        loading: journey.loading

        Item {
            anchors.fill: parent

            // A tap anywhere else takes the focus from the entry.
            MouseArea {
                anchors.fill: parent
                onClicked: pinCode.dropFocus()
            }

            Column {
                id: body
                width: parent.width
                spacing: 0

                Rectangle {
                    width: parent.width
                    height: 40
                    color: "#237804"
                    Text {
                        textFormat: Text.PlainText
                        anchors.centerIn: parent
                        text: Localization.l10n.escortlineActiveMessage
                        color: "white"
                        font: QLTheme.theme.font("titleSmall")
                    }
                }

                // A check-in that has not reached the organisation: said until it is settled.
                Rectangle {
                    objectName: "journeyCheckInUnanswered"
                    visible: journey.checkInUnanswered
                    width: parent.width
                    height: visible ? unansweredText.implicitHeight + 24 : 0
                    color: QLTheme.theme.colors.errorContainer
                    Text {
                        id: unansweredText
                        textFormat: Text.PlainText
                        anchors.centerIn: parent
                        width: Math.min(parent.width - 48, 560)
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.WordWrap
                        text: Localization.l10n.escortlineCheckInNotSent
                        color: QLTheme.theme.colors.onErrorContainer
                        font: QLTheme.theme.font("bodyMedium")
                    }
                }

                Item {
                    width: parent.width
                    height: 120
                    Text {
                        objectName: "journeyTip"
                        textFormat: Text.PlainText
                        anchors.centerIn: parent
                        width: Math.min(parent.width - 48, 560)
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.WordWrap
                        text: journey.tip
                        color: journey.warning && !journey.exitMode ? QLTheme.theme.colors.error : QLTheme.theme.colors.onSurface
                        font: QLTheme.theme.font("titleMedium")
                    }
                }

                Item {
                    objectName: "journeyRing"
                    visible: !journey.exitMode
                    width: 140
                    height: visible ? 140 : 0
                    anchors.horizontalCenter: parent.horizontalCenter

                    QLCircularProgressIndicator {
                        anchors.fill: parent
                        value: journey.progress
                        strokeWidth: 8
                        color: journey.warning ? "#B3261E" : "#1B5DD8"
                        backgroundColor: journey.warning ? "#410E0B" : "#081D42"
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
                            objectName: "journeyTime"
                            textFormat: Text.PlainText
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: QLBidi.ltr(journey.timeText)
                            color: QLTheme.theme.colors.onSurface
                            font: QLTheme.theme.font("titleLarge")
                        }
                    }
                }

                Item { width: 1; height: 24 }

                QLPinCode {
                    id: pinCode
                    width: parent.width
                    length: 4
                    validator: function(text) { return journey.validate(text) }
                    error: journey.isError(pinCode.text)
                    onCompleted: function(text) { journey.submit(text) }
                }
            }

            AbstractRoundClose {
                objectName: "cancelExitButton"
                visible: journey.exitMode
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.top: body.bottom
                anchors.topMargin: 48
                onClicked: journey.clickCancelExit()
            }

            Item {
                visible: !journey.exitMode
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.margins: 20
                height: 100

                QLFloatingActionButton {
                    objectName: "journeySosButton"
                    anchors.left: parent.left
                    anchors.bottom: parent.bottom
                    heroTag: "sos"
                    caption: Localization.l10n.sosNow
                    backgroundColor: "transparent"
                    icon: Component {
                        SosButton {
                            size: 60
                            interactive: false
                        }
                    }
                    pressAction: function() { journey.startSOS() }
                }
                QLFloatingActionButton {
                    objectName: "journeyExitButton"
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    heroTag: "exit"
                    caption: Localization.l10n.exit
                    icon: Component {
                        QLSvg {
                            width: 26
                            height: 26
                            source: "qrc:/qt/qml/Quillorane/Safety/assets/svgs/escortline_exit.svg"
                            color: QLTheme.theme.colors.onPrimaryContainer
                        }
                    }
                    pressAction: function() {
                        pinCode.dropFocus()
                        journey.clickExit()
                        focusLater.restart()
                    }
                }
            }
        }
    }

    component AbstractRoundClose: Rectangle {
        id: closeButton
        signal clicked()
        width: 56
        height: 56
        radius: 28
        color: "transparent"
        border.width: 1
        border.color: QLTheme.theme.colors.onSurface
        Text {
            textFormat: Text.PlainText
            anchors.centerIn: parent
            text: "\u2715"
            color: QLTheme.theme.colors.onSurface
            font.pixelSize: 24
        }
        MouseArea {
            anchors.fill: parent
            onClicked: closeButton.clicked()
        }
    }
}
