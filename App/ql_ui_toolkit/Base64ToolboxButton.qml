import QtQuick
import Quillorane.UiToolkit

// The tile of an organisation's own safety button: the icon arrives as a base64 PNG, and the tile's
// colour is the dominant colour of the icon's left edge (white until it is known).
QLToolboxButton {
    id: root

    property string image: ""

    backgroundColor: picture.dominantColor

    Base64Image {
        id: picture
        anchors.fill: parent
        base64: root.image
        layoutSize: root.size
    }
}
