import QtQuick
import QtQuick.Controls
import Quillorane.Localization
import Quillorane.Router
import Quillorane.Scheduling
import Quillorane.UiToolkit

// "/calendar": the month grid and the day list of the member's shifts and own unavailability, the
// calendar choice, refresh, the month picker and, with self-service replacement, the way into the
// unavailability pages.
Rectangle {
    id: root
    objectName: "calendarPage"

    property alias pageState: pageState
    readonly property alias eventList: eventList
    readonly property alias monthGrid: monthGrid
    readonly property alias detailsSheet: details

    color: QLTheme.theme.colors.scaffoldBackground

    CalendarPageState { id: pageState }

    function openMonthPicker() {
        QLDialogs.showQlMonthPicker(root, pageState.firstDay, pageState.focusedDay, pageState.lastDay).then(function (month) {
            if (month)
                pageState.monthChosen(QLDays.year(month), QLDays.month(month))
            else
                pageState.monthChosen(0, 0)
        })
    }

    function showDetails(dayIndex, piece) {
        pageState.clearScrolling()
        details.details = pageState.itemDetails(dayIndex, piece)
        details.open()
    }

    QLAppBar {
        id: bar
        width: parent.width
        canGoBack: true
        automaticallyImplyLeading: true
        onBackRequested: AppRouter.popPage()
        titleComponent: Component {
            Row {
                spacing: 4
                Text {
                    objectName: "monthTitle"
                    textFormat: Text.PlainText
                    anchors.verticalCenter: parent.verticalCenter
                    text: pageState.monthTitle
                    font: QLTheme.theme.font("titleLarge")
                    color: QLTheme.theme.colors.onSurface
                }
                SchedulingIconButton {
                    objectName: "monthPickerButton"
                    anchors.verticalCenter: parent.verticalCenter
                    icon: "calendar_month"
                    onClicked: root.openMonthPicker()
                }
            }
        }
        actions: [
            SchedulingIconButton {
                objectName: "scheduleMenuButton"
                visible: pageState.selfServiceReplacement
                icon: "more_vert"
                onClicked: scheduleMenu.open()
                QLMenu {
                    id: scheduleMenu
                    // Under the button, its end at the button's end, and always inside the window.
                    x: parent.width - width
                    y: parent.height
                    margins: 8
                    MenuItem {
                        objectName: "manageUnavailabilityItem"
                        text: Localization.l10n.manageUnavailability
                        icon.source: "qrc:/qt/qml/Quillorane/Scheduling/assets/svgs/edit_calendar.svg"
                        onTriggered: pageState.openManageUnavailability()
                    }
                }
            }
        ]
    }

    QLLoading {
        objectName: "calendarLoading"
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        loading: pageState.loading

        Item {
            id: controls
            width: parent.width
            height: 48
            CalendarSelectionButton {
                anchors.left: parent.left
                anchors.leftMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                label: pageState.calendarsLabel
            }
            SchedulingIconButton {
                objectName: "refreshButton"
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                icon: "refresh"
                tooltip: Localization.l10n.refreshSchedule
                onClicked: pageState.refresh()
            }
        }

        Rectangle {
            id: panel
            anchors.top: controls.bottom
            width: parent.width
            height: monthGrid.implicitHeight + 24
            radius: 16
            color: QLTheme.theme.color("appBar", "background", 0)
            CalendarMonthGrid {
                id: monthGrid
                pageState: pageState
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 8
            }
            // The grip.
            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 6
                width: 36
                height: 4
                radius: 2
                color: QLTheme.theme.colors.onSurfaceVariant
                opacity: 0.5
            }
        }

        SchedulingEventList {
            id: eventList
            anchors.top: panel.bottom
            anchors.topMargin: 8
            anchors.bottom: parent.bottom
            width: parent.width
            pageState: pageState
            windowWidth: root.Window.window ? root.Window.window.width : root.width
            onDetailsRequested: function (dayIndex, piece) { root.showDetails(dayIndex, piece) }
        }
    }

    EventDetailsSheet { id: details }
}
