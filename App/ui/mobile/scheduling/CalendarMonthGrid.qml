import QtQuick
import QtQuick.Controls
import Quillorane.Localization
import Quillorane.UiToolkit

// The month grid of the calendar page: narrow weekday names over the days, weeks from Sunday, no header
// of its own. A day with an event carries a 6 by 6 dot; the selected day is filled. Taps pick a day;
// mouse drags of more than 50 pixels turn one page per drag.
Item {
    id: root

    required property var pageState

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
        anchors.top: weekdays.bottom
        width: parent.width
        height: Math.max(implicitHeight, 6 * 44)
        locale: root.sundayFirst
        month: root.pageState.focusedMonth
        year: root.pageState.focusedYear
        // The grid hands a day over as a Date at midnight UTC (Qt 6.4) or at the local start of the day:
        // the UTC fields of a UTC midnight are the day, else the local ones. Local fields of a UTC midnight
        // are the day before west of Greenwich.
        onClicked: function (date) {
            const utcMidnight = date.getUTCHours() === 0 && date.getUTCMinutes() === 0 && date.getUTCSeconds() === 0
            if (utcMidnight)
                root.pageState.selectDay(date.getUTCFullYear(), date.getUTCMonth() + 1, date.getUTCDate())
            else
                root.pageState.selectDay(date.getFullYear(), date.getMonth() + 1, date.getDate())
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
