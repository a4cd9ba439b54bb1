import QtQuick
import QtQuick.Controls
import Quillorane.Localization
import Quillorane.Router
import Quillorane.Travel
import Quillorane.UiToolkit

// "/travel/details": "Your Trip <locator>", the trip's places and dates, and its day-by-day timeline.
Rectangle {
    id: root
    objectName: "itineraryDetailsPage"

    // The Itinerary the route hands over.
    property var itinerary
    property alias pageState: pageState

    color: QLTheme.theme.colors.scaffoldBackground

    ItineraryDetailsState {
        id: pageState
        itinerary: root.itinerary
    }

    QLAppBar {
        id: bar
        width: parent.width
        title: pageState.title
        canGoBack: true
        onBackRequested: AppRouter.popPage()
    }

    Column {
        id: header
        anchors.top: bar.bottom
        x: 16
        width: parent.width - 32
        topPadding: 12
        bottomPadding: 12
        spacing: 4
        Text {
            objectName: "itineraryHeader"
            textFormat: Text.PlainText
            width: parent.width
            text: pageState.header
            wrapMode: Text.Wrap
            font: QLTheme.theme.font("titleMedium")
            color: QLTheme.theme.textColor("titleMedium")
        }
        Text {
            objectName: "itineraryDates"
            textFormat: Text.PlainText
            width: parent.width
            text: pageState.dateRange
            font: QLTheme.theme.font("bodyMedium")
            color: QLTheme.theme.colors.onSurfaceVariant
        }
    }

    Item {
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        width: parent.width

        QlCircleProgressIndicator {
            objectName: "timelineLoading"
            anchors.centerIn: parent
            width: 44
            height: 44
            visible: pageState.status === "loading"
        }
        Text {
            objectName: "timelineError"
            textFormat: Text.PlainText
            anchors.centerIn: parent
            visible: pageState.status === "error"
            text: Localization.l10n.travelListErrorText
            font: QLTheme.theme.font("bodyLarge")
            color: QLTheme.theme.textColor("bodyLarge")
        }
        Flickable {
            id: timeline
            objectName: "timeline"
            anchors.fill: parent
            visible: pageState.status === "data"
            clip: true
            contentWidth: width
            contentHeight: sections.implicitHeight
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}

            Column {
                id: sections
                width: timeline.width
                Repeater {
                    model: pageState.sections
                    delegate: Column {
                        id: section
                        required property var modelData
                        property bool expanded: true
                        objectName: "timelineSection"
                        width: sections.width
                        Rectangle {
                            width: parent.width
                            height: 44
                            color: QLTheme.theme.colors.scaffoldBackground
                            Text {
                                objectName: "sectionTitle"
                                textFormat: Text.PlainText
                                horizontalAlignment: LayoutMirroring.enabled ? Text.AlignLeft : undefined
                                anchors.verticalCenter: parent.verticalCenter
                                anchors.left: parent.left
                                anchors.leftMargin: 16
                                width: parent.width - 56
                                text: section.modelData.title
                                elide: Text.ElideRight
                                font: QLTheme.theme.font("titleSmall")
                                color: QLTheme.theme.colors.primary
                            }
                            Text {
                                textFormat: Text.PlainText
                                anchors.right: parent.right
                                anchors.rightMargin: 16
                                anchors.verticalCenter: parent.verticalCenter
                                text: section.expanded ? "\u25B4" : "\u25BE"
                                font: QLTheme.theme.font("titleMedium")
                                color: QLTheme.theme.colors.onSurfaceVariant
                            }
                            QLTapArea {
                                objectName: "sectionToggle"
                                anchors.fill: parent
                                Accessible.name: section.modelData.title
                                onClicked: section.expanded = !section.expanded
                            }
                        }
                        Repeater {
                            model: section.expanded ? section.modelData.rows : []
                            delegate: SegmentListItem {
                                required property var modelData
                                width: section.width
                                row: modelData
                                onDetailsRequested: function (r) { sheet.show(r) }
                            }
                        }
                    }
                }
            }
        }
    }

    SegmentSheet { id: sheet }
}
