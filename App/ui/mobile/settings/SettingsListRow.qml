import QtQuick
import Quillorane.UiToolkit

// A settings row: an optional leading icon of the module's assets, the title, an optional subtitle and
// optional trailing text or a forward arrow; a tap anywhere runs `tapped`.
Item {
    id: root

    property string icon: ""
    property url iconSource: icon !== "" ? Qt.resolvedUrl("assets/svgs/" + icon) : ""
    property string title: ""
    property string subtitle: ""
    property string subtitleObjectName: ""
    property string trailingText: ""
    property bool forwardArrow: false
    property color titleColor: QLTheme.theme.textColor("bodyLarge")
    // False for a row that only shows (a wrapping gesture takes its taps).
    property bool tappable: true

    signal tapped()

    implicitWidth: 360
    implicitHeight: Math.max(56, texts.implicitHeight + 16)

    Accessible.role: Accessible.Button
    Accessible.name: title

    Rectangle {
        anchors.fill: parent
        color: QLTheme.theme.colors.onSurface
        opacity: hover.hovered ? 0.06 : 0
    }
    HoverHandler { id: hover; enabled: root.tappable }
    TapHandler { enabled: root.tappable; onTapped: root.tapped() }
    // The keyboard works it as a tap: Tab reaches it, Space, Return and Enter tap it.
    activeFocusOnTab: root.tappable
    Keys.onPressed: function (event) {
        if (!root.tappable || (event.key !== Qt.Key_Space && event.key !== Qt.Key_Return && event.key !== Qt.Key_Enter))
            return
        event.accepted = true
        if (!event.isAutoRepeat)
            root.tapped()
    }
    QLFocusRing {}

    QLSvg {
        id: leading
        objectName: "rowIcon"
        visible: root.icon !== ""
        anchors.left: parent.left
        anchors.leftMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        width: visible ? 24 : 0
        height: 24
        source: root.iconSource
        color: QLTheme.theme.colors.onSurfaceVariant
    }

    Column {
        id: texts
        anchors.left: leading.right
        anchors.leftMargin: root.icon !== "" ? 16 : 0
        anchors.right: trailing.left
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        Text {
            textFormat: Text.PlainText
            width: parent.width
            text: root.title
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignLeft
            font: QLTheme.theme.font("bodyLarge")
            color: root.titleColor
        }
        Text {
            objectName: root.subtitleObjectName
            textFormat: Text.PlainText
            width: parent.width
            visible: root.subtitle !== ""
            text: root.subtitle
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignLeft
            font: QLTheme.theme.font("bodyMedium")
            color: QLTheme.theme.colors.onSurfaceVariant
        }
    }

    Item {
        id: trailing
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        width: root.forwardArrow ? 24 : trailingLabel.implicitWidth
        height: 24
        Text {
            id: trailingLabel
            objectName: "trailingText"
            textFormat: Text.PlainText
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            visible: !root.forwardArrow
            text: root.trailingText
            font: QLTheme.theme.font("bodyMedium")
            color: QLTheme.theme.colors.onSurfaceVariant
        }
        QLSvg {
            anchors.fill: parent
            visible: root.forwardArrow
            rotation: root.LayoutMirroring.enabled ? 180 : 0
            source: Qt.resolvedUrl("assets/svgs/chevron_right.svg")
            color: QLTheme.theme.colors.onSurfaceVariant
        }
    }
}
