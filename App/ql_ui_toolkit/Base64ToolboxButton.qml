import QtQuick
import Quillorane.UiToolkit

// The tile of an organisation's own safety button: the icon arrives as a base64 PNG, and the tile's
// colour is the dominant colour of the icon's left edge (white until it is known). Without a PNG it
// can show (none given, or not decodable) the toolkit's image icon stands in the box.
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

    QLSvg {
        objectName: "defaultTileIcon"
        visible: !picture.loaded
        anchors.centerIn: parent
        width: parent.width * 0.5
        height: width
        source: "qrc:/qt/qml/Quillorane/UiToolkit/icons/image.svg"
        // It stands on the white tile in either theme.
        color: QLTheme.lightTheme.colors.onSurfaceVariant
    }
}
