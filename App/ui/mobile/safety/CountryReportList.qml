import QtQuick
import Quillorane.UiToolkit
import Quillorane.Localization
import Quillorane.Safety

// The searchable list of countries with their risk ratings; a tap opens the country's report preview,
// the list covered while its address is fetched.
Item {
    id: root
    objectName: "CountryReportList"

    property color barColor: QLTheme.theme.color("appBar", "background", 0)
    readonly property alias listState: reportState

    CountryReportListState {
        id: reportState
    }

    QLLoading {
        objectName: "countryReportLoading"
        anchors.fill: parent
        loading: reportState.busy

        Item {
            anchors.fill: parent

            Rectangle {
                id: searchArea
                width: parent.width
                height: search.implicitHeight + 16
                color: root.barColor

                QLSearchBar {
                    id: search
                    objectName: "countryReportSearch"
                    anchors.fill: parent
                    anchors.margins: 8
                    hintText: Localization.l10n.countryReportSearchHint
                    changeAction: function(text) { reportState.search(text) }
                }
            }

            Item {
                anchors.top: searchArea.bottom
                anchors.bottom: parent.bottom
                width: parent.width

                QLCircularProgressIndicator {
                    objectName: "countryReportProgress"
                    anchors.centerIn: parent
                    visible: reportState.loading
                }

                ListView {
                    objectName: "countryReportRows"
                    anchors.fill: parent
                    clip: true
                    visible: !reportState.loading && !reportState.failed
                    model: reportState.rows
                    boundsBehavior: Flickable.StopAtBounds
                    onMovementStarted: root.forceActiveFocus()

                    delegate: Rectangle {
                        id: row
                        objectName: "countryReportRow"
                        required property var modelData
                        required property int index
                        width: ListView.view.width
                        height: 72
                        color: "transparent"

                        Image {
                            id: flag
                            objectName: "countryReportFlag"
                            x: 16
                            anchors.verticalCenter: parent.verticalCenter
                            width: 50
                            height: 50
                            fillMode: Image.PreserveAspectFit
                            source: row.modelData.flag
                        }
                        Column {
                            anchors.left: flag.right
                            anchors.leftMargin: 16
                            anchors.right: parent.right
                            anchors.rightMargin: 16
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 4

                            Text {
                                textFormat: Text.PlainText
                                width: parent.width
                                text: row.modelData.countryName
                                elide: Text.ElideRight
                                color: QLTheme.theme.colors.onSurface
                                font: QLTheme.theme.font("titleMedium")
                            }
                            Row {
                                spacing: 8
                                Text {
                                    textFormat: Text.PlainText
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: Localization.l10n.riskRatingTitle
                                    color: QLTheme.theme.colors.onSurfaceVariant
                                    font: QLTheme.theme.font("bodyMedium")
                                }
                                // A circle for a short rating; a word ("EXTREME") widens it to a pill
                                // that holds it.
                                Rectangle {
                                    objectName: "countryReportRating"
                                    width: Math.max(25, ratingText.implicitWidth + 14)
                                    height: 25
                                    radius: 12.5
                                    color: row.modelData.ratingColor
                                    Text {
                                        id: ratingText
                                        objectName: "countryReportRatingText"
                                        textFormat: Text.PlainText
                                        anchors.centerIn: parent
                                        text: row.modelData.rating
                                        color: row.modelData.ratingTextColor
                                        font: QLTheme.theme.font("labelMedium")
                                    }
                                }
                            }
                        }
                        Rectangle {
                            anchors.bottom: parent.bottom
                            width: parent.width
                            height: 1
                            color: QLTheme.theme.colors.outlineVariant
                        }
                        MouseArea {
                            anchors.fill: parent
                            onClicked: reportState.openRow(row.index)
                        }
                    }
                }
            }
        }
    }
}
