import QtQuick
import Quillorane.UiToolkit
import Quillorane.Safety
import Quillorane.Router

// The country report page of "/safetyCustomContent": the button's content beside (600 wide and more)
// or above the list of countries with their risk ratings.
Rectangle {
    id: root
    objectName: "CountryReportPage"

    property string title: ""
    property string rtfContent: ""
    property string pageName: "CountryReportPage"
    property string route: ""
    property string location: ""

    readonly property bool wide: body.width >= 600
    readonly property color barColor: QLTheme.theme.color("appBar", "background", 0)

    color: QLTheme.theme.colors.scaffoldBackground

    QLAppBar {
        id: appBar
        width: parent.width
        title: root.title
        canGoBack: true
        onBackRequested: AppRouter.popPage()
    }

    Item {
        id: body
        anchors.top: appBar.bottom
        anchors.bottom: parent.bottom
        width: parent.width

        Item {
            id: contentArea
            x: 0
            y: 0
            width: root.wide ? body.width - panel.width : body.width
            height: root.wide ? body.height : Math.min(implicitContentHeight + 32, Math.max(0, body.height - 400))
            readonly property real implicitContentHeight: content.flickable ? content.flickable.contentHeight : 0

            QLWebView {
                id: content
                objectName: "countryReportContent"
                anchors.fill: parent
                anchors.margins: 16
                html: SafetyContent.wrapInHtml(root.rtfContent)
            }
        }

        Rectangle {
            id: panel
            objectName: "countryReportPanel"
            x: root.wide ? body.width - width : 0
            y: root.wide ? 0 : contentArea.height
            width: root.wide ? 400 : body.width
            height: root.wide ? body.height : body.height - contentArea.height
            color: "transparent"

            Rectangle {
                visible: root.wide
                width: 1
                height: parent.height
                color: root.barColor
            }

            CountryReportList {
                objectName: "countryReportList"
                anchors.fill: parent
                anchors.leftMargin: root.wide ? 1 : 0
                barColor: root.barColor
            }
        }
    }
}
