import QtQuick
import QtQuick.Controls
import Quillorane.Localization
import Quillorane.Router
import Quillorane.Scheduling
import Quillorane.UiToolkit

// "/replacements": the contact search for one organisation's replacement. "No Replacement" and the
// contacts found, the chosen one checked; the list's end asks for the next page.
Rectangle {
    id: root
    objectName: "replacementsPage"

    // The route's pair: the organisation id and whether it is the only organisation.
    property string text: ""
    property var flag
    property string scrollKey: ""
    property alias pageState: pageState
    readonly property alias contactList: list

    color: QLTheme.theme.colors.scaffoldBackground

    ReplacementsState { id: pageState; organizationId: root.text }

    QLAppBar {
        id: bar
        width: parent.width
        title: Localization.l10n.replacement
        canGoBack: true
        automaticallyImplyLeading: true
        onBackRequested: AppRouter.popPage()
    }

    Column {
        id: head
        anchors.top: bar.bottom
        width: parent.width
        padding: 12
        spacing: 8
        QLSearchBar {
            objectName: "replacementSearch"
            width: head.width - 24
            hintText: Localization.l10n.searchByName
            changeAction: function (text) { pageState.search(text) }
        }
        Text {
            objectName: "organizationName"
            textFormat: Text.PlainText
            width: head.width - 24
            horizontalAlignment: LayoutMirroring.enabled ? Text.AlignLeft : undefined
            elide: Text.ElideRight
            visible: root.flag !== true
            text: pageState.organizationName
            font: QLTheme.theme.font("titleSmall")
            color: QLTheme.theme.colors.onSurface
        }
    }

    Text {
        objectName: "contactsState"
        textFormat: Text.PlainText
        anchors.top: head.bottom
        anchors.topMargin: 16
        anchors.horizontalCenter: parent.horizontalCenter
        visible: pageState.hasValue && pageState.contactCount === 0
        text: pageState.searching ? Localization.l10n.loading : Localization.l10n.noContactsFound
        font: QLTheme.theme.font("bodyMedium")
        color: QLTheme.theme.colors.onSurfaceVariant
    }

    ListView {
        id: list
        objectName: "replacementList"
        anchors.top: head.bottom
        anchors.bottom: progress.visible ? progress.top : parent.bottom
        width: parent.width
        clip: true
        visible: pageState.hasValue && pageState.contactCount > 0
        model: pageState.contactRows
        header: ReplacementRow {
            objectName: "noReplacementRow"
            width: ListView.view.width
            title: Localization.l10n.noReplacement
            checked: pageState.noReplacementChecked
            onTapped: pageState.pick(-1)
        }
        delegate: ReplacementRow {
            required property string name
            required property bool marked
            required property int index
            objectName: "contactRow"
            width: ListView.view.width
            title: name
            checked: marked
            onTapped: pageState.pick(index)
        }
        // The member reached the end: the next page.
        onAtYEndChanged: if (atYEnd) pageState.atEdge(contentY - originY)
        // The end is on screen without a scroll (the page fits): the next page too, once the rows or the
        // list's size settle.
        function askWhenEndShown() {
            if (visible && count > 0 && atYEnd)
                pageState.endShown()
        }
        onCountChanged: Qt.callLater(askWhenEndShown)
        onHeightChanged: Qt.callLater(askWhenEndShown)
        onVisibleChanged: Qt.callLater(askWhenEndShown)
    }

    QlCircleProgressIndicator {
        id: progress
        objectName: "searchProgress"
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 12
        anchors.horizontalCenter: parent.horizontalCenter
        width: 30
        height: 30
        visible: pageState.searching
    }
}
