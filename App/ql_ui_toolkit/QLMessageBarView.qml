import QtQuick
import Quillorane.UiToolkit
import Quillorane.Localization

// One message bar: slides in over 600 ms (ease-out circular), stays 3 s, slides out and destroys
// itself. A plain bar can be swiped away sideways; an undo bar (spinner, text, undo button) cannot
// and always stands at the bottom.
Rectangle {
    id: bar

    property string text: ""
    property bool atBottom: QLMessageBar.atBottom
    property real margin: QLMessageBar.margin
    property bool undoBar: false
    property color undoTextColor: "white"
    property var undoAction: null
    property bool shown: false
    property bool leaving: false

    signal gone()

    function dismiss() {
        if (leaving)
            return
        leaving = true
        shown = false
        outTimer.start()
    }

    readonly property real parentHeight: parent ? parent.height : 0
    readonly property real parentWidth: parent ? parent.width : 0

    width: Math.min(QLMessageBar.maxWidth, parentWidth - 2 * margin)
    height: (undoBar ? undoRow.implicitHeight : content.implicitHeight) + 2 * QLMessageBar.paddingVertical
    x: (parentWidth - width) / 2 + swipe.translation.x
    y: (undoBar || atBottom)
       ? (shown ? parentHeight - margin - height : parentHeight)
       : (shown ? margin : -height)
    radius: 0
    color: "#FF237804"

    Behavior on y {
        NumberAnimation { duration: QLMessageBar.animationMs; easing.type: Easing.OutCirc }
    }

    Component.onCompleted: { shown = true; stayTimer.start() }

    Timer {
        id: stayTimer
        interval: QLMessageBar.durationMs + QLMessageBar.animationMs
        onTriggered: bar.dismiss()
    }
    Timer {
        id: outTimer
        interval: QLMessageBar.animationMs
        onTriggered: { bar.gone(); bar.destroy() }
    }

    DragHandler {
        id: swipe
        enabled: !bar.undoBar
        yAxis.enabled: false
        onActiveChanged: {
            if (!active && Math.abs(translation.x) > bar.width / 4)
                bar.dismiss()
        }
    }

    Text {
        id: content
        objectName: "barText"
        textFormat: Text.PlainText
        visible: !bar.undoBar
        anchors.fill: parent
        anchors.leftMargin: QLMessageBar.paddingHorizontal
        anchors.rightMargin: QLMessageBar.paddingHorizontal
        text: bar.text
        color: "white"
        font.pixelSize: 14
        font.family: QLTheme.theme.fontFamily
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.Wrap
    }

    Row {
        id: undoRow
        visible: bar.undoBar
        anchors.fill: parent
        anchors.leftMargin: QLMessageBar.paddingHorizontal
        anchors.rightMargin: QLMessageBar.paddingHorizontal
        spacing: 8
        QLCircularProgressIndicator {
            anchors.verticalCenter: parent.verticalCenter
            width: 18
            height: 18
            minimumSize: 0
            strokeWidth: 2
            color: "white"
        }
        Text {
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 18 - undoButton.width - 16
            text: bar.text
            color: "white"
            font.pixelSize: 14
            font.family: QLTheme.theme.fontFamily
            horizontalAlignment: Text.AlignLeft
            wrapMode: Text.Wrap
        }
        QLButton {
            id: undoButton
            anchors.verticalCenter: parent.verticalCenter
            kind: "text"
            objectName: "undoButton"
            text: Localization.l10n.undoAction
            foregroundOverride: bar.undoTextColor
            onClicked: if (typeof bar.undoAction === "function") bar.undoAction()
        }
    }
}
