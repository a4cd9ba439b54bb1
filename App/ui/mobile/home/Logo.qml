import QtQuick
import Quillorane.Home

// The organisation's logo, fitted into the box with a margin of 12 on white with rounded corners of
// radius 12, never drawn above its own size; the placeholder until the logo's file is there.
Rectangle {
    id: root
    objectName: "organizationLogo"

    radius: 12
    color: "white"

    LogoState { id: logo }

    Image {
        objectName: "logoImage"
        anchors.centerIn: parent
        width: Math.min(parent.width - 24, implicitWidth > 0 ? implicitWidth : parent.width)
        height: Math.min(parent.height - 24, implicitHeight > 0 ? implicitHeight : parent.height)
        fillMode: Image.PreserveAspectFit
        smooth: true
        asynchronous: false
        source: logo.file.toString().length > 0 ? logo.file
                                                 : "qrc:/qt/qml/Quillorane/Home/assets/images/branding_placeholder.png"
        sourceSize.width: width * 2
        sourceSize.height: height * 2
    }
}
