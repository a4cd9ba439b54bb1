import QtQuick
import QtQuick.Controls
import Quillorane.Localization
import Quillorane.UiToolkit

// The details of an event piece: title, first line, calendar, organisation and the whole event's dates,
// on a 350 high sheet with a Close button.
SchedulingSheet {
    id: root
    objectName: "eventDetailsSheet"

    property var details: ({})
    sheetHeight: 350

    Flickable {
        anchors.fill: parent
        anchors.margins: 20
        contentHeight: column.implicitHeight
        clip: true
        Column {
            id: column
            width: parent.width
            spacing: 10
            Text {
                textFormat: Text.PlainText
                objectName: "detailsTitle"
                width: parent.width
                // Centred while it fits; a longer title wraps from the start of the reading direction.
                horizontalAlignment: implicitWidth <= width ? Text.AlignHCenter : Text.AlignLeft
                wrapMode: Text.Wrap
                text: root.details.title || ""
                font: QLTheme.theme.font("titleLarge")
                color: QLTheme.theme.colors.onSurface
            }
            Text {
                objectName: "detailsFirstLine"
                textFormat: Text.PlainText
                width: parent.width
                wrapMode: Text.Wrap
                horizontalAlignment: LayoutMirroring.enabled ? Text.AlignLeft : undefined
                text: root.details.firstLine || ""
                font: QLTheme.theme.font("bodyLarge")
                color: QLTheme.theme.colors.onSurface
            }
            Text {
                textFormat: Text.PlainText
                objectName: "detailsCalendar"
                width: parent.width
                horizontalAlignment: LayoutMirroring.enabled ? Text.AlignLeft : undefined
                text: root.details.calendarLine || ""
                font: QLTheme.theme.font("bodyMedium")
                color: QLTheme.theme.colors.onSurfaceVariant
            }
            Text {
                textFormat: Text.PlainText
                objectName: "detailsOrganization"
                width: parent.width
                horizontalAlignment: LayoutMirroring.enabled ? Text.AlignLeft : undefined
                text: root.details.organization || ""
                font: QLTheme.theme.font("bodyMedium")
                color: QLTheme.theme.colors.onSurfaceVariant
            }
            Row {
                // At the start of the line, also in a mirrored window (a column places at x 0).
                anchors.left: parent.left
                spacing: 6
                QLSvg {
                    width: 16
                    height: 16
                    anchors.verticalCenter: parent.verticalCenter
                    source: "qrc:/qt/qml/Quillorane/Scheduling/assets/svgs/clock.svg"
                    color: QLTheme.theme.colors.onSurfaceVariant
                }
                Text {
                    objectName: "detailsRange"
                    textFormat: Text.PlainText
                    text: root.details.range || ""
                    font: QLTheme.theme.font("bodyMedium")
                    color: QLTheme.theme.colors.onSurface
                }
            }
            QLButton {
                objectName: "detailsClose"
                anchors.horizontalCenter: parent.horizontalCenter
                kind: "text"
                text: Localization.l10n.close
                onClicked: root.close()
            }
        }
    }
}
