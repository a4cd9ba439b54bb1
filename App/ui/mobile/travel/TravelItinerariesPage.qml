import QtQuick
import QtQuick.Controls
import Quillorane.Localization
import Quillorane.Router
import Quillorane.Travel
import Quillorane.UiToolkit

// "/travel": the next leg of the first upcoming trip, the Upcoming | Past toggle and the itineraries of
// the chosen tab. Each opening loads both lists afresh.
Rectangle {
    id: root
    objectName: "travelItinerariesPage"

    property alias pageState: pageState

    color: QLTheme.theme.colors.scaffoldBackground

    TravelPageState { id: pageState }

    QLAppBar {
        id: bar
        width: parent.width
        title: Localization.l10n.travel
        canGoBack: true
        onBackRequested: AppRouter.popPage()
    }

    NextLegBanner {
        id: banner
        anchors.top: bar.bottom
        width: parent.width
        status: pageState.bannerStatus
        date: pageState.bannerDate
        row: pageState.bannerRow
        onDetailsRequested: function (r) { sheet.show(r) }
    }

    TravelSegmentToggle {
        id: toggle
        objectName: "travelToggle"
        anchors.top: banner.bottom
        anchors.topMargin: 12
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(parent.width - 32, 400)
        selected: pageState.selectedSegment
        onChosen: function (segment) { pageState.selectSegment(segment) }
    }

    Item {
        id: listArea
        anchors.top: toggle.bottom
        anchors.topMargin: 8
        anchors.bottom: parent.bottom
        width: parent.width

        QlCircleProgressIndicator {
            objectName: "travelListLoading"
            anchors.centerIn: parent
            width: 44
            height: 44
            visible: pageState.listStatus === "loading"
        }
        Text {
            objectName: "travelListMessage"
            textFormat: Text.PlainText
            anchors.centerIn: parent
            visible: pageState.listStatus === "error" || pageState.listStatus === "empty"
            text: pageState.listStatus === "error" ? Localization.l10n.travelListErrorText
                                                   : Localization.l10n.travelNoTripsFound
            font: QLTheme.theme.font("bodyLarge")
            color: QLTheme.theme.textColor("bodyLarge")
        }
        ListView {
            id: list
            objectName: "travelList"
            anchors.fill: parent
            anchors.leftMargin: 10
            anchors.rightMargin: 10
            visible: pageState.listStatus === "data"
            clip: true
            spacing: 4
            model: pageState.itineraries
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}
            delegate: TravelListItem {
                required property var modelData
                required property int index
                width: list.width
                itinerary: modelData
                onTapped: pageState.openItinerary(index)
            }
        }
    }

    SegmentSheet { id: sheet }
}
