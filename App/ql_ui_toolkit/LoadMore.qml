import QtQuick
import Quillorane.UiToolkit
import "AsyncAction.js" as AsyncAction

// A list that asks for older entries when scrolled to its very end. One row per item of `items`, an
// array or a list model (built by `delegate` with `index` and `modelData`, or the model's roles), then
// an extra last row that shows a spinner and `loadingText` while a load runs and there are 10 or more
// items. One load at a time; a load that fails ends the loading state too, so the next scroll to the
// end tries again.
ListView {
    id: root

    property var items: []
    // A function; it may return a promise.
    property var loadMoreAction: null
    // The localised "loading" text (the caller passes its L10n text).
    property string loadingText: "Loading..."
    property bool loading: false

    signal loadFailed(var error)

    model: items
    boundsBehavior: Flickable.DragAndOvershootBounds

    footer: Item {
        width: root.width
        height: root.count > 0 && root.loading && root.count >= 10 ? row.implicitHeight + 30 : 0
        visible: height > 0
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 10
            QlProgressIndicator {
                width: 20
                height: 20
            }
            Text {
                textFormat: Text.PlainText
                anchors.verticalCenter: parent.verticalCenter
                text: root.loadingText
                font: QLTheme.theme.font("bodyMedium")
                color: QLTheme.theme.textColor("bodyMedium")
            }
        }
    }

    function atEndOfRange() {
        const end = originY + contentHeight - height
        return count > 0 && end > originY && Math.abs(contentY - end) < 0.5
    }

    function startLoad() {
        if (loading || typeof loadMoreAction !== "function")
            return
        loading = true
        AsyncAction.run(loadMoreAction, function () { if (root) root.loading = false },
                        function (error) { if (root) root.loadFailed(error) })
    }

    // Only a move towards the end counts: a list that shrinks under a resting view (the loading row
    // closing after a load that brought nothing new) must not start another load by itself.
    property real lastContentY: 0
    onContentYChanged: {
        const forward = contentY > lastContentY
        lastContentY = contentY
        if (forward && !loading && atEndOfRange())
            Qt.callLater(startLoad)
    }
}
