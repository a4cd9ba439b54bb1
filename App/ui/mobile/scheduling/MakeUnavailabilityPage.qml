import QtQuick
import QtQuick.Controls
import Quillorane.Localization
import Quillorane.Router
import Quillorane.Scheduling
import Quillorane.UiToolkit

// "/makeUnavailability": adds an unavailability (no route data) or edits the group it is given: time
// zone, all day, start and end, repeat, calendars (when adding) and replacements, and Save. The back
// button asks before leaving.
Rectangle {
    id: root
    objectName: "makeUnavailabilityPage"

    // The group being edited; absent when adding.
    property var substitutions
    // A fresh form at every opening.
    property string formKey: ""
    property alias pageState: pageState
    readonly property real windowWidth: Window.window ? Window.window.width : width
    readonly property var fieldLayout: pageState.fieldLayout(windowWidth)
    readonly property date firstDate: pageState.firstDate
    readonly property date lastDate: pageState.lastDate

    color: QLTheme.theme.colors.scaffoldBackground

    MakeUnavailabilityState {
        id: pageState
        substitutions: root.substitutions
    }

    function formValid() {
        const fields = [startDate, startTime, endDate, endTime]
        let valid = true
        for (let i = 0; i < fields.length; ++i) {
            if (fields[i].enabled && fields[i].validate() !== "")
                valid = false
        }
        return valid
    }

    // A field's day to the state: its year, month and day as QLDays reads them.
    function ymd(d, action) { action(QLDays.year(d), QLDays.month(d), QLDays.dayOfMonth(d)) }

    // The card that opened a page from the keyboard takes it back when the member returns.
    property Item openedBy: null
    function opening(card) { openedBy = card.activeFocus ? card : null }
    StackView.onActivated: {
        if (openedBy)
            openedBy.forceActiveFocus(Qt.TabFocusReason)
        openedBy = null
    }

    QLAppBar {
        id: bar
        width: parent.width
        title: pageState.editing ? Localization.l10n.editUnavailability : Localization.l10n.makeUnavailable
        canGoBack: true
        automaticallyImplyLeading: true
        onBackRequested: QLDialogs.showCustomSizeDialog(root, leaveDialog, { barrierDismissible: true })
    }

    Flickable {
        id: scroller
        anchors.top: bar.bottom
        anchors.bottom: saveButton.top
        width: parent.width
        contentHeight: column.implicitHeight + 24
        clip: true

        Column {
            id: column
            x: 12
            y: 12
            width: scroller.width - 24
            spacing: 8

            Text {
                objectName: "timeZoneLine"
                textFormat: Text.PlainText
                text: Localization.l10n.timezone + " " + pageState.timeZone
                font: QLTheme.theme.font("bodyMedium")
                color: QLTheme.theme.colors.onSurfaceVariant
            }

            GradientCard {

                // Sized from outside: its content is laid out in it.

                implicitWidth: 0

                implicitHeight: 0
                width: parent.width
                height: 56
                Text {
                    textFormat: Text.PlainText
                    anchors.left: parent.left
                    anchors.leftMargin: 16
                    anchors.verticalCenter: parent.verticalCenter
                    text: Localization.l10n.allDay
                    font: QLTheme.theme.font("titleSmall")
                    color: QLTheme.theme.colors.onSurface
                }
                Switch {
                    objectName: "allDaySwitch"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    checked: pageState.isAllDay
                    onToggled: pageState.setAllDay(checked)
                    QLFocusRing {}
                    Text {
                        textFormat: Text.PlainText
                        anchors.centerIn: parent.indicator
                        anchors.horizontalCenterOffset: parent.checked ? 10 : -10
                        text: parent.checked ? "\u2713" : "\u2715"
                        font.pixelSize: 10
                        color: QLTheme.theme.colors.onSurfaceVariant
                    }
                }
            }

            GradientCard {

                // Sized from outside: its content is laid out in it.

                implicitWidth: 0

                implicitHeight: 0
                objectName: "timeDateCard"
                width: parent.width
                height: dates.implicitHeight + 24
                Grid {
                    id: dates
                    x: 12
                    y: 12
                    columns: root.fieldLayout.stacked ? 2 : 3
                    columnSpacing: 8
                    rowSpacing: 8
                    verticalItemAlignment: Grid.AlignVCenter

                    Text {
                        textFormat: Text.PlainText
                        text: Localization.l10n.starts
                        width: 56
                        font: QLTheme.theme.font("titleSmall")
                        color: QLTheme.theme.colors.onSurface
                    }
                    QLDateField {
                        id: startDate
                        objectName: "startDateField"
                        width: root.fieldLayout.dateWidth
                        label: Localization.l10n.date
                        errorLabel: Localization.l10n.invalidDate
                        pattern: pageState.datePattern
                        firstDate: root.firstDate
                        lastDate: root.lastDate
                        initialDate: pageState.startDate
                        changeAction: function (d) { root.ymd(d, pageState.setStartDate) }
                    }
                    Item { visible: root.fieldLayout.stacked; width: 56; height: 1 }
                    QLTimeField {
                        id: startTime
                        objectName: "startTimeField"
                        width: root.fieldLayout.timeWidth
                        enabled: !pageState.isAllDay
                        label: Localization.l10n.time
                        errorLabel: Localization.l10n.invalidTime
                        initialHour: pageState.startHour
                        initialMinute: pageState.startMinute
                        changeAction: function (h, m) { pageState.setStartTime(h, m) }
                    }

                    Text {
                        textFormat: Text.PlainText
                        text: Localization.l10n.ends
                        width: 56
                        font: QLTheme.theme.font("titleSmall")
                        color: QLTheme.theme.colors.onSurface
                    }
                    QLDateField {
                        id: endDate
                        objectName: "endDateField"
                        width: root.fieldLayout.dateWidth
                        enabled: !pageState.isAllDay
                        label: Localization.l10n.date
                        errorLabel: Localization.l10n.invalidDate
                        pattern: pageState.datePattern
                        firstDate: root.firstDate
                        lastDate: root.lastDate
                        initialDate: pageState.endDate
                        changeAction: function (d) { root.ymd(d, pageState.setEndDate) }
                    }
                    Item { visible: root.fieldLayout.stacked; width: 56; height: 1 }
                    QLTimeField {
                        id: endTime
                        objectName: "endTimeField"
                        width: root.fieldLayout.timeWidth
                        enabled: !pageState.isAllDay
                        label: Localization.l10n.time
                        errorLabel: Localization.l10n.invalidTime
                        initialHour: pageState.endHour
                        initialMinute: pageState.endMinute
                        changeAction: function (h, m) { pageState.setEndTime(h, m) }
                    }
                }
            }

            GradientCard {

                // Sized from outside: its content is laid out in it.

                implicitWidth: 0

                implicitHeight: 0
                objectName: "repeatCard"
                width: parent.width
                height: repeat.implicitHeight + 24
                Column {
                    id: repeat
                    anchors.right: parent.right
                    anchors.rightMargin: 12
                    y: 12
                    spacing: 8
                    readonly property int revision: pageState.revision
                    Text {
                        textFormat: Text.PlainText
                        anchors.right: parent.right
                        text: Localization.l10n.repeats
                        font: QLTheme.theme.font("titleSmall")
                        color: QLTheme.theme.colors.onSurface
                    }
                    RepeatsDropdownButton {
                        objectName: "frequencyPicker"
                        anchors.right: parent.right
                        label: Localization.l10n.frequency
                        choices: repeat.revision >= 0 ? pageState.choices(0) : []
                        currentIndex: repeat.revision >= 0 ? pageState.choiceIndex(0) : 0
                        onChosen: function (i) { pageState.choose(0, i) }
                    }
                    RepeatsDropdownButton {
                        objectName: "everyPicker"
                        anchors.right: parent.right
                        visible: pageState.frequency !== 0
                        label: Localization.l10n.every
                        choices: repeat.revision >= 0 ? pageState.choices(1) : []
                        currentIndex: repeat.revision >= 0 ? pageState.choiceIndex(1) : 0
                        onChosen: function (i) { pageState.choose(1, i) }
                    }
                    RepeatsDropdownButton {
                        objectName: "daysPicker"
                        anchors.right: parent.right
                        visible: pageState.frequency === 2 || pageState.frequency === 3
                        enabled: !(pageState.frequency === 3 && pageState.dayOfMonth === -1)
                        label: Localization.l10n.onTheseDays
                        choices: repeat.revision >= 0 ? pageState.choices(2) : []
                        currentIndex: repeat.revision >= 0 ? pageState.choiceIndex(2) : 0
                        onChosen: function (i) { pageState.choose(2, i) }
                    }
                    Row {
                        anchors.right: parent.right
                        visible: pageState.frequency === 3
                        spacing: 8
                        Text {
                            textFormat: Text.PlainText
                            anchors.verticalCenter: parent.verticalCenter
                            text: Localization.l10n.lastDayOfMonth
                            font: QLTheme.theme.font("bodyMedium")
                            color: QLTheme.theme.colors.onSurface
                        }
                        Switch {
                            objectName: "lastDaySwitch"
                            checked: pageState.lastDayOfMonth
                            onToggled: pageState.setLastDayOfMonth(checked)
                            QLFocusRing {}
                        }
                    }
                    QLDateField {
                        objectName: "endRepeatField"
                        anchors.right: parent.right
                        visible: pageState.frequency !== 0
                        width: 200
                        label: Localization.l10n.endRepeat
                        errorLabel: Localization.l10n.invalidDate
                        pattern: pageState.datePattern
                        firstDate: root.firstDate
                        lastDate: root.lastDate
                        initialDate: pageState.endRepeat
                        changeAction: function (d) { root.ymd(d, pageState.setEndRepeat) }
                    }
                }
            }

            UnavailabilitySelectionCard {
                id: calendarCard
                objectName: "calendarCard"
                visible: !pageState.editing
                width: parent.width
                title: Localization.l10n.calendar
                value: pageState.calendarLabel
                onTapped: {
                    root.opening(calendarCard)
                    pageState.openCalendars()
                }
            }
            UnavailabilitySelectionCard {
                id: replacementCard
                objectName: "replacementCard"
                width: parent.width
                title: Localization.l10n.replacement
                value: pageState.replacementLabel
                disabled: !pageState.replacementEnabled
                disabledText: Localization.l10n.selectCalendar
                onTapped: {
                    root.opening(replacementCard)
                    pageState.openReplacement()
                }
            }
        }
    }

    QLButton {
        id: saveButton
        objectName: "saveButton"
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 12
        kind: "elevated"
        text: Localization.l10n.save
        onClicked: pageState.save(root.formValid())
    }

    QLLoading {
        anchors.fill: parent
        loading: pageState.saving
    }

    Component {
        id: leaveDialog
        QLCommonDialogContent {
            objectName: "leaveDialog"
            maxMessageWidth: Math.min(400, root.width - 96)
            titleText: Localization.l10n.leavePage
            message: Localization.l10n.areYouSure
            secondaryLabel: Localization.l10n.cancel
            primaryLabel: Localization.l10n.confirm
            primaryAction: function () {
                closeRequested()
                pageState.leave()
            }
        }
    }
}
