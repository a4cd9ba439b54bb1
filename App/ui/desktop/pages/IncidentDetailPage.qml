import QtQuick
import QtQuick.Controls
import Quillorane.DesktopPages
import Quillorane.Localization
import Quillorane.UiToolkit

// The incident of an alert: launch time, duration and status, then its messages newest first on a
// dotted timeline; a row opens its message in the inbox. Nothing shows without an incident (loading,
// or a failed fetch).
Rectangle {
    id: root
    objectName: "IncidentDetailPage"

    property var incidentId
    property bool listShown: false

    color: QLTheme.theme.colors.surface

    IncidentDetailState {
        id: incident
        incidentId: root.incidentId
    }

    QLLoading {
        anchors.fill: parent
        loading: incident.loading

        GradientCard {
            anchors.fill: parent
            anchors.margins: root.listShown ? 10 : 0
            visible: incident.hasIncident

            Flickable {
                id: scroll
                anchors.fill: parent
                clip: true
                contentWidth: width
                contentHeight: column.implicitHeight + 32
                ScrollBar.vertical: ScrollBar {}

                Column {
                    id: column
                    x: 16
                    y: 16
                    width: scroll.width - 32
                    spacing: 12

                    Row {
                        objectName: "incidentInformation"
                        spacing: 8
                        Column {
                            Repeater {
                                model: [Localization.l10n.launched, Localization.l10n.duration, Localization.l10n.incidentStatus]
                                Text {
                                    textFormat: Text.PlainText
                                    text: modelData
                                    font: QLTheme.theme.font("titleSmall")
                                    color: QLTheme.theme.textColor("titleSmall")
                                }
                            }
                        }
                        Column {
                            Text {
                                objectName: "launchValue"
                                textFormat: Text.PlainText
                                text: incident.launchText
                                font: QLTheme.theme.font("bodyMedium")
                                color: QLTheme.theme.textColor("bodyMedium")
                            }
                            Text {
                                objectName: "durationValue"
                                textFormat: Text.PlainText
                                text: incident.durationText
                                font: QLTheme.theme.font("bodyMedium")
                                color: QLTheme.theme.textColor("bodyMedium")
                            }
                            Text {
                                objectName: "statusValue"
                                textFormat: Text.PlainText
                                text: " : " + (incident.status === "Open" ? Localization.l10n.open
                                             : incident.status === "Closed" ? Localization.l10n.closed : incident.status)
                                font: QLTheme.theme.font("bodyMedium")
                                color: QLTheme.theme.textColor("bodyMedium")
                            }
                        }
                    }

                    Repeater {
                        model: incident.rows
                        Item {
                            id: row
                            objectName: "incidentMessage-" + modelData.id
                            width: column.width
                            height: rowColumn.implicitHeight + 16

                            Rectangle {
                                visible: root.listShown
                                width: parent.width
                                height: 1
                                color: QLTheme.theme.colors.divider
                            }
                            DotLine {
                                x: 0
                                width: 12
                                height: parent.height
                            }
                            Column {
                                id: rowColumn
                                x: 20
                                y: 8
                                width: parent.width - 20
                                spacing: 4
                                Text {
                                    textFormat: Text.PlainText
                                    text: modelData.timeAgo
                                    font: QLTheme.theme.font("bodySmall")
                                    color: QLTheme.theme.textColor("bodySmall")
                                }
                                Row {
                                    spacing: 8
                                    width: parent.width
                                    Text {
                                        textFormat: Text.PlainText
                                        width: Math.min(implicitWidth, parent.width - 80)
                                        text: modelData.title.length > 0 ? modelData.title : Localization.l10n.untitledMessage
                                        font.family: QLTheme.theme.font("titleMedium").family
                                        font.pixelSize: QLTheme.theme.font("titleMedium").pixelSize
                                        font.weight: 700
                                        color: QLTheme.theme.textColor("titleMedium")
                                        elide: Text.ElideRight
                                    }
                                    PriorityBadge {
                                        imminentThreat: modelData.imminentThreat
                                        highPriority: modelData.highPriority
                                    }
                                }
                                Text {
                                    width: parent.width
                                    text: modelData.body
                                    maximumLineCount: 3
                                    wrapMode: Text.Wrap
                                    elide: Text.ElideRight
                                    textFormat: Text.PlainText
                                    font: QLTheme.theme.font("bodyMedium")
                                    color: QLTheme.theme.textColor("bodyMedium")
                                }
                                Repeater {
                                    model: modelData.files
                                    Text {
                                        textFormat: Text.PlainText
                                        width: rowColumn.width
                                        text: (modelData.kind === "image" ? "\ud83d\uddbc " : modelData.kind === "audio" ? "\u266b " : "\ud83d\udcc4 ")
                                              + modelData.name
                                        elide: Text.ElideRight
                                        maximumLineCount: 1
                                        font: QLTheme.theme.font("bodySmall")
                                        color: QLTheme.theme.textColor("bodySmall")
                                    }
                                }
                            }
                            TapHandler {
                                onTapped: incident.open(modelData.id)
                            }
                        }
                    }
                }
            }
        }
    }
}
