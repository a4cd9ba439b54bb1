import QtQuick
import Quillorane.UiToolkit
import Quillorane.Home

// Up to three recent messages as pages 0.9 of the width, 210 high; with more than one it wraps from the
// last page to the first (and back) and shows a dot per page under it.
Column {
    id: root

    property var messages: []
    property HomeTabState tabState
    signal messageTapped(string id)

    readonly property bool several: messages.length > 1

    ListView {
        id: pages
        objectName: "carousel"
        width: root.width
        height: 210
        orientation: ListView.Horizontal
        snapMode: ListView.SnapOneItem
        highlightRangeMode: ListView.StrictlyEnforceRange
        preferredHighlightBegin: (width - width * 0.9) / 2
        preferredHighlightEnd: preferredHighlightBegin + width * 0.9
        highlightMoveDuration: 250
        boundsBehavior: Flickable.DragOverBounds
        clip: true
        // Every page (at most three) is made, so Tab reaches each one.
        cacheBuffer: Math.max(0, width) * 2
        model: root.messages
        currentIndex: root.tabState ? Math.min(root.tabState.sliderIndex, Math.max(0, count - 1)) : 0

        delegate: HomeNotificationCard {
            required property var modelData
            required property int index
            objectName: "carouselPage"
            width: pages.width * 0.9
            // A margin of 4 above and below.
            y: 4
            height: 202
            message: modelData
            onTapped: root.messageTapped(modelData.id)
            // A page the keyboard reaches comes into view.
            onKeyFocusChanged: if (keyFocus) pages.currentIndex = index
        }

        onCurrentIndexChanged: if (root.tabState) root.tabState.sliderIndex = currentIndex
        // Pages laid out before the final width (the first frame of a start) are put back in the middle.
        onWidthChanged: Qt.callLater(pages.centreCurrent)
        onCountChanged: Qt.callLater(pages.centreCurrent)
        function centreCurrent() {
            if (count > 0)
                positionViewAtIndex(currentIndex, ListView.SnapPosition)
        }
        // Past the last page comes the first, before the first the last.
        onDragEnded: {
            if (!root.several)
                return
            if (horizontalOvershoot > 24 && currentIndex === count - 1)
                currentIndex = 0
            else if (horizontalOvershoot < -24 && currentIndex === 0)
                currentIndex = count - 1
        }
    }

    Row {
        objectName: "carouselDots"
        visible: root.several
        anchors.horizontalCenter: parent.horizontalCenter
        topPadding: 8
        bottomPadding: 8
        Repeater {
            model: root.several ? root.messages.length : 0
            delegate: Item {
                required property int index
                width: 16
                height: 8
                Rectangle {
                    anchors.centerIn: parent
                    width: 8
                    height: 8
                    radius: 4
                    color: QLTheme.theme.colors.onSurface
                    opacity: pages.currentIndex === parent.index ? 0.9 : 0.4
                }
                QLTapArea {
                    objectName: "carouselDot"
                    anchors.fill: parent
                    onClicked: pages.currentIndex = parent.index
                }
            }
        }
    }
}
