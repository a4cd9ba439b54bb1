import QtQuick
import Quillorane.UiToolkit
import Quillorane.Localization
import Quillorane.Safety
import Quillorane.Router

// The country picker of the safety settings: a search over the country list and the list grouped by
// the names' first letters, each group under a header that stays at the top while its rows scroll.
// Rows show the name in the member's language and choose by the stored name. From the keyboard the list
// is one Tab stop after the search: Up and Down move a ring over the rows, Space, Return or Enter choose.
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
        // Down from the search goes to the rows, as Tab does.
        Keys.onDownPressed: if (list.activeFocusOnTab) list.forceActiveFocus(Qt.TabFocusReason)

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
            activeFocusOnTab: count > 0
            keyNavigationEnabled: true
            highlightFollowsCurrentItem: false
            Accessible.role: Accessible.List
            Accessible.name: Localization.l10n.selectCountryRegionTitle

            property bool keyboardEntered: false

            // The row of the chosen country, else the first: where the ring starts.
            function selectedIndex() {
                for (let i = 0; i < count; ++i) {
                    if (list.model.data(list.model.index(i, 0), Qt.UserRole + 1) === root.selectedCountry)
                        return i
                }
                return 0
            }
            // Keeps the current row in view, below the group header that stays at the top.
            function showCurrent() {
                if (currentIndex < 0)
                    return
                positionViewAtIndex(currentIndex, ListView.Contain)
                // Read on the view itself, not through a local: the compiled QML of Qt 6.4 read a property of an
                // item kept in a local as if the item were a value, and the program ended.
                if (currentItem !== null && currentItem.y - contentY < 40)
                    contentY = Math.max(originY, currentItem.y - 40)
            }

            onActiveFocusChanged: {
                if (!activeFocus)
                    return
                if (!keyboardEntered) {
                    keyboardEntered = true
                    currentIndex = selectedIndex()
                }
                showCurrent()
            }
            onCurrentIndexChanged: if (activeFocus) showCurrent()
            onCountChanged: keyboardEntered = false

            Keys.onPressed: function (event) {
                if (event.key !== Qt.Key_Space && event.key !== Qt.Key_Return && event.key !== Qt.Key_Enter)
                    return
                event.accepted = true
                if (!event.isAutoRepeat && list.currentItem)
                    pickerState.choose(list.currentItem.name)
            }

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
                    anchors.left: parent.left
                    anchors.leftMargin: 16
                    text: parent.section
                    font.bold: true
                    font.pixelSize: 20
                    color: QLTheme.theme.colors.onSurface
                }
            }

            delegate: Rectangle {
                id: row
                objectName: "countryRow"
                required property int index
                required property string name
                required property string displayName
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
                    objectName: "countryName"
                    text: row.displayName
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
                    // Isolated left to right, so that "+93" does not show as "93+" under a right-to-left language.
                    text: root.showCountryCode ? QLBidi.ltr("+" + row.phone) : ""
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
                QLFocusRing {
                    objectName: "countryRowRing"
                    outset: -2
                    target: row.ListView.isCurrentItem ? list : null
                }
            }
        }
    }
}
