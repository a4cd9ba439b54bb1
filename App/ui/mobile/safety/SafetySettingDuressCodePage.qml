import QtQuick
import Quillorane.UiToolkit
import Quillorane.Localization
import Quillorane.Safety
import Quillorane.Router

// The page of "/safetySetting/create_duress_code": choosing the duress code (no `code`) or confirming
// it (`code`, an opaque handle of the first visit's code). What an entry means is answered by the state.
Rectangle {
    id: root
    objectName: "SafetySettingDuressCodePage"

    property var code: null
    property string pageName: "SafetySettingDuressCodePage"

    readonly property alias pageState: duressState

    color: QLTheme.theme.colors.scaffoldBackground

    SafetySettingDuressCodePageState {
        id: duressState
        code: root.code
    }

    Component.onCompleted: Qt.callLater(pinCode.focusEntry)

    Shortcut {
        sequences: [StandardKey.Back]
        onActivated: AppRouter.popPage()
    }

    QLAppBar {
        id: appBar
        width: parent.width
        title: Localization.l10n.createDuressCodeBtnTitle
        canGoBack: true
        onBackRequested: AppRouter.popPage()
    }

    Column {
        anchors.top: appBar.bottom
        width: parent.width
        spacing: 16

        Item {
            width: parent.width
            height: Math.max(120, duressTip.implicitHeight + 32)
            Text {
                id: duressTip
                objectName: "duressTip"
                textFormat: Text.PlainText
                anchors.centerIn: parent
                width: Math.min(parent.width - 48, 560)
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: duressState.confirming ? Localization.l10n.confirmCodeTip : Localization.l10n.enterDuressCodeTip
                color: QLTheme.theme.colors.onSurface
                font: QLTheme.theme.font("titleMedium")
            }
        }

        QLPinCode {
            id: pinCode
            width: parent.width
            length: 4
            validator: function(text) { return duressState.validate(text) }
            error: duressState.isError(pinCode.text)
            onCompleted: function(text) {
                if (duressState.isValid(text))
                    duressState.clickContinueBtn(text)
            }
        }

        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 24
            topPadding: 24

            QLButton {
                objectName: "duressCancelButton"
                visible: duressState.confirming
                kind: "outlined"
                width: 120
                text: "\u2715  " + Localization.l10n.cancel
                onClicked: duressState.clickCancelBtn()
            }
            QLButton {
                objectName: "duressContinueButton"
                kind: "elevated"
                width: 120
                enabled: duressState.isValid(pinCode.text)
                text: (duressState.confirming ? Localization.l10n.doneBtnTitle : Localization.l10n.next) + (LayoutMirroring.enabled ? "  \u2190" : "  \u2192")
                onClicked: duressState.clickContinueBtn(pinCode.text)
            }
        }
    }

    // The mouse's back button leaves as the app bar's back does.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.BackButton
        onPressed: AppRouter.popPage()
    }
}
