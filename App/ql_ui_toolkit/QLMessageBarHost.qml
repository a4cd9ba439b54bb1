import QtQuick
import QtQuick.Templates as T
import Quillorane.UiToolkit

// The overlay of the root window where message bars appear: it shows every Toast, and bars built with
// showBar() or showUndoBar(), and the bars QLFlushbar builds (it registers itself as their host). It
// does not block input to the page behind it. The window's own host is `overlaid`: it then stands in
// the window's overlay, above dialogs, sheets and every page, so a toast is never hidden.
// Toasts are queued: one is on screen at a time, for its whole time, then the next in the order they
// were asked for; a toast also waits while an undo bar is on screen. A toast equal (text and colour) to
// the one on screen or to one waiting is not queued again.
Item {
    id: host

    property bool overlaid: false

    // The bars on screen, oldest first.
    property var bars: []
    readonly property int count: bars.length
    // The toast on screen (its bar and what was asked: { text, background }), and those waiting,
    // oldest first.
    property var toastBar: null
    property var shownToast: null
    property var waiting: []

    function toast(text, background) {
        const same = entry => entry.text === text && Qt.colorEqual(entry.background, background)
        if ((toastBar && shownToast && same(shownToast)) || waiting.some(same))
            return
        waiting = waiting.concat([{ text: text, background: background }])
        showNextToast()
    }

    function showNextToast() {
        if (toastBar || waiting.length === 0 || bars.some(b => b && b.undoBar))
            return
        const next = waiting[0]
        waiting = waiting.slice(1)
        shownToast = next
        toastBar = showBar(next.text, next.background)
    }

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
        bar.gone.connect(function () {
            host.bars = host.bars.filter(b => b !== bar)
            if (host.toastBar === bar) {
                host.toastBar = null
                host.shownToast = null
            }
            host.showNextToast()
        })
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
        function onShowRequested(text, background) { host.toast(text, background) }
    }
}
