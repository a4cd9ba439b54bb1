import QtQuick
import Quillorane.UiToolkit
import Quillorane.Localization
import Quillorane.Safety
import Quillorane.Router

// The page of "/safety/escortline_checkin_time": the check-in interval (1 to 60) and the journey's
// start. The field drops a last character that stops the text parsing; the state checks the rest.
Rectangle {
    id: root
    objectName: "EscortlineCheckInTimePage"

    property var button
    property var pin: null
    property string pageName: "EscortlineCheckInTimePage"

    readonly property alias pageState: timeState
    readonly property bool intervalValid: timeState.isIntervalValid(intervalField.field.text)
    readonly property color errorColor: timeState.findThemeErrorColor(QLTheme.dark)

    color: QLTheme.theme.colors.scaffoldBackground

    // The interval takes the keyboard at once, all of it selected: typing replaces it, Return starts.
    Component.onCompleted: Qt.callLater(function() {
        intervalField.field.forceActiveFocus(Qt.TabFocusReason)
        intervalField.field.selectAll()
    })

    EscortlineCheckInTimePageState {
        id: timeState
        button: root.button
        pin: root.pin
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
        loading: timeState.loading

        Item {
            anchors.fill: parent

            Column {
                anchors.top: parent.top
                anchors.topMargin: 32
                width: Math.min(parent.width - 48, 480)
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 16

                Text {
                    textFormat: Text.PlainText
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    text: Localization.l10n.selectCheckTimeTips
                    color: QLTheme.theme.colors.onSurface
                    font: QLTheme.theme.font("titleMedium")
                }

                Item {
                    width: parent.width
                    height: intervalField.height
                    QLTextInputFrame {
                        id: intervalField
                        objectName: "intervalField"
                        anchors.left: parent.left
                        anchors.right: minsLabel.left
                        anchors.rightMargin: 8
                        label: Localization.l10n.checkInEvery
                        prefixIcon: "qrc:/qt/qml/Quillorane/UiToolkit/icons/clock.svg"
                        showError: !root.intervalValid
                        field.inputMethodHints: Qt.ImhDigitsOnly
                        field.validator: RegularExpressionValidator { regularExpression: /[0-9]*/ }
                        Component.onCompleted: field.text = String(timeState.initialInterval)
                        Connections {
                            target: intervalField.field
                            function onTextEdited() {
                                const cleaned = timeState.cleanedInterval(intervalField.field.text)
                                if (cleaned !== intervalField.field.text)
                                    intervalField.field.text = cleaned
                            }
                            function onAccepted() {
                                if (root.intervalValid)
                                    timeState.clickStartBtn(intervalField.field.text)
                            }
                        }
                    }
                    Text {
                        id: minsLabel
                        textFormat: Text.PlainText
                        anchors.right: parent.right
                        anchors.verticalCenter: intervalField.verticalCenter
                        text: Localization.l10n.mins
                        color: QLTheme.theme.colors.onSurfaceVariant
                        font: QLTheme.theme.font("bodyLarge")
                    }
                }

                Text {
                    objectName: "intervalHint"
                    textFormat: Text.PlainText
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    text: Localization.l10n.escortlineTimeTip
                    color: root.intervalValid ? QLTheme.theme.colors.onSurfaceVariant : root.errorColor
                    font: QLTheme.theme.font("bodyMedium")
                }
            }

            Row {
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 40
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 64

                QLFloatingActionButton {
                    objectName: "checkInTimeCancelButton"
                    heroTag: "cancel"
                    caption: Localization.l10n.cancel
                    backgroundColor: "transparent"
                    icon: Component {
                        Rectangle {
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
                        }
                    }
                    pressAction: function() { timeState.clickCancelBtn() }
                }
                QLFloatingActionButton {
                    objectName: "checkInTimeStartButton"
                    heroTag: "start"
                    caption: Localization.l10n.start
                    enabled: root.intervalValid
                    icon: Component {
                        QLSvg {
                            width: 28
                            height: 28
                            source: "qrc:/qt/qml/Quillorane/UiToolkit/icons/clock.svg"
                            color: QLTheme.theme.colors.onPrimaryContainer
                        }
                    }
                    pressAction: function() { timeState.clickStartBtn(intervalField.field.text) }
                }
            }
        }
    }
}
