import QtQuick
import QtQuick.Layouts
import QtQuick.Controls as QQC
import Quillorane.UiToolkit
import Quillorane.Localization
import Quillorane.Login

// Organisation-code entry: the member types the organisation's code; Continue (or Enter) resolves it
// and opens the organisation's login screen. Five quick taps on the title open the environment switch.
// The page is dark whatever the app's theme.
Item {
    id: page
    objectName: "companyCodePage"

    // The code to submit at once (from the route).
    property string companycode: ""
    readonly property alias codeState: codeState
    readonly property QLThemeData theme: QLTheme.darkTheme
    readonly property L10n l10n: Localization.l10n
    readonly property bool wide: width > Breakpoints.medium

    function openEnvSwitch() {
        envSwitchPopup.open()
    }

    function openLearnMore() {
        learnMorePopup.open()
    }

    CompanyCodeState {
        id: codeState
        objectName: "companyCodeState"
        companycode: page.companycode
        onFocusAwayRequested: page.forceActiveFocus()
    }

    // After the first frame.
    Component.onCompleted: {
        Qt.callLater(codeState.pageShown)
        Qt.callLater(page.focusCode)
    }
    // Typing goes to the code from the start, and again when the page comes back on top.
    function focusCode() { codeField.field.forceActiveFocus() }
    QQC.StackView.onActivated: focusCode()

    Rectangle {
        objectName: "companyCodeBackground"
        anchors.fill: parent
        color: page.theme.colors.background
    }
    Image {
        objectName: "background"
        anchors.fill: parent
        source: page.wide ? "assets/images/login_background.png" : "assets/images/organization_code_background.png"
        fillMode: Image.PreserveAspectCrop
        opacity: 0.4
    }

    // A tap anywhere outside the field takes the keyboard focus away from it.
    TapHandler {
        onTapped: page.forceActiveFocus()
    }

    // The one frame before a given code is sent: only a progress indicator.
    QLCircularProgressIndicator {
        objectName: "givenCodeProgress"
        anchors.centerIn: parent
        color: page.theme.colors.primary
        visible: codeState.givenCodePending
    }

    QLAppBar {
        id: appBar
        objectName: "companyCodeAppBar"
        width: parent.width
        theme: page.theme
        automaticallyImplyLeading: false
        backgroundColor: "transparent"
        visible: !codeState.givenCodePending
    }

    Flickable {
        id: flick
        anchors.top: appBar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        contentWidth: width
        contentHeight: Math.max(height, content.implicitHeight)
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        visible: !codeState.givenCodePending

        ColumnLayout {
            id: content
            width: Math.min(flick.width - 48, 600)
            x: (flick.width - width) / 2
            height: flick.contentHeight
            spacing: 0

            Item { Layout.preferredHeight: page.wide ? 48 : 24 }

            QLHiddenFeature {
                objectName: "findOrgHiddenFeature"
                Layout.fillWidth: true
                Layout.preferredHeight: findOrgTitle.implicitHeight
                action: page.openEnvSwitch
                Text {
                    id: findOrgTitle
                    objectName: "findOrgTitle"
                    textFormat: Text.PlainText
                    width: content.width
                    text: page.l10n.findOrgTip
                    wrapMode: Text.Wrap
                    font: page.theme.font("headlineMedium")
                    color: page.theme.textColor("headlineMedium")
                }
            }

            Item { Layout.preferredHeight: 12 }

            Text {
                objectName: "companyCodeTip"
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: page.l10n.companyCodeTip
                wrapMode: Text.Wrap
                font: page.theme.font("bodyLarge")
                color: page.theme.textColor("bodyLarge")
            }

            Item { Layout.preferredHeight: 32 }

            QLTextInputFrame {
                id: codeField
                objectName: "company-code-text"
                Layout.fillWidth: true
                theme: page.theme
                label: page.l10n.companyCodeTitle
                errorText: page.l10n.companyCodeFormatErrMsg
                showError: codeState.formatError
                prefixIcon: Qt.resolvedUrl("assets/svgs/icon-building.svg")
                buttonIcon: codeState.hasText && !codeState.submitting ? "clear" : ""
                readOnly: codeState.submitting
                enabled: !codeState.submitting
                field.text: codeState.text
                field.inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase | Qt.ImhSensitiveData
                field.onTextEdited: codeState.edit(field.text)
                field.onAccepted: codeState.submit()
                onButtonClicked: codeState.clear()
            }

            Item { Layout.preferredHeight: 24 }

            QLLoadingButton {
                objectName: "submit-company-code-button"
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: 180
                theme: page.theme
                text: page.l10n.continueBtn
                enabled: codeState.canContinue
                loading: codeState.submitting
                pressAction: codeState.submit
            }

            Item { Layout.preferredHeight: 8 }

            QLButton {
                objectName: "company-code-learn-more-button"
                Layout.alignment: Qt.AlignHCenter
                kind: "text"
                theme: page.theme
                text: page.l10n.learnMoreBtn
                onClicked: page.openLearnMore()
            }

            Item { Layout.fillHeight: true; Layout.minimumHeight: 32 }

            Text {
                objectName: "poweredBy"
                textFormat: Text.PlainText
                Layout.alignment: Qt.AlignHCenter
                text: page.l10n.poweredByTitle
                font: page.theme.font("labelMedium")
                color: page.theme.textColor("labelMedium")
            }
            Item { Layout.preferredHeight: 8 }
            Image {
                objectName: "poweredByLogo"
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: 120
                Layout.preferredHeight: 30
                source: "assets/svgs/logo-dark.svg"
                sourceSize.width: 120
                fillMode: Image.PreserveAspectFit
            }
            Item { Layout.preferredHeight: 24 }
        }
    }

    // Both dialogs stay until a button closes them.
    QLDialogPopup {
        id: learnMorePopup
        dismissible: false
        // Made when it opens: the page's first frame does not lay out its texts.
        contentItem: Loader {
            active: learnMorePopup.opened || learnMorePopup.visible
            sourceComponent: QLCommonDialogContent {
                objectName: "companyCodeAboutDialog"
                maxMessageWidth: Math.min(400, page.width - 96)
                titleText: page.l10n.companyCodeAboutTitle
                message: page.l10n.companyCodeAboutContent
                icon: Component {
                    QLSvg {
                        width: 24
                        height: 24
                        source: Qt.resolvedUrl("assets/svgs/icon-help.svg")
                        color: QLTheme.theme.colors.primary
                    }
                }
                onCloseRequested: learnMorePopup.close()
            }
        }
    }

    QLDialogPopup {
        id: envSwitchPopup
        dismissible: false
        // A fresh selection each time it opens; built from its file, so the page does not compile it (and its
        // rows) before the member asks for it.
        contentItem: Loader {
            id: envSwitch
            active: envSwitchPopup.opened || envSwitchPopup.visible
            source: "EnvSwitchDialog.qml"
            onLoaded: {
                const dialog = item
                dialog.contentWidth = Qt.binding(function () { return Math.min(360, page.width - 32 - 2 * dialog.padding) })
            }
            Connections {
                target: envSwitch.item
                function onCloseRequested() { envSwitchPopup.close() }
            }
        }
    }
}
