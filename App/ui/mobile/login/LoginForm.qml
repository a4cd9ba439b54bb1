import QtQuick
import Quillorane.UiToolkit
import Quillorane.Localization
import Quillorane.Extension
import Quillorane.Login

// The password sign-in form: greeting, user name, password, Login and the logo. The state object holds
// the rules; the managed values reach the fields from C++.
Column {
    id: form

    property string organizationId: ""
    readonly property var theme: QLTheme.darkTheme
    readonly property var l10n: Localization.l10n
    readonly property alias state: formState

    spacing: 16

    LoginFormState {
        id: formState
        organizationId: form.organizationId
        onAutomaticLoginFailed: (title, message) => BuildContextX.showAlertDialog(form, title, message)
    }

    Text {
        objectName: "helloTitle"
        textFormat: Text.PlainText
        width: form.width
        horizontalAlignment: Text.AlignHCenter
        text: form.l10n.helloTitle
        font: form.theme.font("headlineMedium")
        color: form.theme.textColor("headlineMedium")
    }

    Text {
        objectName: "helloBody"
        textFormat: Text.PlainText
        width: form.width
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: form.l10n.helloBody
        font: form.theme.font("bodyLarge")
        color: form.theme.textColor("bodyLarge")
    }

    Item { width: 1; height: 8 }

    QLTextInputFrame {
        id: username
        objectName: "usernameField"
        width: form.width
        theme: form.theme
        label: form.l10n.username
        prefixIcon: "qrc:/qt/qml/Quillorane/UiToolkit/icons/person.svg"
        buttonIcon: field.text.length > 0 && !formState.busy ? "clear" : ""
        readOnly: formState.busy
        showError: formState.usernameError.length > 0
        errorText: formState.usernameError
        field.inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
        field.onTextChanged: formState.validateUsername(field.text)
        field.onAccepted: password.field.forceActiveFocus()
        onButtonClicked: field.text = ""
    }

    QLTextInputFrame {
        id: password
        objectName: "passwordField"
        width: form.width
        theme: form.theme
        label: form.l10n.password
        prefixIcon: "qrc:/qt/qml/Quillorane/UiToolkit/icons/lock.svg"
        buttonIcon: field.text.length > 0 && !formState.busy ? "clear" : ""
        readOnly: formState.busy
        showError: formState.passwordError.length > 0
        errorText: formState.passwordError
        field.echoMode: TextInput.Password
        field.inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
        field.onTextChanged: formState.validatePassword(field.text)
        field.onAccepted: formState.submit()
        onButtonClicked: field.text = ""
    }

    QLLoadingButton {
        objectName: "login-button"
        width: form.width
        theme: form.theme
        text: form.l10n.loginButton
        enabled: formState.loginEnabled
        loading: formState.busy
        pressAction: formState.submit
    }

    Item { width: 1; height: 24 }

    Text {
        objectName: "poweredBy"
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
        source: "qrc:/qt/qml/Quillorane/Login/assets/svgs/logo-dark.svg"
    }

    function focusUsername() {
        username.field.forceActiveFocus()
    }

    Component.onCompleted: {
        formState.attachFields(username.field, password.field)
        focusUsername()
    }
}
