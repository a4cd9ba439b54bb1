import QtQuick
import Quillorane.UiToolkit
import Quillorane.Router
import Quillorane.Login

// The single-sign-on page: the form over the background picture, always dark, under a transparent
// app bar with the back button.
Item {
    id: page
    objectName: "ssoLoginPage"

    property var organizationModel
    property var companyCodeInfoModel
    readonly property alias form: ssoForm

    Image {
        anchors.fill: parent
        source: "qrc:/qt/qml/Quillorane/Login/assets/images/login_background.png"
        fillMode: Image.PreserveAspectCrop
    }

    SsoLoginForm {
        id: ssoForm
        organizationModel: page.organizationModel
        companyCodeInfoModel: page.companyCodeInfoModel
        width: Math.min(600, page.width - 48)
        anchors.centerIn: parent
    }

    QLAppBar {
        width: parent.width
        theme: QLTheme.darkTheme
        backgroundColor: "transparent"
        canGoBack: AppRouter.depth > 1
        onBackRequested: AppRouter.popPage()
    }
}
