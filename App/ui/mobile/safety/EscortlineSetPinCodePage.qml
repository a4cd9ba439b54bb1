import QtQuick
import Quillorane.UiToolkit
import Quillorane.Localization
import Quillorane.Safety
import Quillorane.Router

// The page of "/safety/escortline_set_pin_code": choosing the journey PIN (no `pin`) or confirming it
// (`pin`, an opaque handle of the first visit's code). What an entry means is answered by the state.
Rectangle {
    id: root
    objectName: "EscortlineSetPinCodePage"

    property var button
    property var pin: null
    property string pageName: "EscortlineSetPinCodePage"

    readonly property alias pageState: pinState

    color: QLTheme.theme.colors.scaffoldBackground

    EscortlineSetPinCodePageState {
        id: pinState
        button: root.button
        pin: root.pin
        onFocusDropped: pinCode.dropFocus()
    }

    Component.onCompleted: Qt.callLater(pinCode.focusEntry)

    QLAppBar {
        id: appBar
        width: parent.width
        title: Localization.l10n.escortline
        canGoBack: true
        onBackRequested: AppRouter.popPage()
    }

    Column {
        anchors.top: appBar.bottom
        width: parent.width
        spacing: 16

        Item {
            width: parent.width
            height: 120
            Text {
                objectName: "pinTip"
                textFormat: Text.PlainText
                anchors.centerIn: parent
                width: Math.min(parent.width - 48, 560)
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: pinState.confirming ? Localization.l10n.escortlineConfirmPINTips : Localization.l10n.escortlineEnterPINTips
                color: QLTheme.theme.colors.onSurface
                font: QLTheme.theme.font("titleMedium")
            }
        }

        QLPinCode {
            id: pinCode
            width: parent.width
            length: 4
            validator: function(text) { return pinState.validate(text) }
            error: pinState.isError(pinCode.text)
            onCompleted: function(text) {
                if (pinState.isValid(text))
                    pinState.clickContinueBtn(text)
            }
        }

        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 24
            topPadding: 24

            QLButton {
                objectName: "pinCancelButton"
                kind: "outlined"
                width: 120
                text: "\u2715  " + Localization.l10n.cancel
                onClicked: pinState.cancel()
            }
            QLButton {
                objectName: "pinNextButton"
                kind: "elevated"
                width: 120
                enabled: pinState.isValid(pinCode.text)
                text: Localization.l10n.next + (LayoutMirroring.enabled ? "  \u2190" : "  \u2192")
                onClicked: pinState.clickContinueBtn(pinCode.text)
            }
        }
    }
}
