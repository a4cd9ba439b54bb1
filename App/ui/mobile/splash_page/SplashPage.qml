import QtQuick
import Quillorane.SplashPage

// The first page: it routes on as soon as it is shown.
Rectangle {
    objectName: "splashPage"
    gradient: Gradient {
        orientation: Gradient.Horizontal
        GradientStop { position: 0; color: "#1437C1" }
        GradientStop { position: 1; color: "#3760F3" }
    }
    Component.onCompleted: Qt.callLater(SplashRouting.routeOn)
}
