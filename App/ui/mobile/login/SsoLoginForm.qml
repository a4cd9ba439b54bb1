import QtQuick
import Quillorane.UiToolkit
import Quillorane.Localization
import Quillorane.Login

// The single-sign-on form: the organisation's code, the button that opens its sign-on page in the
// browser, the way to the password sign-in and the logo.
Column {
    id: form

    property var organizationModel
    property var companyCodeInfoModel
    readonly property var theme: QLTheme.darkTheme
    readonly property var l10n: Localization.l10n
    readonly property alias state: formState

    spacing: 24

    SsoLoginFormState {
        id: formState
        organizationModel: form.organizationModel
        companyCodeInfoModel: form.companyCodeInfoModel
    }

    Text {
        objectName: "organizationCode"
        textFormat: Text.PlainText
        width: form.width
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: formState.organizationCode
        font: form.theme.font("headlineLarge")
        color: form.theme.textColor("headlineLarge")
    }

    QLLoadingButton {
        objectName: "launch-sso-button"
        anchors.horizontalCenter: parent.horizontalCenter
        width: 180
        theme: form.theme
        text: form.l10n.ssoButton
        loading: formState.busy
        pressAction: formState.launchSso
    }

    QLButton {
        objectName: "goLoginButton"
        anchors.horizontalCenter: parent.horizontalCenter
        kind: "text"
        theme: form.theme
        text: form.l10n.goLoginBtn
        onClicked: formState.goPasswordLogin()
        contentItem: Row {
            spacing: 8
            QLSvg {
                anchors.verticalCenter: parent.verticalCenter
                width: 20
                height: 20
                source: "qrc:/qt/qml/Quillorane/UiToolkit/icons/login.svg"
                color: form.theme.colors.primary
            }
            Text {
                textFormat: Text.PlainText
                anchors.verticalCenter: parent.verticalCenter
                text: form.l10n.goLoginBtn
                font: form.theme.font("labelLarge")
                color: form.theme.colors.primary
            }
        }
    }

    Item { width: 1; height: 16 }

    Text {
        textFormat: Text.PlainText
        width: form.width
        horizontalAlignment: Text.AlignHCenter
        text: form.l10n.poweredByTitle
        font: form.theme.font("labelSmall")
        color: form.theme.textColor("labelSmall")
    }

    QLSvg {
        objectName: "logo"
        anchors.horizontalCenter: parent.horizontalCenter
        width: 160
        height: 40
        source: form.theme.dark ? "qrc:/qt/qml/Quillorane/Login/assets/svgs/logo-dark.svg"
                                : "qrc:/qt/qml/Quillorane/Login/assets/svgs/logo-light.svg"
    }

    Component.onCompleted: formState.start()
}
