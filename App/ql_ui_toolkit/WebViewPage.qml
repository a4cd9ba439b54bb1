import QtQuick
import Quillorane.UiToolkit

// The page of the route "/url/:title/:url": an app bar with the title above the web address's page.
Rectangle {
    id: root

    property string title: ""
    property string url: ""

    signal backRequested()

    color: QLTheme.theme.colors.scaffoldBackground

    QLAppBar {
        id: appBar
        width: parent.width
        title: root.title
        canGoBack: true
        onBackRequested: root.backRequested()
    }

    QLWebView {
        anchors.top: appBar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        url: root.url
    }
}
