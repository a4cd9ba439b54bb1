import QtQuick
import Quillorane.UiToolkit
import Quillorane.Safety
import Quillorane.Router

// The page of "/safetyCustomContent" for a button's content: the title in the app bar over the
// content as a whole page.
Rectangle {
    id: root
    objectName: "CustomContentPage"

    property string title: ""
    property string rtfContent: ""
    property string pageName: "CustomContentPage"
    property string route: ""
    property string location: ""

    signal backRequested()

    color: QLTheme.theme.colors.scaffoldBackground

    QLAppBar {
        id: appBar
        width: parent.width
        title: root.title
        canGoBack: true
        onBackRequested: AppRouter.popPage()
    }

    QLWebView {
        objectName: "customContentView"
        anchors.top: appBar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        html: SafetyContent.wrapInHtml(root.rtfContent)
    }
}
