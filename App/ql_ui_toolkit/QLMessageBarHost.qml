import QtQuick
import QtQuick.Templates as T
import Quillorane.UiToolkit

// The overlay of the root window where message bars appear: it shows every Toast, and bars built with
// showBar() or showUndoBar(), and the bars QLFlushbar builds (it registers itself as their host). It
// does not block input to the page behind it. The window's own host is `overlaid`: it then stands in
// the window's overlay, above dialogs, sheets and every page, so a toast is never hidden.
Item {
    id: host

    property bool overlaid: false

    // The bars on screen, oldest first.
    property var bars: []
    readonly property int count: bars.length

    function showBar(text, backgroundColor) {
        const bg = backgroundColor && backgroundColor.valid ? backgroundColor : QLMessageBar.defaultBackground
        return track(barComponent.createObject(host, { text: text, color: bg }))
    }

    // A bar with a spinner and the localised undo button; its owner dismisses it with dismiss().
    function showUndoBar(text, backgroundColor, undoTextColor, undoAction) {
        return track(barComponent.createObject(host, {
            text: text, color: backgroundColor, undoBar: true,
            undoTextColor: undoTextColor, undoAction: undoAction
        }))
    }

    function track(bar) {
        bars = bars.concat([bar])
        bar.gone.connect(function () { host.bars = host.bars.filter(b => b !== bar) })
        return bar
    }

    Component {
        id: barComponent
        QLMessageBarView {}
    }

    Component.onCompleted: {
        if (overlaid && T.Overlay.overlay) {
            parent = T.Overlay.overlay
            z = 1000000
        }
        QLFlushbar.host = host
    }
    Component.onDestruction: if (QLFlushbar.host === host) QLFlushbar.host = null

    Connections {
        target: Toast
        function onShowRequested(text, background) { host.showBar(text, background) }
    }
}
