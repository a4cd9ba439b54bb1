import QtQuick
import Quillorane.Shell
import Quillorane.UiToolkit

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

    // Right to left for the whole window, pages and popups alike, from the language setting.
    QLWindowMirroring {
        rootItem: root.contentItem
    }

    Loader {
        id: content
        objectName: "windowContent"
        anchors.fill: parent
        // The start-up screen is made when the window shows it (a stalled or failed start, a reopen):
        // the window stays hidden while the start-up runs.
        source: AppShell.built ? "RoutedApp.qml" : root.visible ? "qrc:/qt/qml/Quillorane/Startup/StartupScreen.qml" : ""
    }
}
