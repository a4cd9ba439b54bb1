import QtQuick
import QtQuick.Controls
import Quillorane.Localization
import Quillorane.UiToolkit

// The day list of the calendar page: one delegate per day of the window under a sticky "MMMEd" header,
// no scroll bar. A gesture of the member marks the list as scrolled by the member, and the first day
// on screen then drags the grid along; the program moves it to the selected day (animated when the
// selected day changed, at once otherwise).
ListView {
    id: list
    objectName: "schedulingEventList"

    required property var pageState
    property real windowWidth: width
    readonly property real sectionHeight: 36

    signal detailsRequested(int dayIndex, int piece)

    clip: true
    model: pageState.days
    cacheBuffer: 400
    boundsBehavior: Flickable.StopAtBounds
    // The sticky label covers the top: a row the keyboard reaches shows below it.
    QLFocusInView.topInset: sectionHeight
    section.property: "title"
    section.labelPositioning: ViewSection.InlineLabels | ViewSection.CurrentLabelAtStart
    // The label at the start is reused for every section: it reads the section the view gives it.
    section.delegate: Rectangle {
        width: ListView.view.width
        height: ListView.view.sectionHeight
        color: QLTheme.theme.colors.scaffoldBackground
        Text {
            objectName: "sectionTitle"
            textFormat: Text.PlainText
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            text: section
            font: QLTheme.theme.font("titleSmall")
            color: QLTheme.theme.colors.onSurface
        }
    }

    delegate: Column {
        id: day
        required property int dayIndex
        readonly property var items: list.pageState.revision >= 0 ? list.pageState.dayItems(dayIndex) : []
        objectName: "dayGroup-" + dayIndex
        width: ListView.view.width
        Repeater {
            model: day.items
            SchedulingEventItem {
                required property var modelData
                width: day.width - 16
                x: 8
                item: modelData
                pageState: list.pageState
                dayIndex: day.dayIndex
                windowWidth: list.windowWidth
                onDetailsRequested: function (piece) { list.detailsRequested(day.dayIndex, piece) }
            }
        }
        Text {
            objectName: "noEvents"
            textFormat: Text.PlainText
            visible: day.items.length === 0
            x: 24
            text: Localization.l10n.noEvents
            font: QLTheme.theme.font("bodyMedium")
            color: QLTheme.theme.colors.onSurfaceVariant
        }
        Item { width: 1; height: 20 }
    }

    // A member's drag, flick or wheel (the wheel starts a movement too): the list follows the member
    // until the program moves a day. Only a move of the member's counts: the program's own moves
    // (showDay, its animation and its landing) never pick a day.
    onMovementStarted: memberMoves()
    onFlickStarted: memberMoves()
    // The view averages a wheel notch's speed with the last speeds it measured, a finished drag's
    // too: after a slow drag a notch scrolled a few pixels, after a flick a whole week. A flick of
    // no speed forgets them, so every wheel turn from rest scrolls the same.
    onMovementEnded: flick(0, 0)
    onContentYChanged: {
        if (!pageState.isScrolling || programMove || !moving)
            return
        const first = firstVisibleIndex()
        if (first >= 0)
            pageState.listScrolledTo(first)
    }

    // The member takes over from a move of the program's still running.
    function memberMoves() {
        scrollAnimation.stop()
        programMove = false
        pageState.isScrolling = true
    }

    // The day the sticky label names: the first day whose rows reach below the top. A point inside a
    // day's inline label lies in no delegate: that label's day is the one under it.
    function firstVisibleIndex() {
        const top = contentY + 1
        const index = indexAt(contentX + 1, top)
        return index >= 0 ? index : indexAt(contentX + 1, top + sectionHeight)
    }

    property int targetIndex: -1
    property bool programMove: false
    NumberAnimation {
        id: scrollAnimation
        target: list
        property: "contentY"
        duration: 500
        easing.type: Easing.InOutQuad
        // Heights of days not built yet are estimates: land exactly once there.
        onFinished: {
            list.positionViewAtIndex(list.targetIndex, ListView.Beginning)
            list.programMove = false
        }
    }

    function showDay(index, animate) {
        programMove = true
        targetIndex = index
        scrollAnimation.stop()
        cancelFlick()
        if (!animate) {
            positionViewAtIndex(index, ListView.Beginning)
            programMove = false
            return
        }
        const from = contentY
        positionViewAtIndex(index, ListView.Beginning)
        const to = contentY
        contentY = from
        scrollAnimation.from = from
        scrollAnimation.to = to
        scrollAnimation.start()
    }

    Connections {
        target: list.pageState
        function onShowDay(index, animate) { list.showDay(index, animate) }
    }
    Component.onCompleted: pageState.listAttached = true
    Component.onDestruction: pageState.listAttached = false
}
