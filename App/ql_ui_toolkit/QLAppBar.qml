import QtQuick
import QtQuick.Window
import Quillorane.UiToolkit

// The title bar at the top of a page: 56 high plus the height of `bottomItem`. On a desktop it is also
// the window's title area: dragging it moves the window, and its top edge and top corners (8 wide)
// resize it.
Item {
    id: root

    // The caller's action items, shown at the trailing end.
    property list<Item> actions
    property bool automaticallyImplyLeading: true
    property bool canGoBack: false
    // The app's theme unless a page that always shows one theme sets it (QLTheme.darkTheme).
    property QLThemeData theme: QLTheme.theme
    property color backgroundColor: root.theme.color("appBar", "background", 0)
    property Item bottomItem: null
    property bool centerTitle: root.theme.value("appBar", "centerTitle") === true
    property bool hideWindowActions: false
    property Component leading
    property real leadingWidth: 56
    property color shadowColor: root.theme.colors.shadowColor
    property string title: ""
    property Component titleComponent

    readonly property real toolbarHeight: 56
    readonly property real resizeEdge: 8
    readonly property var shownActions: hideWindowActions ? [] : actions

    // The caller's action items go into the trailing row as they are.
    function placeActions() {
        for (let i = 0; i < actions.length; ++i) {
            if (actions[i])
                actions[i].parent = actionRow
        }
    }
    onActionsChanged: placeActions()
    Component.onCompleted: placeActions()

    signal backRequested()

    implicitHeight: toolbarHeight + (bottomItem ? bottomItem.height : 0)
    implicitWidth: 360

    Rectangle {
        anchors.fill: parent
        color: root.backgroundColor
    }

    // Drag anywhere on the bar moves the window.
    DragHandler {
        enabled: CurrentPlatform.isDesktop
        target: null
        onActiveChanged: if (active && root.Window.window) root.Window.window.startSystemMove()
    }

    Item {
        id: toolbar
        width: parent.width
        height: root.toolbarHeight

        // Anchored, so that a right-to-left layout (LayoutMirroring) puts back at the right and the
        // actions at the left.
        Loader {
            id: leadingLoader
            anchors.left: parent.left
            width: item ? root.leadingWidth : 0
            height: parent.height
            sourceComponent: root.leading ? root.leading
                                          : (root.automaticallyImplyLeading && root.canGoBack ? backButton : null)
        }

        Loader {
            id: titleLoader
            anchors.verticalCenter: parent.verticalCenter
            anchors.horizontalCenter: root.centerTitle ? parent.horizontalCenter : undefined
            anchors.left: root.centerTitle ? undefined : leadingLoader.right
            anchors.leftMargin: 16
            width: Math.min(implicitWidth, parent.width - leadingLoader.width - actionRow.shownWidth - 32)
            sourceComponent: root.titleComponent ? root.titleComponent : titleText
        }

        Row {
            id: actionRow
            objectName: "appBarActions"
            readonly property real shownWidth: visible ? width : 0
            anchors.right: parent.right
            anchors.rightMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            visible: !root.hideWindowActions
            spacing: 4
        }
    }

    // The title's natural width comes from its metrics: an eliding text given width 0 before its first
    // layout (the loader's width starts from it) keeps reporting 0 and never shows.
    Component {
        id: titleText
        Item {
            implicitWidth: Math.ceil(titleMetrics.advanceWidth)
            implicitHeight: label.implicitHeight
            TextMetrics {
                id: titleMetrics
                font: label.font
                text: label.text
            }
            Text {
                id: label
                objectName: "appBarTitle"
                textFormat: Text.PlainText
                anchors.fill: parent
                text: root.title
                font: root.theme.font("titleLarge")
                color: root.theme.color("appBar", "foreground", 0)
                elide: Text.ElideRight
                verticalAlignment: Text.AlignVCenter
            }
        }
    }

    Component {
        id: backButton
        QLButton {
            objectName: "appBarBack"
            kind: "text"
            text: root.LayoutMirroring.enabled ? "\u2192" : "\u2190"
            foregroundOverride: root.theme.color("appBar", "icon", 0)
            onClicked: root.backRequested()
        }
    }

    Item {
        id: bottomHolder
        y: root.toolbarHeight
        width: parent.width
        height: root.bottomItem ? root.bottomItem.height : 0
        children: root.bottomItem ? [root.bottomItem] : []
    }

    // The resize strip along the top edge, with the two top corners.
    Repeater {
        model: CurrentPlatform.isDesktop ? [
            { x: 0, w: root.resizeEdge, edges: Qt.TopEdge | Qt.LeftEdge, shape: Qt.SizeFDiagCursor },
            { x: root.resizeEdge, w: root.width - 2 * root.resizeEdge, edges: Qt.TopEdge, shape: Qt.SizeVerCursor },
            { x: root.width - root.resizeEdge, w: root.resizeEdge, edges: Qt.TopEdge | Qt.RightEdge, shape: Qt.SizeBDiagCursor }
        ] : []
        delegate: MouseArea {
            x: modelData.x
            width: modelData.w
            height: root.resizeEdge
            cursorShape: modelData.shape
            onPressed: if (root.Window.window) root.Window.window.startSystemResize(modelData.edges)
        }
    }
}
