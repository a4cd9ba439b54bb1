pragma Singleton
import QtQuick

// Bottom bars built before they are shown. QLFlushbar.undoFlushbar(text, backgroundColor, onUndo,
// undoColor) builds a bar with a small white spinner, the text and the localised undo button in
// `undoColor`, which calls `onUndo`; show() puts it at the bottom of the window for the 3 s of every
// message bar, dismiss() takes it away early. The window's bar host (QLMessageBarHost) registers itself
// as `host`; without one, show() shows nothing.
QtObject {
    id: flushbars

    property Item host: null

    function undoFlushbar(text, backgroundColor, onUndo, undoColor) {
        return {
            text: text,
            backgroundColor: backgroundColor,
            undoColor: undoColor,
            onUndo: onUndo,
            view: null,
            shown: false,
            show: function () {
                if (this.shown || !flushbars.host)
                    return null
                this.shown = true
                this.view = flushbars.host.showUndoBar(this.text, this.backgroundColor, this.undoColor, this.onUndo)
                return this.view
            },
            dismiss: function () {
                if (this.view)
                    this.view.dismiss()
                this.view = null
            }
        }
    }
}
