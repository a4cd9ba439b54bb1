import QtQuick
import Quillorane.DesktopPages
import Quillorane.UiToolkit

// The alert's images as a swipeable banner 240 high with rounded corners; an 8-point gap without
// images.
Item {
    id: root

    property AlertDetailState state
    readonly property var ids: state ? state.imageIds : []
    // Cropped to fill on the alert page; the emergency window fits them inside.
    property int fillMode: Image.PreserveAspectCrop

    objectName: "imageBanner"
    height: ids.length > 0 ? 240 : 8

    Component {
        id: page
        ImageViewItem {
            // The banner's loader knows the page's place.
            imageId: parent && root.ids.length > 0 ? root.ids[parent.index % root.ids.length] : ""
            fillMode: root.fillMode
            tappable: true
        }
    }

    Rectangle {
        anchors.fill: parent
        visible: root.ids.length > 0
        radius: 10
        clip: true
        color: "transparent"
        ImageViewItem {
            // One image shows alone; more go through the banner.
            anchors.fill: parent
            visible: root.ids.length === 1
            imageId: root.ids.length === 1 ? root.ids[0] : ""
            fillMode: root.fillMode
            tappable: true
        }
        BannerWidget {
            anchors.fill: parent
            visible: root.ids.length > 1
            bannerHeight: root.height
            pages: root.ids.length > 1 ? root.ids.map((id, index) => page) : []
        }
    }
}
