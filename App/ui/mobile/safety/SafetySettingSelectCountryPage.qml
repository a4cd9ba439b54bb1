import QtQuick
import Quillorane.UiToolkit
import Quillorane.Localization
import Quillorane.Safety
import Quillorane.Router

// The country picker of the safety settings: a search over the country list and the list grouped by
// the names' first letters, each group under a header that stays at the top while its rows scroll.
Rectangle {
    id: root
    objectName: "SafetySettingSelectCountryPage"

    property string selectedCountry: ""
    property bool showCountryCode: false
    property var selectCountryType
    property string pageName: "SafetySettingSelectCountryPage"
    property string route: ""
    property string location: ""

    readonly property alias pageState: pickerState
    readonly property color barColor: {
        const bar = QLTheme.theme.color("appBar", "background", 0)
        return bar.a > 0 ? bar : QLTheme.theme.colors.surface
    }

    color: QLTheme.theme.colors.scaffoldBackground

    // The search takes typing as soon as the picker opens.
    Component.onCompleted: Qt.callLater(search.focusInput)

    SelectCountryPageState {
        id: pickerState
        selectCountryType: root.selectCountryType
    }

    QLAppBar {
        id: appBar
        width: parent.width
        title: Localization.l10n.selectCountryRegionTitle
        canGoBack: true
        onBackRequested: AppRouter.popPage()
    }

    Rectangle {
        id: searchArea
        anchors.top: appBar.bottom
        width: parent.width
        height: search.implicitHeight + 16
        color: root.barColor

        QLSearchBar {
            id: search
            objectName: "countrySearch"
            anchors.fill: parent
            anchors.margins: 8
            changeAction: function(text) { pickerState.search(text) }
        }
    }

    Item {
        anchors.top: searchArea.bottom
        anchors.bottom: parent.bottom
        width: parent.width

        QLCircularProgressIndicator {
            objectName: "countryProgress"
            anchors.centerIn: parent
            visible: pickerState.loading
        }

        ListView {
            id: list
            objectName: "countryList"
            anchors.fill: parent
            clip: true
            visible: !pickerState.loading && !pickerState.failed
            model: pickerState.countries
            boundsBehavior: Flickable.StopAtBounds

            section.property: "section"
            section.criteria: ViewSection.FullString
            section.labelPositioning: ViewSection.InlineLabels | ViewSection.CurrentLabelAtStart
            section.delegate: Rectangle {
                objectName: "countrySectionHeader"
                required property string section
                width: ListView.view.width
                height: 40
                color: root.barColor
                Text {
                    textFormat: Text.PlainText
                    anchors.verticalCenter: parent.verticalCenter
                    x: 16
                    text: parent.section
                    font.bold: true
                    font.pixelSize: 20
                    color: QLTheme.theme.colors.onSurface
                }
            }

            delegate: Rectangle {
                id: row
                objectName: "countryRow"
                required property string name
                required property string phone
                readonly property bool selected: name === root.selectedCountry
                width: ListView.view.width
                height: 52
                color: QLTheme.theme.color("listTile", selected ? "selectedTile" : "tile", 0)

                Text {
                    textFormat: Text.PlainText
                    anchors.left: parent.left
                    anchors.right: prefix.left
                    anchors.leftMargin: 16
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    text: row.name
                    elide: Text.ElideRight
                    color: QLTheme.theme.colors.onSurface
                    font: QLTheme.theme.font("bodyLarge")
                }
                Text {
                    id: prefix
                    objectName: "countryPrefix"
                    textFormat: Text.PlainText
                    anchors.right: parent.right
                    anchors.rightMargin: 16
                    anchors.verticalCenter: parent.verticalCenter
                    visible: root.showCountryCode
                    text: root.showCountryCode ? "+" + row.phone : ""
                    color: QLTheme.theme.colors.onSurfaceVariant
                    font: QLTheme.theme.font("bodyLarge")
                }
                Rectangle {
                    anchors.bottom: parent.bottom
                    width: parent.width
                    height: 1
                    color: QLTheme.theme.colors.outlineVariant
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: pickerState.choose(row.name)
                }
            }
        }
    }
}
