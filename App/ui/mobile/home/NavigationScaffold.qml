import QtQuick
import Quillorane.Home

// The frame of every routed page: beside the page, the side navigation when the route and the session
// allow one and the window is at least 600 wide (a rail, from 1280 a drawer). The page takes the rest
// of the width.
Item {
    id: root
    objectName: "navigationScaffold"
    default property alias content: holder.data

    readonly property bool sideAllowed: HomeNavigation.sideNavigationAllowed
    readonly property int form: sideAllowed ? HomeNavigation.sideNavigationForm(width) : 0

    HomeSideNavigation {
        id: side
        anchors.left: parent.left
        form: root.form
        height: root.height
    }

    Item {
        id: holder
        objectName: "scaffoldPage"
        anchors.left: side.right
        width: root.width - side.width
        height: root.height
    }
}
