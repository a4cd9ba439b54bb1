import QtQuick
import QtQuick.Templates as T
import Quillorane.UiToolkit

// An HTML page given as text (`html`), as a file of the app or as a web address (`url`), in a
// scrolling column. Links to "#name" scroll to the anchor; http, https, mailto and tel links open
// outside; a spinner shows while a page loads.
Item {
    id: root

    property string url: ""
    property string html: ""
    // The app's theme unless the page stands on a sheet of one theme (QLTheme.lightTheme on white).
    property var theme: QLTheme.theme
    readonly property alias renderer: renderer
    readonly property alias flickable: flick

    /// The page or file could not be read.
    signal loadFailed()

    Flickable {
        id: flick
        anchors.fill: parent
        clip: true
        contentWidth: width
        contentHeight: renderer.implicitHeight
        boundsBehavior: Flickable.StopAtBounds

        QlHtmlRenderer {
            id: renderer
            objectName: "htmlRenderer"
            width: flick.width
            height: implicitHeight
            address: root.url
            html: root.html
            textColor: root.theme.textColor("bodyLarge")
            linkColor: root.theme.colors.primary
            font: root.theme.font("bodyLarge")
            onLoadFailed: root.loadFailed()
            onScrollRequested: y => flick.contentY = Math.max(0, Math.min(y, flick.contentHeight - flick.height))

            HoverHandler {
                id: hover
                cursorShape: renderer.linkAt(point.position.x, point.position.y).length > 0
                             ? Qt.PointingHandCursor : Qt.ArrowCursor
            }
            TapHandler {
                onTapped: (point) => {
                    const link = renderer.linkAt(point.position.x, point.position.y)
                    if (link.length > 0)
                        renderer.activateLink(link)
                }
            }
        }

        T.ScrollBar.vertical: T.ScrollBar {
            id: scrollBar
            objectName: "webViewScrollBar"
            width: 8
            policy: T.ScrollBar.AsNeeded
            // Shown only when the page is taller than the view (a page its holder is sized to can be a
            // fraction of a pixel taller).
            visible: flick.contentHeight > flick.height + 1
            contentItem: Rectangle {
                implicitWidth: 6
                radius: 3
                color: QLTheme.theme.colors.outline
                opacity: scrollBar.active ? 0.8 : 0.3
            }
        }
    }

    QLCircularProgressIndicator {
        anchors.centerIn: parent
        visible: renderer.loading
    }
}
