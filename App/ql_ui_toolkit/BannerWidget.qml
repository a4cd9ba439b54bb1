import QtQuick
import Quillorane.UiToolkit

// Swipeable pages without an end: past the last page comes the first again, in both directions. With
// two or more pages a row of dots (the current one white) stands 14 above the lower edge; a tap on a
// dot jumps to its page. Without pages the banner shows nothing.
Item {
    id: root

    property real bannerHeight: 200
    property list<Component> pages
    readonly property int pageCount: pages.length
    property int currentIndex: 0

    // Pages repeat this many times on each side of the starting one.
    readonly property int repeats: 1000

    function jumpTo(entry) {
        if (pageCount === 0)
            return
        const base = view.currentIndex - (view.currentIndex % pageCount)
        view.positionViewAtIndex(base + entry, ListView.Beginning)
        view.currentIndex = base + entry
    }

    implicitWidth: 360
    implicitHeight: bannerHeight
    visible: pageCount > 0

    ListView {
        id: view
        objectName: "bannerView"
        anchors.fill: parent
        clip: true
        orientation: ListView.Horizontal
        snapMode: ListView.SnapOneItem
        highlightRangeMode: ListView.StrictlyEnforceRange
        highlightMoveDuration: 250
        boundsBehavior: Flickable.StopAtBounds
        model: root.pageCount > 0 ? root.pageCount * root.repeats * 2 : 0
        currentIndex: root.pageCount * root.repeats
        onCurrentIndexChanged: if (root.pageCount > 0) root.currentIndex = currentIndex % root.pageCount
        Component.onCompleted: positionViewAtIndex(currentIndex, ListView.Beginning)
        delegate: Loader {
            required property int index
            width: view.width
            height: view.height
            sourceComponent: root.pageCount > 0 ? root.pages[index % root.pageCount] : null
        }
    }

    Row {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 14
        visible: root.pageCount >= 2
        Repeater {
            model: root.pageCount
            delegate: Item {
                required property int index
                objectName: "bannerDot" + index
                width: 14
                height: 8
                Rectangle {
                    anchors.centerIn: parent
                    width: 8
                    height: 8
                    radius: 4
                    color: index === root.currentIndex ? "white" : "grey"
                }
                TapHandler { onTapped: root.jumpTo(index) }
            }
        }
    }
}
