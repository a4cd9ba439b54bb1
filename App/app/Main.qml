import QtQuick
import Quillorane.Shell

// The main window: the start-up screen until the start-up task has succeeded, then the routed pages.
Window {
    id: root
    width: 440
    height: 850
    minimumWidth: 350
    minimumHeight: 300
    visible: false
    title: "Quillorane"
    color: "#1437C1"

    Loader {
        id: content
        objectName: "windowContent"
        anchors.fill: parent
        source: AppShell.built ? "RoutedApp.qml" : "qrc:/qt/qml/Quillorane/Startup/StartupScreen.qml"
    }
}
