import QtQuick
import Quillorane.Localization
import QtQuick.Controls
import Quillorane.Router
import Quillorane.UiToolkit

// A settings page: the app bar with the page's title (and the way back unless it is the settings tab)
// over a scrolling column of the page's rows.
Rectangle {
    id: root

    property string title: ""
    property bool canGoBack: true
    property alias appBar: bar
    default property alias rows: column.data

    color: QLTheme.theme.colors.scaffoldBackground
    // Right-to-left languages mirror the rows.

    QLAppBar {
        id: bar
        width: parent.width
        title: root.title
        canGoBack: root.canGoBack
        automaticallyImplyLeading: root.canGoBack
        onBackRequested: AppRouter.popPage()
    }

    Flickable {
        id: scroller
        objectName: "settingsScroll"
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        contentWidth: width
        contentHeight: column.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: column
            width: scroller.width
        }
    }
}
