import QtQuick
import QtQuick.Controls
import Quillorane.Localization
import Quillorane.UiToolkit

// The month grid of the calendar page: narrow weekday names over the days, weeks from Sunday, no header
// of its own. A day with an event carries a 6 by 6 dot; the selected day is filled. Taps pick a day;
// mouse drags of more than 50 pixels turn one page per drag. Tab stops on the grid once; the arrow keys
// then pick the day beside, above or below (Page Up and Page Down a month away), and a ring marks the
// selected day while the grid has the focus.
Item {
    id: root
    objectName: "calendarDayGrid"

    required property var pageState

    activeFocusOnTab: true
    Accessible.role: Accessible.Table
    Accessible.name: root.pageState.monthTitle

    Keys.onPressed: function (event) {
        // Left and right follow the reading direction.
        const forward = root.LayoutMirroring.enabled ? -1 : 1
        let days = 0
        switch (event.key) {
        case Qt.Key_Left: days = -forward; break
        case Qt.Key_Right: days = forward; break
        case Qt.Key_Up: days = -7; break
        case Qt.Key_Down: days = 7; break
        case Qt.Key_PageUp:
        case Qt.Key_PageDown: {
            const selected = root.pageState.selectedDay
            const target = QLDays.addMonths(selected, event.key === Qt.Key_PageUp ? -1 : 1)
            days = QLDays.serial(target) - QLDays.serial(selected)
            break
        }
        default: return
        }
        event.accepted = true
        root.pageState.moveSelection(days)
    }

    implicitHeight: weekdays.implicitHeight + grid.implicitHeight

    // Weeks begin on Sunday whatever the language; the names come from the app's locale.
    readonly property var sundayFirst: Qt.locale("en_US")

    DayOfWeekRow {
        id: weekdays
        objectName: "calendarWeekdays"
        width: parent.width
        locale: root.sundayFirst
        delegate: Text {
            textFormat: Text.PlainText
            required property int day
            text: Qt.locale(Localization.localeName).dayName(day, Locale.NarrowFormat)
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            font: QLTheme.theme.font("labelMedium")
            color: QLTheme.theme.colors.onSurfaceVariant
        }
    }

    MonthGrid {
        id: grid
        objectName: "calendarMonthGrid"
        // The grid above is the one Tab stop: the control would be a second one that shows nothing.
        focusPolicy: Qt.NoFocus
        activeFocusOnTab: false
        anchors.top: weekdays.bottom
        width: parent.width
        height: Math.max(implicitHeight, 6 * 44)
        locale: root.sundayFirst
        month: root.pageState.focusedMonth
        year: root.pageState.focusedYear
        onClicked: function (date) {
            root.pageState.selectDay(QLDays.year(date), QLDays.month(date), QLDays.dayOfMonth(date))
        }
        delegate: Item {
            id: cell
            required property var model
            readonly property int revision: root.pageState.revision
            readonly property bool selected: revision >= 0 && root.pageState.selectedIndex >= 0
                && root.pageState.isSelected(model.year, model.month + 1, model.day)
            readonly property bool marked: revision >= 0 && root.pageState.hasMarker(model.year, model.month + 1, model.day)
            readonly property bool inMonth: model.month === grid.month
            objectName: "day-" + model.year + "-" + (model.month + 1) + "-" + model.day
            implicitWidth: 40
            implicitHeight: 44

            Rectangle {
                anchors.centerIn: parent
                width: 38
                height: 38
                radius: 19
                color: cell.selected ? QLTheme.theme.colors.primary : "transparent"
                border.width: cell.model.today && !cell.selected ? 1 : 0
                border.color: QLTheme.theme.colors.primary
                QLFocusRing {
                    objectName: "dayFocusRing"
                    target: cell.selected ? root : null
                    radius: width / 2
                    outset: 2
                }
            }
            Text {
                textFormat: Text.PlainText
                anchors.centerIn: parent
                anchors.verticalCenterOffset: -4
                text: cell.model.day
                font: QLTheme.theme.font("bodyMedium")
                color: cell.selected ? QLTheme.theme.colors.onPrimary : QLTheme.theme.colors.onSurface
                opacity: cell.inMonth ? 1 : 0.4
            }
            Rectangle {
                objectName: "marker"
                visible: cell.marked
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 8
                width: 6
                height: 6
                radius: 3
                color: cell.selected ? QLTheme.theme.colors.scaffoldBackground : QLTheme.theme.colors.primary
            }
        }
    }

    DragHandler {
        id: drag
        target: null
        xAxis.enabled: true
        yAxis.enabled: false
        acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad
        onActiveChanged: {
            if (active)
                root.pageState.dragStarted(centroid.pressPosition.x)
        }
        onTranslationChanged: {
            if (active)
                root.pageState.dragMoved(centroid.pressPosition.x + translation.x)
        }
    }
}
