pragma Singleton
import QtQuick

// Opens the developer tools dialog of the support feature's module over a page: made on the page,
// covering it, closed only by its own Close button (a press outside leaves it open), then discarded.
// Until that module is part of the app the request is only logged.
QtObject {
    readonly property url dialog: "qrc:/qt/qml/Quillorane/Support/DeveloperSettingsDialog.qml"

    function open(page) {
        const component = Qt.createComponent(dialog)
        if (component.status !== Component.Ready) {
            console.warn("Developer tools are not available: " + component.errorString())
            return null
        }
        const made = component.createObject(page, { z: 100 })
        made.anchors.fill = page
        made.visibleChanged.connect(function () {
            if (!made.visible)
                made.destroy()
        })
        made.open()
        return made
    }
}
