import QtQuick
import Quillorane.Home

// The frame of every routed page: beside the page, the side navigation when the route and the session
// allow one and the window is at least 600 wide (a rail, from 1280 a drawer). The page takes the rest
// of the width. The side navigation is built from its file the first time it shows (a start's first
// page, signed out, has none) and kept.
Item {
    id: root
    objectName: "navigationScaffold"
    default property alias content: holder.data

    readonly property bool sideAllowed: HomeNavigation.sideNavigationAllowed
    readonly property int form: sideAllowed ? HomeNavigation.sideNavigationForm(width) : 0
    property bool sideMade: false
    onFormChanged: if (form !== 0) sideMade = true

    Loader {
        id: side
        anchors.left: parent.left
        height: root.height
        active: root.sideMade || root.form !== 0
        source: "qrc:/qt/qml/Quillorane/Home/HomeSideNavigation.qml"
        onLoaded: item.form = Qt.binding(function () { return root.form })
    }

    Item {
        id: holder
        objectName: "scaffoldPage"
        anchors.left: side.right
        width: root.width - side.width
        height: root.height
    }
}
