import QtQuick
import QtQuick.Controls
import Quillorane.Localization
import Quillorane.UiToolkit

// One piece of an event in the day list: the first line (schedule name, or who replaces the member),
// the calendar, the time range with a shift's timer label (beside it when the window is wider than 440,
// else below), and for own unavailability with self-service the edit menu. A tap opens the details;
// Tab reaches the item and then its menu button, Space and Return press them.
QLTapArea {
    id: root

    required property var item
    required property var pageState
    required property int dayIndex
    property real windowWidth: width

    signal detailsRequested(int piece)

    readonly property bool shift: item.kind === "shift"
    readonly property bool beside: pageState.timerBeside(windowWidth)
    readonly property color timerColor: item.timerKind === 1
        ? (QLTheme.theme.dark ? "#56C903" : "#147201")
        : (QLTheme.theme.dark ? "#FFD426" : "#8F6700")

    implicitHeight: card.implicitHeight + 4
    objectName: "eventItem"
    focusRadius: 12
    focusOutset: -2
    Accessible.name: root.item.title + ", " + root.item.timeText
    onClicked: root.detailsRequested(root.item.piece)

    GradientCard {

        // Sized from outside: its content is laid out in it.

        implicitWidth: 0
        id: card
        // 10 on the left, 2 on the other sides.
        anchors.fill: parent
        anchors.leftMargin: 10
        anchors.rightMargin: 2
        anchors.topMargin: 2
        anchors.bottomMargin: 2
        variantBackground: !root.shift
        implicitHeight: lines.implicitHeight + 24

        Column {
            id: lines
            anchors.left: parent.left
            anchors.right: menuButton.visible ? menuButton.left : parent.right
            anchors.top: parent.top
            anchors.margins: 12
            spacing: 4
            Text {
                objectName: "eventTitle"
                horizontalAlignment: LayoutMirroring.enabled ? Text.AlignLeft : undefined
                textFormat: Text.PlainText
                width: parent.width
                text: root.item.title
                wrapMode: Text.Wrap
                font: QLTheme.theme.font("titleSmall")
                color: QLTheme.theme.colors.onSurface
            }
            Text {
                objectName: "eventCalendar"
                horizontalAlignment: LayoutMirroring.enabled ? Text.AlignLeft : undefined
                textFormat: Text.PlainText
                width: parent.width
                text: root.item.calendarLine
                wrapMode: Text.Wrap
                font: QLTheme.theme.font("bodySmall")
                color: QLTheme.theme.colors.onSurfaceVariant
            }
            Item {
                width: parent.width
                height: Math.max(timeRow.implicitHeight, besideLabel.visible ? besideLabel.implicitHeight : 0)
                Row {
                    id: timeRow
                    anchors.left: parent.left
                    spacing: 6
                    QLSvg {
                        width: 16
                        height: 16
                        anchors.verticalCenter: parent.verticalCenter
                        source: "qrc:/qt/qml/Quillorane/Scheduling/assets/svgs/clock.svg"
                        color: QLTheme.theme.colors.onSurfaceVariant
                    }
                    Text {
                        objectName: "eventTime"
                        textFormat: Text.PlainText
                        text: root.item.timeText
                        font: QLTheme.theme.font("bodySmall")
                        color: QLTheme.theme.colors.onSurface
                    }
                }
                Text {
                    id: besideLabel
                    objectName: "timerBeside"
                    textFormat: Text.PlainText
                    visible: root.shift && root.item.timerKind !== 0 && root.beside
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    text: root.item.timerText
                    font: QLTheme.theme.font("labelMedium")
                    color: root.timerColor
                }
            }
            Text {
                objectName: "timerBelow"
                textFormat: Text.PlainText
                width: parent.width
                horizontalAlignment: LayoutMirroring.enabled ? Text.AlignLeft : undefined
                visible: root.shift && root.item.timerKind !== 0 && !root.beside
                text: root.item.timerText
                font: QLTheme.theme.font("labelMedium")
                color: root.timerColor
            }
        }

        SchedulingIconButton {
            id: menuButton
            objectName: "eventMenuButton"
            visible: root.item.editable
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: 4
            icon: "more_vert"
            onClicked: menu.open()
            QLMenu {
                id: menu
                // Under the button, its end at the button's end, and always inside the window.
                x: parent.width - width
                y: parent.height
                margins: 8
                MenuItem {
                    objectName: "editUnavailabilityItem"
                    text: Localization.l10n.editUnavailability
                    icon.source: "qrc:/qt/qml/Quillorane/Scheduling/assets/svgs/edit.svg"
                    onTriggered: root.pageState.editItem(root.dayIndex, root.item.piece)
                }
            }
        }
    }
}
