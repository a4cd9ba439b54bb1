import QtQuick
import Quillorane.UiToolkit

// The toolkit's alert dialog: a title (text or component), the content and a row of actions at the
// end, on the theme's dialog background.
Rectangle {
    id: root

    property string title: ""
    property Component titleComponent
    property list<Item> actions
    default property alias contentData: contentHolder.data
    property real padding: 24

    implicitWidth: Math.max(contentHolder.childrenRect.width,
                            !root.titleComponent && root.title.length > 0 ? titleLabel.implicitWidth : 0,
                            titleLoader.implicitWidth, actionRow.implicitWidth)
                   + 2 * padding
    implicitHeight: column.implicitHeight + 2 * padding
    radius: QLTheme.theme.value("dialog", "radius") ?? 28
    color: QLTheme.theme.colors.dialogBackground

    // The default button: the last action shown and enabled (the one at the end). Return and Enter
    // press it unless a focused button takes them first.
    function defaultAction() {
        for (let i = root.actions.length - 1; i >= 0; --i) {
            const action = root.actions[i]
            if (action.visible && action.enabled && action.clicked !== undefined)
                return action
        }
        return null
    }
    function activateDefault() {
        const action = defaultAction()
        if (action)
            action.clicked()
    }
    Keys.onReturnPressed: function (event) { if (!event.isAutoRepeat) root.activateDefault() }
    Keys.onEnterPressed: function (event) { if (!event.isAutoRepeat) root.activateDefault() }

    // The dialog theme's elevation and shadow colour (the light theme's; the dark one keeps the
    // standard elevation and shadow).
    QLRaisedSurface {
        objectName: "dialogShadow"
        z: -1
        anchors.fill: parent
        anchors.margins: -shadowMargin
        radius: root.radius
        elevation: QLTheme.theme.value("dialog", "elevation") ?? 4
        shadowColor: QLTheme.theme.color("dialog", "shadow")
    }

    Column {
        id: column
        x: root.padding
        y: root.padding
        width: root.width - 2 * root.padding
        spacing: 16

        // The text title stands in the column itself: through a loader its height could stay at the
        // line count of an earlier, narrower width.
        Text {
            id: titleLabel
            objectName: "alertDialogTitle"
            textFormat: Text.PlainText
            width: parent.width
            visible: !root.titleComponent && root.title.length > 0
            text: root.title
            wrapMode: Text.Wrap
            font: QLTheme.theme.font(QLTheme.theme.value("dialog", "titleStyle") ?? "headlineSmall")
            color: QLTheme.theme.textColor(QLTheme.theme.value("dialog", "titleStyle") ?? "headlineSmall")
        }

        Loader {
            id: titleLoader
            width: parent.width
            active: root.titleComponent !== null
            visible: active
            sourceComponent: root.titleComponent
        }

        Item {
            id: contentHolder
            width: parent.width
            height: childrenRect.height
            implicitWidth: childrenRect.width
        }

        Row {
            id: actionRow
            anchors.right: parent.right
            spacing: 8
            children: root.actions
        }
    }

}
