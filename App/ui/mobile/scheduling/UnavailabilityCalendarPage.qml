import QtQuick
import QtQuick.Controls
import Quillorane.Localization
import Quillorane.Router
import Quillorane.Scheduling
import Quillorane.UiToolkit

// "/unavailbilityCalendars": ticks the calendars a new unavailability applies to, one section per
// organisation (named when there are several), with "Select All" / "Deselect All".
Rectangle {
    id: root
    objectName: "unavailabilityCalendarPage"

    property alias pageState: choices
    color: QLTheme.theme.colors.scaffoldBackground

    CalendarChoiceState { id: choices; mode: "editor" }

    QLAppBar {
        id: bar
        width: parent.width
        title: Localization.l10n.calendar
        canGoBack: true
        automaticallyImplyLeading: true
        onBackRequested: AppRouter.popPage()
    }

    QlCircleProgressIndicator {
        anchors.centerIn: parent
        visible: choices.loading
        width: 44
        height: 44
    }

    Flickable {
        anchors.top: bar.bottom
        anchors.topMargin: 10
        anchors.bottom: parent.bottom
        width: parent.width
        contentHeight: sections.implicitHeight
        clip: true
        visible: !choices.loading
        Column {
            id: sections
            width: parent.width
            Repeater {
                model: choices.rows
                CalendarChoiceRow {
                    width: sections.width
                    choiceState: choices
                }
            }
        }
    }
}
