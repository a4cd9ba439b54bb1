import QtQuick
import QtQuick.Controls
import Quillorane.UiToolkit
import Quillorane.Router
import Quillorane.Login

// The password sign-in page: the form over the background picture, always dark, under a transparent
// app bar with the back button. A focus scope: the page the stack view focuses hands the keyboard to
// the field that holds it inside (the user name, when the page comes).
FocusScope {
    id: page
    objectName: "companyLoginPage"

    property string organizationId: ""
    readonly property alias form: loginForm

    // As soon as the page starts to come in, typing goes to the user name (the focus the form takes
    // while it is built is dropped when it joins a window whose previous page holds the focus).
    StackView.onActivating: loginForm.focusUsername()

    Image {
        anchors.fill: parent
        source: "qrc:/qt/qml/Quillorane/Login/assets/images/login_background.png"
        fillMode: Image.Stretch
    }

    // A tap outside the fields takes the keyboard focus away (to an item that takes no keys).
    Item { id: focusSink }
    TapHandler { onTapped: focusSink.forceActiveFocus() }

    Flickable {
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        contentHeight: Math.max(height, loginForm.implicitHeight + 48)
        clip: true
        LoginForm {
            id: loginForm
            organizationId: page.organizationId
            width: Math.min(600, page.width - 48)
            x: (page.width - width) / 2
            y: Math.max(24, (parent.height - implicitHeight) / 2)
        }
    }

    QLAppBar {
        id: bar
        width: parent.width
        theme: QLTheme.darkTheme
        backgroundColor: "transparent"
        canGoBack: AppRouter.depth > 1
        onBackRequested: AppRouter.popPage()
    }
}
